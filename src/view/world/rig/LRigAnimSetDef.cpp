/*
 * Reads a whole rig set file into a shared buffer, checking each header value before using it to
 * reach further data. The string table is read first because the set's name and its animations
 * depend on it. The members are filled and the animations registered only once everything has been
 * read, so a failed call leaves the set as it was.
 */
#include "view/world/rig/LRigAnimSetDef.h"

#include "platform/foundation/Format.h"
#include "view/world/rig/LGRig.h"
#include "view/world/rig/LGRigAnimDef.h"

QV_DEFINE_DEFINITION(LRigAnimSetDef, LGameDefinition)

platform::Error LRigAnimSetError(const std::string& message)
{
    return platform::Error(LRigAnimSetErrorDomain, 1,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
}

platform::Expected<void> LRigAnimSetDef::initWithData(std::vector<uint8_t> bytes)
{
    // Shared ownership lets each animation be given the same buffer instead of a copy of the file.
    auto data = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    const uint8_t* file = data->data();
    const uint64_t length = data->size();
    if (length < kLRAFSetHeaderSize)
        return LRigAnimSetError("rig set file is shorter than its header");
    const uint32_t nameIndex = LRAFReadU32(file + 8);
    const int32_t animationCount = LRAFReadI32(file + 12);
    const uint32_t tableOffset = LRAFReadU32(file + 20);
    // The sum is done in 64 bits, so a huge count cannot wrap round and pass. It also limits the
    // reserve below to what the file's size can hold.
    if (animationCount < 0 || kLRAFSetHeaderSize + 4 * uint64_t(animationCount) > length)
        return LRigAnimSetError("rig set animation count does not fit the file");
    // An offset equal to the length passes and leaves the table reader zero bytes to judge.
    if (tableOffset > length)
        return LRigAnimSetError("rig set string table lies outside the file");
    Ref<LGFileStringTable> table = makeRef<LGFileStringTable>();
    if (platform::Expected<void> read = table->initWithHeader(file + tableOffset, length - tableOffset); !read)
        return read.error();
    if (nameIndex >= uint32_t(table->count()))
        return LRigAnimSetError("rig set name is not in the string table");

    // Every animation is read before any is registered, so a damaged file registers nothing.
    const uint64_t area = LRAFAnimationAreaOffset(uint64_t(animationCount));
    std::vector<Ref<LGRigAnimDef>> animations;
    animations.reserve(size_t(animationCount));
    for (int32_t i = 0; i < animationCount; ++i) {
        const int32_t offset = LRAFReadI32(file + kLRAFSetHeaderSize + 4 * uint64_t(i));
        // Tested before the cast to unsigned: -1 would otherwise wrap and point one byte before
        // the animation area.
        if (offset < 0)
            return LRigAnimSetError(platform::stringWithFormat("rig set animation %d has a negative offset", i));
        Ref<LGRigAnimDef> animation = makeRef<LGRigAnimDef>();
        if (platform::Expected<void> read = animation->initWithBytes_stringTable(data, area + uint64_t(offset), table);
            !read)
            return read.error();
        animations.push_back(std::move(animation));
    }

    initWithIdentifier(table->stringAtIndex(int32_t(nameIndex)));
    m_data = std::move(data);
    m_stringTable = std::move(table);
    m_animationNames.clear();
    for (Ref<LGRigAnimDef>& animation : animations) {
        // The name is taken before the reference is moved into the registry, which leaves this one
        // empty.
        m_animationNames.push_back(animation->definitionIdentifier());
        LGameDefinition::registerDefinition(std::move(animation));
    }
    return {};
}
