/*
 * Checks the text dumpClass prints for a class and the words it uses for field types. A small
 * chain of classes registers its fields by name and member pointer, and the dump is captured from
 * standard output. Expected sizes and offsets are taken from the compiled classes themselves, so
 * the tests hold under whatever layout the compiler chooses.
 */
#include "base/core/NSObjectDumpClass.h"

#include "platform/foundation/Class.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class DumpedAnimal : public platform::Object {
    QV_DECLARE_CLASS(DumpedAnimal)
public:
    virtual ~DumpedAnimal() = default;
    bool m_asleep = false;
    int32_t m_legs = 4;
};

class DumpedPet : public DumpedAnimal {
    QV_DECLARE_CLASS(DumpedPet)
public:
    uint64_t m_adoptedAt = 0;
    double m_happiness = 0;
    std::string m_name;
    DumpedAnimal* m_friend = nullptr;
};

// Without a default constructor no object can be made from the class alone. Its dump then has no
// field lines, neither for m_row, which is registered below, nor for the fields of its
// superclasses.
class DumpedLayout : public DumpedPet {
    QV_DECLARE_CLASS(DumpedLayout)
public:
    DumpedLayout() = delete;
    explicit DumpedLayout(int) { }
    int16_t m_row = 0;
};

} // namespace

QV_DEFINE_CLASS(DumpedAnimal, platform::Object, builder)
{
    builder.field("m_asleep", &DumpedAnimal::m_asleep).field("m_legs", &DumpedAnimal::m_legs);
}

QV_DEFINE_CLASS(DumpedPet, DumpedAnimal, builder)
{
    builder.field("m_adoptedAt", &DumpedPet::m_adoptedAt)
        .field("m_happiness", &DumpedPet::m_happiness)
        .field("m_name", &DumpedPet::m_name)
        .field("m_friend", &DumpedPet::m_friend);
}

QV_DEFINE_CLASS(DumpedLayout, DumpedPet, builder)
{
    builder.field("m_row", &DumpedLayout::m_row);
}

namespace {

// The capture must begin before the dump and be ended by GetCapturedStdout, which also restores
// standard output. Captures cannot be nested.
std::string dumped(const platform::Class& cls)
{
    ::testing::internal::CaptureStdout();
    NSObject::dumpClass(cls);
    return ::testing::internal::GetCapturedStdout();
}

std::string fieldLine(long offset, const char* name, const char* type)
{
    return "  +" + std::to_string(offset) + "   " + name + " " + type + "\n";
}

} // namespace

TEST(Core_NSObjectDumpClass, PrintsSuperclassesFirstWithEachFieldsOffsetNameAndType)
{
    DumpedPet pet;
    // The distance in bytes from the start of the object to a member, which is the offset the dump
    // should report.
    auto offset = [&](const void* member) {
        return static_cast<long>(static_cast<const char*>(member) - reinterpret_cast<const char*>(&pet));
    };
    // Field lines follow the line of the class that declares them. A std::string prints as "@" and
    // a pointer as "^", without naming the class pointed to.
    std::string expected = "Class: DumpedAnimal  - Instance size: " + std::to_string(sizeof(DumpedAnimal)) + "\n"
        + fieldLine(offset(&pet.m_asleep), "m_asleep", "bool") + fieldLine(offset(&pet.m_legs), "m_legs", "int")
        + "Class: DumpedPet  - Instance size: " + std::to_string(sizeof(DumpedPet)) + "\n"
        + fieldLine(offset(&pet.m_adoptedAt), "m_adoptedAt", "uint64")
        + fieldLine(offset(&pet.m_happiness), "m_happiness", "double") + fieldLine(offset(&pet.m_name), "m_name", "@")
        + fieldLine(offset(&pet.m_friend), "m_friend", "^");
    EXPECT_EQ(dumped(*DumpedPet::staticClass()), expected);
}

TEST(Core_NSObjectDumpClass, AClassThatMakesNoObjectsPrintsItsClassesOnly)
{
    EXPECT_EQ(dumped(*DumpedLayout::staticClass()),
        "Class: DumpedAnimal  - Instance size: " + std::to_string(sizeof(DumpedAnimal))
            + "\nClass: DumpedPet  - Instance size: " + std::to_string(sizeof(DumpedPet))
            + "\nClass: DumpedLayout  - Instance size: " + std::to_string(sizeof(DumpedLayout)) + "\n");
}

TEST(Core_NSObjectDumpClass, TypeWords)
{
    // "l" and "i" share the word int, while "q" is int64. "@" and the struct in braces come back
    // unchanged.
    const std::pair<const char*, const char*> cases[] = { { "B", "bool" }, { "C", "uchar" }, { "I", "uint" },
        { "Q", "uint64" }, { "S", "ushort" }, { "c", "char" }, { "d", "double" }, { "f", "float" }, { "i", "int" },
        { "l", "int" }, { "q", "int64" }, { "s", "short" }, { "@", "@" }, { "{CGRect}", "{CGRect}" } };
    for (auto [code, word] : cases)
        EXPECT_EQ(NSObject::dumpedTypeName(code), word) << code;
}
