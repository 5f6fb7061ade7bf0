#pragma once

// The game's own files (the save file among them): the folder "LocalFiles" under
// Documents, read and written by file name. A name is exactly one path component;
// anything else ("", ".", "..", a name with a slash) is refused, so no caller can
// reach outside the folder. Failures come back as results, never as exceptions.

#include "platform/foundation/Object.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class LLocalFileManager : public platform::Object {
public:
    // The shared store, made on first use (safe from any thread). Making it creates the
    // folder; when that fails it raises "NSGenericException"
    // ("Failed to create local files folder: <path>\n<reason>").
    static LLocalFileManager& getInstance();

    // A store over the given folder, created (with its parents) when missing.
    explicit LLocalFileManager(std::string rootPath);

    const std::string& rootPath() const { return m_rootPath; }

    // Written atomically (a temporary file renamed into place).
    bool writeData_toFile(std::span<const uint8_t> data, std::string_view name);
    // The contents, or none when the file cannot be read.
    std::optional<std::vector<uint8_t>> loadDataFromFile(std::string_view name);
    bool fileExists(std::string_view name);
    bool removeFile(std::string_view name);

    // The full path, or none (with a log line) when the name is not one plain component.
    std::optional<std::string> pathForName(std::string_view name) const;

    std::string description() const override;

private:
    std::string m_rootPath;
};
