#pragma once

// qv-scene --transition NAME: runs one scene transition (or one grid effect) in
// virtual time between two plain scenes and writes the frames at its start, middle
// and end as NAME-start.png, NAME-middle.png and NAME-end.png. "all" runs every one;
// "list" prints the names.

#include <filesystem>
#include <string>
#include <vector>

// The names --transition accepts, transitions first, then grid effects.
std::vector<std::string> transitionSceneNames();
int runTransitionScene(const std::string& name, const std::filesystem::path& output);
