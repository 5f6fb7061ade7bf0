#pragma once

// qv-scene's scripted-touch mode: a menu of coloured buttons over a gradient, run by
// the display-link director in virtual time, with touches and screenshots taken from
// a small script. One command per line ('#' starts a comment):
//
//   <frame> down|move|up|cancel <x> <y>   a finger on the landscape screen (points,
//                                         origin top left) after that many frames
//   <frame> png <name.png>                the frame as the player sees it, into the output folder
//   <frame> end                           stop after that many frames (default: the last command)
//
// The activated buttons are printed as "frame N: activated NAME".

#include "platform/foundation/Error.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TouchScriptCommand {
    enum class Kind { Down, Move, Up, Cancel, Png, End };
    uint32_t frame = 0;
    Kind kind = Kind::End;
    float x = 0, y = 0;
    std::string file;
    int line = 0;
};

class TouchScript {
public:
    // Errors name the line; PNG names must be plain file names (no folders).
    static platform::Expected<TouchScript> parse(const std::string& text);
    static platform::Expected<TouchScript> load(const std::filesystem::path& path);

    // Runs the script; the report goes to stdout. 0 on success.
    int run(const std::filesystem::path& output) const;

    const std::vector<TouchScriptCommand>& commands() const { return m_commands; }

private:
    std::vector<TouchScriptCommand> m_commands;
};
