// The pixels a frame's draw calls cover: each triangle drawn (glDrawArrays and
// glDrawElements, from client arrays or buffer objects) is taken through the current
// projection, model-view and viewport, cut to the scissor box when that is on, and its
// area added to the part of the frame being drawn; each glClear adds the area it clears.
// That is what a software rasteriser shades and blends (fragments the depth or alpha
// test throws away included), so a frame whose parts sum to about one screen draws each
// pixel about once.
//
// A program that counts builds support/PixelCounter.cpp into itself: it stands in for
// those GL functions (and glBufferData/glBufferSubData, whose data it keeps a copy of to
// read the vertices of buffer objects) and passes each call on to the driver. Counting
// costs a few GL queries a call: time frames with it off. With QV_PIXEL_COUNT_EACH set,
// each draw counted is printed (its part, pixels, texture, blending, and whether the
// depth test, depth writes and the alpha test are on: what keeps the driver off its
// simpler paths).
#pragma once

#include <map>
#include <string>

namespace qvbench::pixels {

struct Tally {
    double pixels = 0;
    unsigned long calls = 0;
};

// Counting on (the tallies emptied) or off (the tallies kept).
void start();
void stop();
// The part of the frame the next draw calls belong to ("" until named).
void setPart(const std::string& part);
// Pixels and calls by part since start().
std::map<std::string, Tally> tallies();
double total();

} // namespace qvbench::pixels
