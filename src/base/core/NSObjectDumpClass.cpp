/*
 * Prints a class's inheritance chain and the place of each declared field, using a temporary
 * instance to find the offsets and dumpedTypeName to turn type codes into words.
 */
#include "base/core/NSObjectDumpClass.h"

#include "platform/foundation/Assert.h"

#include <cstdio>
#include <vector>

namespace NSObject {

std::string dumpedTypeName(const std::string& typeCode)
{
    if (typeCode.size() == 1) {
        switch (typeCode[0]) {
        case 'B':
            return "bool";
        case 'C':
            return "uchar";
        case 'I':
            return "uint";
        case 'Q':
            return "uint64";
        case 'S':
            return "ushort";
        case 'c':
            return "char";
        case 'd':
            return "double";
        case 'f':
            return "float";
        case 'i':
        case 'l':
            return "int";
        case 'q':
            return "int64";
        case 's':
            return "short";
        default:
            break;
        }
    }
    return typeCode;
}

void dumpClass(const platform::Class& cls)
{
    // Inserting at the front reverses the upward walk: for root, A, B with B dumped, the chain is
    // A, B. A class without a superclass is not added, so dumping the root itself prints nothing.
    std::vector<const platform::Class*> chain;
    for (const platform::Class* c = &cls; c && c->superclass(); c = c->superclass())
        chain.insert(chain.begin(), c);

    Ref<platform::Object> instance = cls.canCreate() ? cls.create() : Ref<platform::Object>();
    for (const platform::Class* c : chain) {
        std::printf(
            "Class: %s  - Instance size: %lu\n", c->name().c_str(), static_cast<unsigned long>(c->instanceSize()));
        if (!instance)
            continue;
        for (const platform::Field& field : c->fields()) {
            std::ptrdiff_t offset = field.offsetIn(*instance);
            // The limit is the dumped class's size, not that of c, because the offset was measured
            // in an instance of cls. The sign is tested first so that the cast to size_t cannot
            // wrap.
            QV_ASSERT(offset >= 0 && static_cast<size_t>(offset) + field.size <= cls.instanceSize(), "Bad ivar offset");
            std::printf("  +%ld   %s %s\n", static_cast<long>(offset), field.name.c_str(),
                dumpedTypeName(field.typeCode).c_str());
        }
    }
    std::fflush(stdout);
}

} // namespace NSObject
