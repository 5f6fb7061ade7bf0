#pragma once

// Base64 decoding (standard alphabet) of the data embedded in particle and
// tile-map files.

#include "view/engine/textures/ccFileLoading.h"

#include <cstddef>
#include <cstdint>

// Decodes `length` characters: the number of bytes, or 0 with `out` empty when the
// text is damaged (a final group of one character, or an unpadded final group).
size_t base64Decode(const char* text, size_t length, ccBuffer* out);

// The decoding step: writes at most `outCapacity` bytes to `output`, their number to
// `outLength`, and returns the number of errors (0 on success). "=" ends the text;
// characters outside the alphabet (blanks, line breaks) are skipped.
int base64DecodeInto(const char* text, size_t length, uint8_t* output, size_t outCapacity, size_t* outLength);
