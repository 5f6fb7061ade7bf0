#pragma once

// The merged manifest: every resource the game may ask for, by name. Main thread only.

#include "base/network/resources/LResourceManifestEntry.h"

#include "platform/foundation/Object.h"

#include <string>
#include <string_view>
#include <vector>

class LResourceManifest final : public platform::Object {
public:
    using Table = LResourceManifestEntry::Table;

    // A new entry replaces the old one only when there is none or the digests differ, so
    // an old entry with the same digest (a bundle copy) keeps its base. With `prune`,
    // names the new table lacks are removed afterwards, bundle entries included.
    void addEntries_prune(const Table& entries, bool prune);
    void removeAllEntries() { m_entries.clear(); }
    Ref<LResourceManifestEntry> entryForName(std::string_view name) const;
    const Table& entries() const { return m_entries; }

    // Names whose entry's path begins, or ends, with the text.
    std::vector<std::string> namesWithPathPrefix(std::string_view prefix) const;
    std::vector<std::string> namesWithPathSuffix(std::string_view suffix) const;

private:
    Table m_entries;
};
