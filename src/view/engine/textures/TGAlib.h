#pragma once

// TGA images (true colour and grayscale, raw or run-length encoded) as the tile
// map atlas reads its map from them.

#include "view/engine/textures/ccFileLoading.h"

#include <cstdint>
#include <cstdio>

enum TGAStatus : int32_t {
    TGA_OK = 0,
    TGA_ERROR_FILE_OPEN = 1,
    TGA_ERROR_READING_FILE = 2,
    TGA_ERROR_INDEXED_COLOR = 3,
    TGA_ERROR_MEMORY = 4,
    TGA_ERROR_UNSUPPORTED_TYPE = 5,
};

// One loaded image: width x height x pixelDepth / 8 bytes of pixels, rows in file
// order, 24- and 32-bit pixels as red, green, blue[, alpha].
struct tImageTGA {
    int32_t status = TGA_OK;
    uint8_t type = 0;
    uint8_t pixelDepth = 0;
    int16_t width = 0;
    int16_t height = 0;
    ccBuffer imageData;
    int32_t flipped = 0; // rows run top-down and have not been reordered yet
};

// Loads a file; the caller checks `status` and frees the record with tgaDestroy.
// Null only when the record itself cannot be allocated.
tImageTGA* tgaLoad(const char* path);
void tgaDestroy(tImageTGA* image);

// The steps of tgaLoad; false on a read error or an image the data cannot hold.
bool tgaLoadHeader(std::FILE* file, tImageTGA* image);
bool tgaLoadImageData(std::FILE* file, tImageTGA* image);
bool tgaLoadRLEImageData(std::FILE* file, tImageTGA* image);
// Reverses the order of the rows; false (rows untouched) when no row buffer can be had.
bool tgaFlipImage(tImageTGA* image);
