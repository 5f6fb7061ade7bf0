#pragma once

// What Font asks of the text engine's font library (kept apart so that no Pango or
// fontconfig header reaches Font.h).

#include <string>

namespace platform::fontlibrary {

// The family and weight that draw `name`; false when no font answers to it.
bool resolve(const std::string& name, std::string* family, bool* bold);
// Ascender and descender of the face at `size` pixels.
void metrics(const std::string& family, bool bold, float size, float* ascender, float* descender);

} // namespace platform::fontlibrary
