#pragma once

// The string table of a rig set file: every name, graphics key and event payload
// of the file is an index into it. The strings are made once when the table is
// read; the reader checks the table and every string against the bytes it has.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <string>
#include <vector>

class LGFileStringTable : public platform::Object {
public:
    // The table at `header`, with `available` bytes from there to the end of the
    // file. A table or string that runs past the end is refused (LRigAnimSetErrorDomain).
    platform::Expected<void> initWithHeader(const uint8_t* header, uint64_t available);

    int32_t count() const { return int32_t(m_strings.size()); }
    // An index at or above the count is an assertion.
    const std::string& stringAtIndex(int32_t index) const;
    // "LGFileStringTable - %d strings {\n", "\t%@\n" per string, "}\n".
    std::string description() const override;

private:
    std::vector<std::string> m_strings;
};
