/*
 * Reads a count, a base offset and one offset and length pair per string, then copies the strings
 * out, so lookups no longer need the file's bytes.
 */
#include "view/world/rig/LGFileStringTable.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "view/world/rig/LGRig.h"
#include "view/world/rig/LRigAnimSetDef.h"

platform::Expected<void> LGFileStringTable::initWithHeader(const uint8_t* header, uint64_t available)
{
    if (available < 4)
        return LRigAnimSetError("rig set string table lies outside the file");
    const uint64_t count = LRAFReadU16(header);
    const uint64_t base = LRAFReadU16(header + 2);
    // Two 16-bit fields, then eight bytes per entry: 3 strings need 28 bytes.
    if (4 + count * 8 > available)
        return LRigAnimSetError("rig set string table runs past the end of the file");
    std::vector<std::string> strings;
    strings.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        const int32_t offset = LRAFReadI32(header + 4 + 8 * i);
        const int32_t length = LRAFReadI32(header + 8 + 8 * i);
        // The signs are tested before the casts, as a negative number would become a huge unsigned
        // one and could wrap the sum. Offsets count from base, which itself counts from the
        // header.
        if (offset < 0 || length < 0 || base + uint64_t(offset) + uint64_t(length) > available)
            return LRigAnimSetError(platform::stringWithFormat("rig set string %d lies outside the file", int(i)));
        strings.emplace_back(reinterpret_cast<const char*>(header + base + offset), size_t(length));
    }
    // The member changes only here, so a refused table leaves the earlier strings in place.
    m_strings = std::move(strings);
    return {};
}

const std::string& LGFileStringTable::stringAtIndex(int32_t index) const
{
    QV_ASSERT(index >= 0 && index < count(), "Index out of range (%d > %d)", index, count());
    return m_strings[size_t(index)];
}

std::string LGFileStringTable::description() const
{
    std::string text = platform::stringWithFormat("LGFileStringTable - %d strings {\n", count());
    for (const std::string& string : m_strings)
        text += platform::stringWithFormat("\t%@\n", string);
    text += "}\n";
    return text;
}
