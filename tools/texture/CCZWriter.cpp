#include "CCZWriter.h"

#include <zlib.h>

#include <algorithm>

platform::Expected<std::vector<uint8_t>> CCZWriter::fileData(std::span<const uint8_t> content)
{
    if (content.size() > UINT32_MAX)
        return platform::Error("CCZWriterErrorDomain", 1); // too long for the length field
    // The loader inflates with zlib's uncompress: a zlib stream, not gzip.
    uLongf bodyLength = compressBound(uLong(content.size()));
    std::vector<uint8_t> file(16 + bodyLength);
    int result = compress2(file.data() + 16, &bodyLength, content.data(), uLong(content.size()), Z_BEST_COMPRESSION);
    if (result != Z_OK)
        return platform::Error("CCZWriterErrorDomain", result); // zlib's code
    file.resize(16 + bodyLength);
    const uint8_t header[12] = { 'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0 };
    std::copy(header, header + 12, file.begin());
    uint32_t length = uint32_t(content.size());
    for (int i = 0; i < 4; ++i)
        file[size_t(12 + i)] = uint8_t(length >> (24 - 8 * i));
    return file;
}
