/*
 * Reads files of one content folder by relative name and picks their content type. A name is
 * checked twice: isSafeName looks at its text, then read resolves links and compares the real path
 * with the folder.
 */
#include "gameserver/ResourceFiles.h"

#include <fstream>

namespace gameserver {

namespace {

platform::Error resourceError(ResourceFiles::ErrorCode code, std::string message)
{
    return platform::Error(ResourceFiles::kErrorDomain, code,
        platform::Value::dictionary({ { "NSLocalizedDescription", std::move(message) } }));
}

// Compares whole path parts, since a text prefix would take "/packs/a" to be inside "/pack". Both
// paths must be canonical. The folder itself does not count as inside.
bool isInside(const std::filesystem::path& folder, const std::filesystem::path& candidate)
{
    auto folderEnd = folder.end();
    auto it = candidate.begin();
    for (auto part = folder.begin(); part != folderEnd; ++part, ++it) {
        if (it == candidate.end() || *it != *part)
            return false;
    }
    return it != candidate.end();
}

} // namespace

// A folder that cannot be resolved is treated like an empty one, so the object still works but
// finds nothing.
ResourceFiles::ResourceFiles(std::filesystem::path folder)
{
    std::error_code error;
    if (!folder.empty())
        m_folder = std::filesystem::canonical(folder, error);
    if (error)
        m_folder.clear();
}

bool ResourceFiles::isSafeName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos
        || name.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    // The loop runs once more at the very end, so that "a/" yields an empty last segment and is
    // refused.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view segment = name.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

platform::Expected<std::string> ResourceFiles::read(std::string_view name) const
{
    if (!isSafeName(name))
        return resourceError(InvalidName, "resource names stay inside the content folder");
    // With an empty folder the name would resolve against the working directory, and isInside
    // would accept any path.
    if (m_folder.empty())
        return resourceError(NotFound, "no content folder");
    std::error_code error;
    // Resolving links as well: a link inside the pack must not lead out of it.
    std::filesystem::path file = std::filesystem::canonical(m_folder / std::filesystem::path(name), error);
    if (error || !isInside(m_folder, file) || !std::filesystem::is_regular_file(file, error))
        return resourceError(NotFound, "no such resource");
    uint64_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxFileBytes)
        return resourceError(Unreadable, "resource too large or unreadable");
    std::ifstream stream(file, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // Fails if fewer bytes arrive than the size promised, so a partly read file is not returned.
    if (!stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return resourceError(Unreadable, "resource unreadable");
    return bytes;
}

std::string ResourceFiles::contentTypeFor(std::string_view name)
{
    // A stored ".gz" file is plain bytes to HTTP; it must never be announced
    // as gzip-encoded, or clients would inflate it before checking its digest.
    if (name.ends_with(".json"))
        return "application/json";
    if (name.ends_with(".png"))
        return "image/png";
    if (name.ends_with(".jpg") || name.ends_with(".jpeg"))
        return "image/jpeg";
    // "manifest.json.gz" ends here, as only the last extension counts.
    return "application/octet-stream";
}

} // namespace gameserver
