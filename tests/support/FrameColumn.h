#pragma once

// A screen's column of frames, listed top to bottom within one superview: every shown
// frame ends above the next shown one begins (a frame reaching into its neighbour draws
// over it), and every shown frame's text has the height of its font's line, so the
// glyphs stay inside their own frame. On failure the message names the frames.
//
//   EXPECT_TRUE(testsupport::columnIsClear({ { "title", title }, { "divider", divider } }));

#include "view/uilib/LFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using ColumnEntry = std::pair<std::string, platform::View*>;

// The height one line of the frame's text takes as it is drawn.
inline float textLineHeight(LFrame& frame)
{
    return LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
        frame.text(), *frame.getFont(), platform::Size {}, platform::LineBreakMode::Clip)
        .height;
}

inline ::testing::AssertionResult columnIsClear(const std::vector<ColumnEntry>& column)
{
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    bool failed = false;
    const ColumnEntry* above = nullptr;
    for (const ColumnEntry& entry : column) {
        if (!entry.second) {
            failed = true;
            result << entry.first << " is missing; ";
            continue;
        }
        if (entry.second->isHidden())
            continue;
        const platform::Rect frame = entry.second->frame();
        if (above) {
            const platform::Rect top = above->second->frame();
            const float bottom = top.origin.y + top.size.height;
            if (bottom > frame.origin.y) {
                failed = true;
                result << above->first << " (down to " << bottom << ") reaches into " << entry.first << " (from "
                       << frame.origin.y << "); ";
            }
        }
        if (auto* text = dynamic_cast<LFrame*>(entry.second); text && !text->text().empty()) {
            const float line = textLineHeight(*text);
            if (line > frame.size.height) {
                failed = true;
                result << entry.first << " \"" << text->text() << "\" needs " << line << " points, has "
                       << frame.size.height << "; ";
            }
        }
        above = &entry;
    }
    return failed ? ::testing::AssertionFailure() << result.message() : result;
}

} // namespace testsupport
