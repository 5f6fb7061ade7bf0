/*
 * Merges tables of entries into one map by name and answers lookups by name or by the entry's
 * path.
 */
#include "base/network/resources/LResourceManifest.h"

void LResourceManifest::addEntries_prune(const Table& entries, bool prune)
{
    // The digest alone decides: a new path or base URL with an unchanged MD5 is not taken over.
    for (const auto& [name, entry] : entries) {
        auto old = m_entries.find(name);
        if (old == m_entries.end())
            m_entries.emplace(name, entry);
        else if (old->second->MD5() != entry->MD5())
            old->second = entry;
    }
    if (!prune)
        return;
    // Erasing yields the next position, so the walk goes on without using a dead iterator. An
    // empty table with pruning removes every entry.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (entries.find(it->first) == entries.end())
            it = m_entries.erase(it);
        else
            ++it;
    }
}

Ref<LResourceManifestEntry> LResourceManifest::entryForName(std::string_view name) const
{
    auto found = m_entries.find(name);
    return found == m_entries.end() ? Ref<LResourceManifestEntry>() : found->second;
}

std::vector<std::string> LResourceManifest::namesWithPathPrefix(std::string_view prefix) const
{
    std::vector<std::string> names;
    // Scans the whole map and tests the path, not the name; the result comes in name order.
    for (const auto& [name, entry] : m_entries)
        if (entry->path().starts_with(prefix))
            names.push_back(name);
    return names;
}

std::vector<std::string> LResourceManifest::namesWithPathSuffix(std::string_view suffix) const
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_entries)
        if (entry->path().ends_with(suffix))
            names.push_back(name);
    return names;
}
