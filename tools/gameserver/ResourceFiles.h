#pragma once

// The content pack's files served under "/res/". A requested name must stay
// inside the content folder: relative, no "." or ".." segment, no empty
// segment, no backslash, and no symbolic link leading out of the folder.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace gameserver {

class ResourceFiles : public platform::Object {
public:
    static constexpr uint64_t kMaxFileBytes = uint64_t(256) * 1024 * 1024;
    static constexpr const char* kErrorDomain = "GameServerResources";
    enum ErrorCode { InvalidName = 1, NotFound = 2, Unreadable = 3 };

    // An empty folder serves nothing (every name is not found).
    explicit ResourceFiles(std::filesystem::path folder);

    static bool isSafeName(std::string_view name);
    // The file's bytes as stored.
    platform::Expected<std::string> read(std::string_view name) const;
    static std::string contentTypeFor(std::string_view name);

private:
    std::filesystem::path m_folder; // canonical, or empty
};

} // namespace gameserver
