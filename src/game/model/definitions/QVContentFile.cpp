/*
 * Loads JSON from a file or from memory, inflating gzip data on the way. readJSON reads the bytes
 * under a size cap and hands them to parseJSON, which inflates, parses and checks the root kind in
 * that order. The first step to fail ends the work with its own error code and a message naming
 * the source.
 */
#include "game/model/definitions/QVContentFile.h"

#include "base/core/LZip.h"
#include "platform/foundation/FileUtil.h"

namespace {

platform::Error contentError(QVContentFile::ErrorCode code, const std::string& message)
{
    return platform::Error(QVContentFileErrorDomain, code,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
}

bool isGzip(std::span<const uint8_t> bytes)
{
    // The size test comes first because indexing a shorter span is undefined; empty or one-byte
    // input counts as plain text.
    return bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

// zlib's own texts speak of buffers; say what it means for a downloaded file.
std::string inflateFailure(const platform::Error& error)
{
    switch (error.code) {
    case -5: // Z_BUF_ERROR
        return "the compressed data ends early or inflates past the size limit";
    case -3: // Z_DATA_ERROR
        return "the compressed data is corrupt or fails its checksum";
    default:
        return "gzip: " + error.localizedDescription();
    }
}

} // namespace

platform::Expected<platform::Value> QVContentFile::readJSON(const std::string& path, platform::Value::Type rootKind)
{
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(path, platform::kMaxContentFileBytes);
    if (!bytes)
        return contentError(CannotRead, "Cannot read " + path + ": " + bytes.error().localizedDescription());
    return parseJSON(*bytes, rootKind, path);
}

platform::Expected<platform::Value> QVContentFile::parseJSON(
    std::span<const uint8_t> bytes, platform::Value::Type rootKind, const std::string& name)
{
    // Declared outside the branch because text may point into it, so it has to outlive the parse
    // below.
    std::vector<uint8_t> inflated;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (isGzip(bytes)) {
        platform::Expected<std::vector<uint8_t>> out = NSData::inflate(bytes);
        if (!out)
            return contentError(DamagedCompression, name + " is damaged or truncated: " + inflateFailure(out.error()));
        inflated = std::move(*out);
        text = std::string_view(reinterpret_cast<const char*>(inflated.data()), inflated.size());
    }
    platform::Expected<platform::Value> json = platform::parseJSON(text);
    if (!json)
        return contentError(InvalidJSON, name + " is not valid JSON: " + json.error().localizedDescription());
    // A bare number or string can be valid JSON too, so a successful parse alone does not give
    // callers the container they asked for.
    if (json->type() != rootKind)
        return contentError(WrongRootKind,
            name + " holds a JSON " + platform::Value::typeName(json->type()) + " where a JSON "
                + platform::Value::typeName(rootKind) + " was expected");
    return std::move(*json);
}
