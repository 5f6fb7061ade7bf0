/*
 * Checks that a graph of objects survives KeyedArchiver and KeyedUnarchiver, and that bad input is
 * turned away with an error. KcNote supplies the objects that can be archived, and KcPlain one
 * that cannot. Good archives are made by archiving live notes, while damaged ones are assembled
 * record by record with archiveOf and noteRecord, because the archiver would not write them.
 */
#include "platform/foundation/KeyedCoder.h"

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/Class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::Value;

namespace {

// A note with a text, a link to another object and a list of objects.
class KcNote : public platform::Object, public platform::Coding {
    QV_DECLARE_CLASS(KcNote)
public:
    std::string text;
    // May be null, and may point back to a note that leads here. Such a cycle keeps its notes
    // alive, so the tests clear this field when they are done.
    Ref<platform::Object> link;
    std::vector<Ref<platform::Object>> list;

    // The keys must match those in initWithCoder. A null link is passed on as a null pointer and
    // comes back as a null reference.
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeValue_forKey(text, "text");
        coder.encodeObject_forKey(link.get(), "link");
        coder.encodeArray_forKey(list, "list");
    }
    // Returning false refuses the record, and that fails the whole reading, even when the note is
    // nested inside another. Text is required, while a link or a list may be missing.
    bool initWithCoder(KeyedUnarchiver& decoder) override
    {
        const Value read = decoder.decodeValueForKey("text");
        if (!read.isString())
            return false;
        text = read.stringValue();
        link = decoder.decodeObjectForKey("link");
        // The records made by noteRecord have no list, so an absent one has to count as empty and
        // not as an error.
        list = decoder.decodeArrayForKey("list").value_or(std::vector<Ref<platform::Object>> {});
        return true;
    }
};

QV_DEFINE_CLASS(KcNote, platform::Object, builder)
{
}

// A class the runtime can make that does not archive.
class KcPlain : public platform::Object {
    QV_DECLARE_CLASS(KcPlain)
};

QV_DEFINE_CLASS(KcPlain, platform::Object, builder)
{
}

Ref<KcNote> note(std::string text)
{
    auto made = makeRef<KcNote>();
    made->text = std::move(text);
    return made;
}

// An archive written by hand: the given records after "$null", the root at `root`.
std::vector<uint8_t> archiveOf(std::vector<Value> records, Value root = 1)
{
    // With "$null" at index 0, the first record given has reference 1, which is why that is the
    // default root. A root of 0 means no object at all.
    records.insert(records.begin(), Value("$null"));
    Value archive = Value::dictionary({
        { "$archiver", "QVKeyedArchiver" },
        { "$version", 1 },
        { "$top", Value::dictionary({ { "root", root } }) },
        { "$objects", Value::array(std::move(records)) },
    });
    return *platform::binaryPropertyListFromValue(archive);
}

// Plain values and references to other records are kept in separate dictionaries. The text may be
// a value of another kind, such as 7 or null, to make a note that KcNote refuses.
Value noteRecord(Value text, Value links = Value::dictionary())
{
    return Value::dictionary(
        { { "$class", "KcNote" }, { "$values", Value::dictionary({ { "text", text } }) }, { "$objects", links } });
}

} // namespace

// Shared objects come back as one object each, a cycle ends, and plain values keep their kinds.
TEST(KeyedCoder, AGraphRoundTripsWithItsSharedObjectsAndCycles)
{
    auto root = note("root");
    auto a = note("a");
    auto b = note("b");
    // Here a is met twice in the list, and b once in the list and once through the link, so both
    // ways of sharing an object are covered.
    root->list = { a, b, a };
    root->link = b;
    a->link = root; // a cycle
    KcPlain::staticClass();

    auto bytes = KeyedArchiver::archivedDataWithRootObject(*root);
    // Opens the cycle as soon as the bytes exist and before the first assertion, since a failed
    // ASSERT leaves the function at once and the notes would then never be released.
    a->link = nullptr;
    ASSERT_TRUE(bytes) << bytes.error().description();
    auto read = KeyedUnarchiver::unarchiveObjectWithData(*bytes);
    ASSERT_TRUE(read) << read.error().description();
    auto copy = dynamicRefCast<KcNote>(*read);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), root.get());
    EXPECT_EQ(copy->text, "root");
    ASSERT_EQ(copy->list.size(), 3u);
    auto copyA = dynamicRefCast<KcNote>(copy->list[0]);
    auto copyB = dynamicRefCast<KcNote>(copy->list[1]);
    ASSERT_TRUE(copyA && copyB);
    EXPECT_EQ(copyA->text, "a");
    EXPECT_EQ(copyB->text, "b");
    EXPECT_EQ(copy->list[2], copy->list[0]) << "one object, met twice";
    EXPECT_EQ(copy->link, copy->list[1]);
    EXPECT_EQ(copyA->link, copy) << "the cycle comes back";
    EXPECT_FALSE(copyB->link);
    EXPECT_TRUE(copyB->list.empty());
    // The copy has the same cycle as the original and needs the same treatment.
    copyA->link = nullptr;
}

TEST(KeyedCoder, AnObjectThatCannotBeArchivedFailsTheWriting)
{
    // Neither element implements Coding. A note that can be archived comes before it in the list,
    // so the failure arises partway through the writing, and the result must still be an error
    // rather than shortened bytes.
    for (Ref<platform::Object> element : { makeRef<platform::Object>(), Ref<platform::Object>(makeRef<KcPlain>()) }) {
        auto root = note("root");
        root->list = { note("fine"), element };
        auto bytes = KeyedArchiver::archivedDataWithRootObject(*root);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().domain, platform::KeyedArchiveErrorDomain);
        EXPECT_EQ(bytes.error().code, platform::KeyedArchiveInvalidValueError);
    }
}

// Outside bytes: whatever is wrong fails the whole reading with an error, and nothing half made.
TEST(KeyedCoder, ADamagedArchiveFailsTheReading)
{
    // Both classes are touched before any name is looked up, so that the KcPlain record fails
    // because the class does not archive and not because its name is unknown.
    KcPlain::staticClass();
    KcNote::staticClass();
    const auto link = [](Value reference) { return Value::dictionary({ { "link", reference } }); };
    // A chain of notes deeper than the reader goes.
    std::vector<Value> chain;
    // Record i links to record i + 1, and the last one made here links to "end". That makes
    // kMaximumDepth + 2 nested notes.
    for (uint32_t i = 1; i <= KeyedUnarchiver::kMaximumDepth + 1; ++i)
        chain.push_back(noteRecord("n", link(i + 1)));
    chain.push_back(noteRecord("end"));

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> text { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e' };
    // Starts from an archive that is otherwise well formed and changes one entry, so the name of
    // the archiver is the sole reason for the refusal.
    Value otherArchiver = *platform::valueFromBinaryPropertyList(archiveOf({ noteRecord("x") }));
    otherArchiver.set("$archiver", "NSKeyedArchiver");
    // Most archives hold a single record, so 0 and 1 are the valid references there and 2 lies
    // just past the end. In the deeper refusal the root is fine and record 2 has a null text.
    const Case cases[] = {
        { "not a property list", text },
        { "another archiver", *platform::binaryPropertyListFromValue(otherArchiver) },
        { "no root", archiveOf({ noteRecord("x") }, 0) },
        { "a root beyond the objects", archiveOf({ noteRecord("x") }, 2) },
        { "a negative reference", archiveOf({ noteRecord("x", link(-1)) }) },
        { "a reference that is text", archiveOf({ noteRecord("x", link("1")) }) },
        { "an unknown class", archiveOf({ Value::dictionary({ { "$class", "KcNowhere" } }) }) },
        { "a class that does not archive", archiveOf({ Value::dictionary({ { "$class", "KcPlain" } }) }) },
        { "a record that is not a dictionary", archiveOf({ Value("KcNote") }) },
        { "an object refusing what it reads", archiveOf({ noteRecord(7) }) },
        { "a refusal deeper down", archiveOf({ noteRecord("x", link(2)), noteRecord(Value()) }) },
        { "too deep a nesting", archiveOf(chain) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto read = KeyedUnarchiver::unarchiveObjectWithData(c.bytes);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().domain, platform::KeyedArchiveErrorDomain);
        EXPECT_EQ(read.error().code, platform::KeyedArchiveReadCorruptError);
    }
    // Just within the depth, the chain reads.
    chain.erase(chain.begin(), chain.begin() + 2);
    // The note at chain[i] has reference i + 1, so its successor is i + 2: chain[0] links to 2.
    // The loop stops before the last note, "end", which has no link.
    for (uint32_t i = 0; i + 1 < chain.size(); ++i)
        chain[i] = noteRecord("n", link(i + 2));
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(archiveOf(chain)));
}
