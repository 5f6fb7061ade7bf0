#pragma once

// qv-scene --labels: one frame of every kind of label (wrapped, truncated, aligned,
// outlined, a Chinese line through the fallback face, a bitmap font, character maps),
// written as "qv-scene-labels.png" into the output folder.

#include <filesystem>

int runLabelScene(const std::filesystem::path& output);
