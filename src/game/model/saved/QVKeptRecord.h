#pragma once

// The stored entries of a record that its model does not read itself. Models whose
// full behaviour lives with later parts of the game (the town, the pets, the store,
// trains and check-ins) keep what they were loaded with and write it back unchanged,
// so a saved game passes through this build without losing anything. Persisted
// models inside the kept entries are rebuilt and take part in the post-load passes.

#include "base/core/LPersistableObjectArchiver.h"
#include "base/core/LPersistableObjectLoader.h"
#include "platform/foundation/Value.h"

#include <span>
#include <string>
#include <string_view>

class QVKeptRecord {
public:
    // Keeps every entry except the markers, patch data and the model's own keys.
    void load(LPersistableObjectLoader& loader, std::span<const std::string_view> ownKeys = {});
    // Writes the kept entries back, in their stored order.
    void persist(LPersistableObjectArchiver& archiver) const;
    // Runs the pass on every persisted model found in the kept entries.
    void forwardDidDeserialize(int pass) const;

    // "<Name key=value list=[count] object={...}>".
    std::string describeAs(const std::string& name) const;

    const platform::Value& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    void set(std::string_view key, platform::Value value) { m_entries.set(key, std::move(value)); }

private:
    platform::Value m_entries = platform::Value::dictionary();
};
