/*
 * Checks how objects are saved and loaded: the archiver turns them into a tree of plain values or
 * straight into JSON text, and the loader rebuilds them from such a tree. An object writes its
 * fields in persist and reads them back in initUsingLoader, while "__class__" and "__version__"
 * entries tell the loader which class to make and which patches to run first. Classes must be
 * registered before loading, which the fixture does. Values that cannot be saved raise an
 * assertion when writing; a damaged tree gives an error when loading.
 */
#include "base/core/ArchiveTree.h"
#include "base/core/LPersistableObject.h"
#include "base/core/LPersistableObjectArchiver.h"
#include "base/core/LPersistableObjectLoader.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using platform::Value;

namespace {

// Bad text is recorded as a failure and gives a missing value, since a function that returns a
// value cannot use the ASSERT macros.
Value json(std::string_view text)
{
    platform::Expected<Value> parsed = platform::parseJSON(text);
    EXPECT_TRUE(parsed.hasValue()) << text;
    return parsed.valueOr(Value());
}

// A patch entry that records its index in the dictionary's "patches" list.
LPersistablePatcher recordingPatch(int index)
{
    return [index](Value dictionary) {
        // Appending to a missing value starts an array, so a record without "patches" gains one,
        // while a record that stores [9] has the index added after the 9.
        Value applied = dictionary.get("patches");
        applied.append(index);
        dictionary.set("patches", applied);
        return dictionary;
    };
}

std::vector<int> appliedPatches(LPersistableObjectLoader& loader)
{
    std::vector<int> applied;
    // The array is held in a local so that it outlives the loop; a temporary inside the loop head
    // could be gone before the first pass. PtTown does the same with its buildings.
    const Value patchesArray = loader.arrayForKey("patches");
    for (const Value& index : patchesArray.arrayItems())
        applied.push_back(index.intValue());
    return applied;
}

// A small saved game: a town (version 3) with buildings, pets by name and a
// mayor; a player (version 2, one empty patch entry).
class PtBuilding : public platform::Object, public LPersistableObject {
    QV_PERSISTABLE_CLASS(PtBuilding)
public:
    static std::string classNameToPersist() { return "PtBuilding"; }
    // There is no versionToPersist here, and records of this class carry no "__version__" entry.
    // The table is empty because there is no older form to bring up to date.
    static LPersistablePatchTable patchers() { return {}; }

    std::string kind;
    int64_t level = 0;

    void persist(LPersistableObjectArchiver& archiver) override
    {
        archiver.setString_forKey(kind, "kind");
        archiver.setNumber_forKey(level, "level");
        archiver.setString_forKey("stale", "__class__"); // replaced by the marker
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        kind = loader.stringForKey("kind").stringValue();
        level = loader.numberForKey("level").longLongValue();
    }
};

class PtPet : public platform::Object, public LPersistableObject {
    QV_PERSISTABLE_CLASS(PtPet)
public:
    static std::string classNameToPersist() { return "PtPet"; }
    // Returning 0 has the same effect on the record as leaving the method out: no version entry is
    // written.
    static uint32_t versionToPersist() { return 0; }
    static LPersistablePatchTable patchers() { return {}; }

    std::string name;
    Ref<PtBuilding> home;

    void persist(LPersistableObjectArchiver& archiver) override
    {
        archiver.setText_forKey(name, "name");
        // The false lets a pet have no home: the key is then left out. Without it, a missing
        // object raises an assertion, as PtUnregistered shows with its pet.
        archiver.setObject_forKey_required(home, "home", false);
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        name = loader.stringForKey("name").stringValue();
        // The typed read gives an empty reference when the key is absent, but an object of another
        // class makes the whole load fail.
        home = loader.objectForKey<PtBuilding>("home");
    }
};

class PtTown : public platform::Object, public LPersistableObject {
    QV_PERSISTABLE_CLASS(PtTown)
public:
    // The persisted name differs from the class name on purpose: the marker and the lookup have to
    // use this text.
    static std::string classNameToPersist() { return "QVTown"; }
    static uint32_t versionToPersist() { return 3; }
    // Entry i brings a record from version i to i + 1, so the table has as many entries as the
    // version number. A record at version 1 runs entries 1 and 2.
    static LPersistablePatchTable patchers() { return { recordingPatch(0), recordingPatch(1), recordingPatch(2) }; }

    std::string name;
    std::vector<Ref<PtBuilding>> buildings;
    Value pets; // name -> PtPet
    Ref<PtPet> mayor;
    Value extras; // plain values
    std::vector<int> patches;

    void persist(LPersistableObjectArchiver& archiver) override
    {
        archiver.setString_forKey(name, "name");
        archiver.setArray_forKey(buildings, "buildings");
        archiver.setDictionary_forKey(pets, "pets");
        archiver.setObject_forKey_required(mayor, "mayor", false);
        archiver.setObject_forKey_required(extras, "extras", false);
    }
    // Runs after the patches, so the loader already shows the patched record and "patches" tells
    // which entries ran.
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        name = loader.stringForKey("name").stringValue();
        const Value buildingsArray = loader.arrayForKey("buildings");
        // objectAs gives an empty reference for an item that is not a PtBuilding, so such an item
        // would still take a place in the list.
        for (const Value& building : buildingsArray.arrayItems())
            buildings.push_back(building.objectAs<PtBuilding>());
        pets = loader.dictionaryForKey("pets");
        mayor = loader.objectForKey<PtPet>("mayor");
        // The untyped read takes whatever plain value was stored, since extras has no class of its
        // own.
        extras = loader.objectForKey("extras");
        patches = appliedPatches(loader);
    }
};

class PtPlayer : public platform::Object, public LPersistableObject {
    QV_PERSISTABLE_CLASS(PtPlayer)
public:
    static std::string classNameToPersist() { return "PtPlayer"; }
    static uint32_t versionToPersist() { return 2; }
    // An empty entry is a step with nothing to change: it is passed over and the later ones still
    // run, so a record without a version ends with [1].
    static LPersistablePatchTable patchers() { return { nullptr, recordingPatch(1) }; }

    std::vector<int> patches;

    void persist(LPersistableObjectArchiver&) override { }
    void initUsingLoader(LPersistableObjectLoader& loader) override { patches = appliedPatches(loader); }
};

// Persists fine but is never registered for loading.
class PtUnregistered : public platform::Object, public LPersistableObject {
    QV_PERSISTABLE_CLASS(PtUnregistered)
public:
    static std::string classNameToPersist() { return "PtUnregistered"; }
    static LPersistablePatchTable patchers() { return {}; }

    Ref<PtPet> pet;

    // The pet is required here, so persisting one of these without a pet raises an assertion part
    // of the way through the object.
    void persist(LPersistableObjectArchiver& archiver) override { archiver.setObject_forKey(pet, "pet"); }
    void initUsingLoader(LPersistableObjectLoader&) override { }
};

// Writes one key twice: the later value wins, in the first one's place.
class PtRewriter : public platform::Object, public LPersistableObject {
    QV_PERSISTABLE_CLASS(PtRewriter)
public:
    static std::string classNameToPersist() { return "PtRewriter"; }
    static uint32_t versionToPersist() { return 4; }
    // The class is used for writing alone and is not registered by the fixture, so its version 4
    // needs no patches.
    static LPersistablePatchTable patchers() { return {}; }

    void persist(LPersistableObjectArchiver& archiver) override
    {
        archiver.setNumber_forKey(1, "first");
        archiver.setString_forKey("b", "second");
        archiver.setNumber_forKey(3, "first");
    }
    void initUsingLoader(LPersistableObjectLoader&) override { }
};

class PtNotPersistable : public platform::Object { };

// Takes its stalls and keepers one by one as the loader hands them over, and may keep
// its loader to read from later.
class PtMarket : public platform::Object, public LPersistableObject {
    QV_PERSISTABLE_CLASS(PtMarket)
public:
    static std::string classNameToPersist() { return "PtMarket"; }
    static LPersistablePatchTable patchers() { return {}; }

    std::vector<Ref<PtBuilding>> stalls;
    std::vector<std::pair<std::string, Ref<PtPet>>> keepers;
    std::vector<Value> others; // "stalls" items, then "keepers" entries, not of the class read
    Ref<LPersistableObjectLoader> keptLoader;

    void persist(LPersistableObjectArchiver&) override { }
    // Each read takes two callbacks, one for values of the requested class and one for the rest,
    // so a mixed list loads without an error. The arrays are read before the dictionary, which
    // fixes the order of others. An entry that does not fit is stored as a [key, value] pair, to
    // keep its key.
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        loader.forEachItemOfArrayForKey<PtBuilding>(
            "stalls", [&](Ref<PtBuilding> stall) { stalls.push_back(std::move(stall)); },
            [&](const Value& other) { others.push_back(other); });
        loader.forEachEntryOfDictionaryForKey<PtPet>(
            "keepers", [&](const std::string& key, Ref<PtPet> keeper) { keepers.emplace_back(key, std::move(keeper)); },
            [&](const std::string& key, const Value& other) {
                others.push_back(Value::array({ key, other }));
            });
        // Making a Ref from the loader shares its ownership, so the loader lives on after the load
        // that lent it.
        if (loader.numberForKey("keep").boolValue())
            keptLoader = Ref<LPersistableObjectLoader>(loader);
    }
};

// Registers the classes the records name and builds sample objects. SetUp runs before each test,
// so when tests share a process the same classes are registered again and again, which must do no
// harm. PtUnregistered and PtRewriter are left out.
class Core_Persistence : public ::testing::Test {
protected:
    void SetUp() override
    {
        LPersistableObjectLoader::registerLoadableClass<PtBuilding>();
        LPersistableObjectLoader::registerLoadableClass<PtPet>();
        LPersistableObjectLoader::registerLoadableClass<PtTown>();
        LPersistableObjectLoader::registerLoadableClass<PtPlayer>();
        LPersistableObjectLoader::registerLoadableClass<PtMarket>();
    }

    static Ref<PtBuilding> building(std::string kind, int64_t level)
    {
        Ref<PtBuilding> b = makeRef<PtBuilding>();
        b->kind = std::move(kind);
        b->level = level;
        return b;
    }
    static Ref<PtPet> pet(std::string name, Ref<PtBuilding> home = {})
    {
        Ref<PtPet> p = makeRef<PtPet>();
        p->name = std::move(name);
        p->home = std::move(home);
        return p;
    }
    // Makes new objects on each call, so two sample towns are equal in content but share nothing.
    static Ref<PtTown> sampleTown()
    {
        Ref<PtTown> town = makeRef<PtTown>();
        town->name = "Quillvale";
        town->buildings = { building("cottage", 2), building("bakery", 5) };
        // Biscuit lives in the first building of the town, so the buildings must be set before
        // this line. The archive has no notion of a shared object: the cottage is written in full
        // in both places.
        town->pets = Value::dictionary({ { "biscuit", pet("Biscuit", town->buildings[0]) }, { "pip", pet("Pip") } });
        town->mayor = pet("Mayor Whiskers");
        town->extras = json(R"({"coins": 1250, "ratio": 0.5, "tutorial": true, "ids": [1, "two", [3]]})");
        return town;
    }
};

} // namespace

TEST_F(Core_Persistence, ObjectsBecomeDictionariesWithClassAndVersionMarkers)
{
    Value tree = LPersistableObjectArchiver::persist(Value(sampleTown()));

    EXPECT_EQ(tree.get("__class__"), Value("QVTown"));
    EXPECT_EQ(tree.get("__version__"), Value(3u));
    // The kind is checked separately from the number: the marker has to be an unsigned integer.
    EXPECT_TRUE(tree.get("__version__").type() == Value::Type::UInt);
    EXPECT_EQ(tree.get("buildings"), json(R"([{"kind": "cottage", "level": 2, "__class__": "PtBuilding"},
                       {"kind": "bakery", "level": 5, "__class__": "PtBuilding"}])"));
    // The path walks from "pets" to the entry "biscuit". An object held in a plain dictionary
    // becomes a marked record just like one held in a field.
    EXPECT_EQ(tree.valueForKeyPath("pets.biscuit"),
        json(R"({"name": "Biscuit", "home": {"kind": "cottage", "level": 2, "__class__": "PtBuilding"},
                       "__class__": "PtPet"})"));
    EXPECT_FALSE(tree.valueForKeyPath("pets.pip").contains("home")) << "not required, so absent";
    EXPECT_FALSE(tree.get("mayor").contains("__version__")) << "version 0 writes no marker";
    EXPECT_EQ(tree.get("extras"), sampleTown()->extras);
}

TEST_F(Core_Persistence, JSONTextIsExactlyTheTextOfTheArchiveTree)
{
    struct Case {
        const char* name;
        Value root;
    };
    // persistJSON has to give the same text, byte for byte, as building the tree and converting
    // that. The cases pick places where the two could part: escapes in texts and keys, control
    // characters, empty containers, a root that is no object, and 18446744073709551615, the
    // largest unsigned 64-bit number, which does not fit a signed one.
    const Case cases[] = {
        { "town", Value(sampleTown()) },
        { "pet with a home", Value(pet("Biscuit", building("cottage", 2))) },
        { "name that needs escaping", Value(pet("Pip \"the\\ quick\"\n\u00e9\x01")) },
        { "objects among plain values",
            Value::array({ Value(pet("Pip")), Value::dictionary({ { "k\"ey\n", Value(building("mill", 1)) } }),
                json(R"({"a": ["x\t", 1.5, -3, 18446744073709551615, true, {}, []], "u": "\u00e9"})") }) },
        { "plain number", Value(0.25) },
        { "key written twice", Value(makeRef<PtRewriter>()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LPersistableObjectArchiver::persistJSON(c.root),
            platform::toJSON(LPersistableObjectArchiver::persist(c.root)));
    }
    // Comparing two writers cannot show a mistake they share, so this one text is spelled out. It
    // also shows that the markers come after the fields, the class before the version.
    EXPECT_EQ(LPersistableObjectArchiver::persistJSON(Value(makeRef<PtRewriter>())),
        R"({"first":3,"second":"b","__class__":"PtRewriter","__version__":4})");
}

TEST_F(Core_Persistence, TreeThroughJSONLoadsBackIntoEqualObjects)
{
    Ref<PtTown> original = sampleTown();
    Value tree = LPersistableObjectArchiver::persist(Value(original));
    // The tree goes through text and back, so the loader sees what a saved file would give and not
    // the archiver's own values.
    platform::Expected<Value> loaded = LPersistableObjectLoader::load(json(platform::toJSON(tree)));

    ASSERT_TRUE(loaded.hasValue()) << loaded.error().description();
    Ref<PtTown> town = loaded->objectAs<PtTown>();
    ASSERT_TRUE(town);
    EXPECT_EQ(town->name, "Quillvale");
    ASSERT_EQ(town->buildings.size(), 2u);
    EXPECT_EQ(town->buildings[1]->kind, "bakery");
    EXPECT_EQ(town->buildings[1]->level, 5);
    Ref<PtPet> biscuit = town->pets.get("biscuit").objectAs<PtPet>();
    ASSERT_TRUE(biscuit && biscuit->home);
    EXPECT_EQ(biscuit->home->kind, "cottage");
    EXPECT_FALSE(town->pets.get("pip").objectAs<PtPet>()->home);
    ASSERT_TRUE(town->mayor);
    EXPECT_EQ(town->mayor->name, "Mayor Whiskers");
    EXPECT_EQ(town->extras, original->extras);
    // The town was written at version 3, the current one, so no patch ran and no "patches" entry
    // was made.
    EXPECT_EQ(town->patches, std::vector<int> {}) << "written at the current version";

    // Saving the loaded town again must give the same tree, which catches a changed or lost field
    // that the checks above do not name.
    EXPECT_EQ(LPersistableObjectArchiver::persist(Value(town)), tree);
}

TEST_F(Core_Persistence, OlderVersionsRunTheirPatchEntriesInRisingOrder)
{
    struct Case {
        const char* tree;
        std::vector<int> patches;
    };
    // No marker means version 0. Version 2 with [9] stored runs entry 2 alone and ends with [9,
    // 2]. Version 5 is newer than the class's 3, and such a record still loads, with no patches
    // run.
    const Case cases[] = {
        { R"({"__class__": "QVTown"})", { 0, 1, 2 } },
        { R"({"__class__": "QVTown", "__version__": 0})", { 0, 1, 2 } },
        { R"({"__class__": "QVTown", "__version__": 1})", { 1, 2 } },
        { R"({"__class__": "QVTown", "__version__": 2, "patches": [9]})", { 9, 2 } },
        { R"({"__class__": "QVTown", "__version__": 3})", {} },
        { R"({"__class__": "QVTown", "__version__": 5})", {} },
        // Markers written by hand anywhere in the record count the same.
        { R"({"__version__": 2, "x": 0, "__class__": "QVTown"})", { 2 } },
        { R"({"__version__": 1, "__class__": "QVTown", "a": 0, "b": 0})", { 1, 2 } },
        { R"({"__class__": "PtPlayer"})", { 1 } },
        { R"({"__class__": "PtPlayer", "__version__": 1})", { 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        platform::Expected<Value> loaded = LPersistableObjectLoader::load(json(c.tree));
        ASSERT_TRUE(loaded.hasValue()) << loaded.error().description();
        // objectAs is empty for the wrong class, so trying both tells which object came back. A
        // record left as a dictionary falls through to the failure.
        if (Ref<PtTown> town = loaded->objectAs<PtTown>())
            EXPECT_EQ(town->patches, c.patches);
        else if (Ref<PtPlayer> player = loaded->objectAs<PtPlayer>())
            EXPECT_EQ(player->patches, c.patches);
        else
            ADD_FAILURE() << "not rebuilt as an object";
    }
}

TEST_F(Core_Persistence, UnregisteredClassComesBackAsDictionaryWithObjectsInside)
{
    Ref<PtUnregistered> stranger = makeRef<PtUnregistered>();
    stranger->pet = pet("Biscuit");
    // The stranger sits in an array beside a plain text, so the test also covers a root that is
    // not an object.
    Value tree = LPersistableObjectArchiver::persist(Value::array({ Value(stranger), Value("end") }));

    platform::Expected<Value> loaded = LPersistableObjectLoader::load(tree);
    ASSERT_TRUE(loaded.hasValue()) << loaded.error().description();
    const Value& first = loaded->at(0);
    ASSERT_TRUE(first.isDictionary());
    // The class marker stays in the dictionary, so the record can still be recognised, while the
    // pet inside it is rebuilt as usual.
    EXPECT_EQ(first.get("__class__"), Value("PtUnregistered"));
    Ref<PtPet> inner = first.get("pet").objectAs<PtPet>();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->name, "Biscuit");
    EXPECT_EQ(loaded->at(1), Value("end"));
}

TEST_F(Core_Persistence, OptionalFieldLeftOutReadsAsNone)
{
    Value tree = LPersistableObjectArchiver::persist(Value(pet("Pip")));
    ASSERT_FALSE(tree.contains("home"));

    // A loader made straight from a dictionary reads its entries without building an object for
    // the record, so the reads can be tested one at a time.
    Ref<LPersistableObjectLoader> loader = LPersistableObjectLoader::initWithDictionary(tree);
    EXPECT_TRUE(loader->objectForKey("home").isNull());
    EXPECT_FALSE(loader->objectForKey<PtBuilding>("home"));
    // Reading an absent key is not damage: the outcome remains a success.
    EXPECT_TRUE(loader->outcome());
    // Loading a missing value succeeds with a null value instead of giving an error.
    EXPECT_TRUE(LPersistableObjectLoader::load(Value())->isNull());
}

TEST_F(Core_Persistence, ValuesOutsideTheFormatAreProgrammingErrorsWhenWriting)
{
    struct Case {
        const char* name;
        Value value;
        const char* message;
    };
    // A missing value is reported as "(null)", whereas a null that came from JSON is a value of
    // its own and is reported as NSNull. Both are refused.
    const Case cases[] = {
        { "missing value", Value(), "Unsupported value type: (null)" },
        { "date", Value(platform::Date { 1e9 }), "Unsupported value type: NSDate" },
        { "data", Value::data({ 1, 2 }), "Unsupported value type: NSData" },
        { "null inside", json("[1, null]"), "Unsupported value type: NSNull" },
        { "plain object", Value(makeRef<PtNotPersistable>()), "Unsupported value type: NSObject" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<LPersistableObjectArchiver> archiver = makeRef<LPersistableObjectArchiver>();
        // The failure line is reached only if nothing was thrown, so a value that is accepted
        // fails the test.
        try {
            archiver->setObject_forKey(c.value, "field");
            ADD_FAILURE() << "no assertion";
        } catch (const platform::AssertionFailedException& e) {
            EXPECT_EQ(e.failure().message, c.message);
        }
        try {
            LPersistableObjectArchiver::persistJSON(c.value);
            ADD_FAILURE() << "no assertion writing text";
        } catch (const platform::AssertionFailedException& e) {
            EXPECT_EQ(e.failure().message, c.message);
        }
    }
    // A missing object in a list of objects is refused, written as text or as a tree.
    Ref<PtTown> missing = sampleTown();
    // An empty reference in a list is reported as NSNull, not as "(null)" like a missing value at
    // the root.
    missing->buildings.push_back(nullptr);
    EXPECT_THROW(LPersistableObjectArchiver::persist(Value(missing)), platform::AssertionFailedException);
    try {
        LPersistableObjectArchiver::persistJSON(Value(missing));
        ADD_FAILURE() << "no assertion writing text";
    } catch (const platform::AssertionFailedException& e) {
        EXPECT_EQ(e.failure().message, "Unsupported value type: NSNull");
    }
    // An archiver left in the middle of an object by a failure writes the next one whole.
    Value inside = Value::array({ Value(pet("Pip")), Value(makeRef<PtUnregistered>()) }); // its pet is missing
    // Pip is already written when the second object fails on its missing pet, so the writer stops
    // with half an array done. The exact text expected next proves that nothing of it is left
    // over.
    EXPECT_THROW(LPersistableObjectArchiver::persistJSON(inside), platform::AssertionFailedException);
    EXPECT_EQ(LPersistableObjectArchiver::persistJSON(Value(pet("Pip"))), R"({"name":"Pip","__class__":"PtPet"})");
}

TEST_F(Core_Persistence, DamagedTreesAreRefusedWithAnError)
{
    using Code = LPersistableObjectError;
    struct Case {
        const char* name;
        Value tree;
        Code code;
        const char* message;
    };
    // WrongKind means that an entry is not what the reading asked for, and its message names the
    // key. UnsupportedValueType means a value that has no place in a tree at all. A null in place
    // of the array is therefore WrongKind, while a null inside the array is unsupported. A record
    // with a class marker counts as an object, so it is refused where a plain dictionary is
    // wanted.
    const Case cases[] = {
        { "null in an array", json(R"({"__class__": "QVTown", "buildings": [null]})"), Code::UnsupportedValueType,
            "Unsupported value type: NSNull" },
        { "null where an array belongs", json(R"({"__class__": "QVTown", "buildings": null})"), Code::WrongKind,
            "Entry \"buildings\" is NSNull, not an array" },
        { "text where an array belongs", json(R"({"__class__": "QVTown", "buildings": "cottage"})"), Code::WrongKind,
            "Entry \"buildings\" is NSString, not an array" },
        { "text where an object belongs", json(R"({"__class__": "QVTown", "mayor": "Whiskers"})"), Code::WrongKind,
            "Entry \"mayor\" is NSString, not a persisted object" },
        { "object of another class", json(R"({"__class__": "QVTown", "mayor": {"__class__": "PtBuilding"}})"),
            Code::WrongKind, "Entry \"mayor\" is PtBuilding, not PtPet" },
        { "object where a dictionary belongs", json(R"({"__class__": "QVTown", "pets": {"__class__": "PtPet"}})"),
            Code::WrongKind, "Entry \"pets\" is PtPet, not a dictionary" },
        { "null deep in plain values", json(R"({"__class__": "QVTown", "extras": {"a": [1, {"b": null}]}})"),
            Code::UnsupportedValueType, "Unsupported value type: NSNull" },
        { "date in the tree", Value::array({ Value(platform::Date { 5 }) }), Code::UnsupportedValueType,
            "Unsupported value type: NSDate" },
        { "text where items are read one by one", json(R"({"__class__": "PtMarket", "stalls": "cottage"})"),
            Code::WrongKind, "Entry \"stalls\" is NSString, not an array" },
        { "null among items read one by one",
            json(R"({"__class__": "PtMarket", "stalls": [{"__class__": "PtBuilding"}, null]})"),
            Code::UnsupportedValueType, "Unsupported value type: NSNull" },
        { "number where entries are read one by one", json(R"({"__class__": "PtMarket", "keepers": 3})"),
            Code::WrongKind, "Entry \"keepers\" is NSNumber, not a dictionary" },
        { "object where entries are read one by one",
            json(R"({"__class__": "PtMarket", "keepers": {"__class__": "PtPet"}})"), Code::WrongKind,
            "Entry \"keepers\" is PtPet, not a dictionary" },
        { "null among entries read one by one", json(R"({"__class__": "PtMarket", "keepers": {"a": {"b": null}}})"),
            Code::UnsupportedValueType, "Unsupported value type: NSNull" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Expected<Value> loaded = LPersistableObjectLoader::load(c.tree);
        // One bad value anywhere refuses the whole tree: the caller gets an error and no partly
        // built object.
        ASSERT_FALSE(loaded.hasValue());
        EXPECT_EQ(loaded.error().domain, LPersistableObjectErrorDomain);
        EXPECT_EQ(loaded.error().code, int64_t(c.code));
        EXPECT_EQ(loaded.error().localizedDescription(), c.message);
    }
    // The key named is the innermost one being read when the damage was met.
    platform::Expected<Value> deep = LPersistableObjectLoader::load(
        json(R"({"__class__": "QVTown", "mayor": {"__class__": "PtPet", "home": [null]}})"));
    // The null lies under "mayor" and then "home", so the key reported is "home" and not "mayor".
    ASSERT_FALSE(deep.hasValue());
    EXPECT_EQ(deep.error().userInfo["LPersistableObjectKey"].stringValue(), "home");
    // The next load starts clean, down to objects as deep as the damage was.
    platform::Expected<Value> clean = LPersistableObjectLoader::load(json(
        R"({"__class__": "QVTown", "mayor": {"__class__": "PtPet", "home": {"__class__": "PtBuilding", "level": 2}}})"));
    ASSERT_TRUE(clean.hasValue()) << clean.error().localizedDescription();
    Ref<PtTown> town = clean->objectAs<PtTown>();
    ASSERT_TRUE(town && town->mayor && town->mayor->home);
    EXPECT_EQ(town->mayor->home->level, 2);
}

TEST_F(Core_Persistence, PlainNumberAndTextEntriesComeBackAsStoredWhateverTheirKind)
{
    // One drifted field is the reading's business, not a reason to refuse the whole tree.
    struct Case {
        const char* name;
        const char* tree;
        const char* key;
        Value stored;
    };
    // Neither numberForKey nor stringForKey converts or refuses an entry of another kind; the
    // caller receives the stored value, so "7" stays a text.
    const Case cases[] = {
        { "dictionary where a number belongs", R"({"level": {"n": 1}, "kind": "inn"})", "level",
            Value::dictionary({ { "n", 1 } }) },
        { "text where a number belongs", R"({"level": "7", "kind": "inn"})", "level", Value("7") },
        { "number where a text belongs", R"({"level": 2, "kind": 12})", "kind", Value(12) },
        { "array where a text belongs", R"({"level": 2, "kind": [1]})", "kind", Value::array({ 1 }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<LPersistableObjectLoader> loader = LPersistableObjectLoader::initWithDictionary(json(c.tree));
        Value entry = std::string_view(c.key) == "level" ? loader->numberForKey(c.key) : loader->stringForKey(c.key);
        EXPECT_EQ(entry, c.stored);
        EXPECT_TRUE(loader->outcome());

        // The same entries are read again through a real object: with the class marker added, the
        // record must still become a PtBuilding.
        Value record = json(c.tree);
        record.set("__class__", "PtBuilding");
        platform::Expected<Value> loaded = LPersistableObjectLoader::load(record);
        ASSERT_TRUE(loaded.hasValue()) << loaded.error().localizedDescription();
        EXPECT_TRUE(loaded.value().objectAs<PtBuilding>());
    }
}

TEST_F(Core_Persistence, ItemsReadOneByOneComeRebuiltInOrderAndTheOthersAreHandedBack)
{
    // Five stalls hold two buildings, and four keepers hold two pets, so the remaining three items
    // and two entries go to others. "zed" stands before "ann" so that sorting by key would show.
    Value tree = json(R"({"__class__": "PtMarket",
        "stalls": [{"__class__": "PtBuilding", "kind": "bakery"}, {"__class__": "PtPet", "name": "Pip"}, 5,
                   {"plain": [{"__class__": "PtBuilding", "kind": "mill"}]}, {"__class__": "PtBuilding", "kind": "inn"}],
        "keepers": {"zed": {"__class__": "PtPet", "name": "Zed"}, "ann": {"__class__": "PtPet", "name": "Ann"},
                    "shop": {"__class__": "PtBuilding"}, "note": "text"}})");
    platform::Expected<Value> loaded = LPersistableObjectLoader::load(tree);
    ASSERT_TRUE(loaded.hasValue()) << loaded.error().description();
    Ref<PtMarket> market = loaded->objectAs<PtMarket>();
    ASSERT_TRUE(market);
    ASSERT_EQ(market->stalls.size(), 2u);
    EXPECT_EQ(market->stalls[0]->kind, "bakery");
    EXPECT_EQ(market->stalls[1]->kind, "inn");
    ASSERT_EQ(market->keepers.size(), 2u); // in the stored order, not sorted
    EXPECT_EQ(market->keepers[0].first, "zed");
    EXPECT_EQ(market->keepers[0].second->name, "Zed");
    EXPECT_EQ(market->keepers[1].first, "ann");

    // Places 0 to 2 are the pet, the 5 and the plain dictionary from "stalls"; places 3 and 4 are
    // the "shop" and "note" pairs from "keepers".
    ASSERT_EQ(market->others.size(), 5u);
    EXPECT_EQ(ArchiveTree::platformClassName(market->others[0]), "PtPet");
    EXPECT_EQ(market->others[1], Value(5));
    // A plain dictionary comes rebuilt, the objects inside it made.
    Ref<PtBuilding> inner = market->others[2].get("plain").at(0).objectAs<PtBuilding>();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->kind, "mill");
    EXPECT_EQ(market->others[3].at(0), Value("shop"));
    EXPECT_EQ(ArchiveTree::platformClassName(market->others[3].at(1)), "PtBuilding");
    EXPECT_EQ(market->others[4], Value::array({ "note", "text" }));
}

TEST_F(Core_Persistence, ALoaderKeptByItsObjectStillReadsItsOwnRecordAfterLaterLoads)
{
    // Objects at every depth are read by loaders that later objects reuse: one an
    // object kept must not be handed its neighbours' records.
    platform::Expected<Value> first = LPersistableObjectLoader::load(json(R"({"__class__": "PtMarket",
        "stalls": [], "keepers": {}, "keep": true, "tag": "first"})"));
    ASSERT_TRUE(first.hasValue()) << first.error().description();
    Ref<PtMarket> kept = first->objectAs<PtMarket>();
    ASSERT_TRUE(kept && kept->keptLoader);
    // A loader that was reused although its object kept it would now answer "second" or "third"
    // for the first market. The third market keeps its loader too, so two kept loaders must stay
    // apart.
    platform::Expected<Value> later = LPersistableObjectLoader::load(json(R"([
        {"__class__": "PtMarket", "tag": "second", "stalls": [{"__class__": "PtBuilding", "kind": "x"}]},
        {"__class__": "PtMarket", "tag": "third", "keep": true}])"));
    ASSERT_TRUE(later.hasValue()) << later.error().description();
    EXPECT_EQ(kept->keptLoader->stringForKey("tag"), Value("first"));
    Ref<PtMarket> third = later->at(1).objectAs<PtMarket>();
    ASSERT_TRUE(third && third->keptLoader);
    EXPECT_EQ(third->keptLoader->stringForKey("tag"), Value("third"));
    EXPECT_TRUE(kept->keptLoader->outcome().hasValue());
}

TEST_F(Core_Persistence, FieldsReadInAnyOrderGiveTheRecordsOwnEntries)
{
    // Reads try the entry after the last one found before searching: every order, key
    // absent or repeated, short key or long, gives what the record holds.
    std::string many = R"({"k0": 0)";
    // Builds one record of forty entries, "k0" to "k39", each holding its own number, so a read
    // that lands on a neighbour gives a wrong value. "k40" is the first absent key.
    for (int i = 1; i < 40; ++i)
        many += ", \"k" + std::to_string(i) + "\": " + std::to_string(i);
    many += "}";
    struct Case {
        const char* name;
        std::string record;
        std::vector<std::string_view> reads;
    };
    // Absent keys are mixed in to show that a failed read does not disturb the next one. Several
    // near misses, such as "sixteen_bytes_kf", differ from a stored key in the last byte alone and
    // must not match. The last record is an array, in which no key is found.
    const Case cases[] = {
        { "written order", R"({"a": 1, "bb": 2, "ccc": 3})", { "a", "bb", "ccc" } },
        { "reverse order and again", R"({"a": 1, "bb": 2, "ccc": 3})", { "ccc", "bb", "a", "a", "ccc", "ccc" } },
        { "absent keys between", R"({"a": 1, "bb": 2})", { "a", "task", "bb", "b", "bbb", "", "a" } },
        { "prefixes and same lengths", R"({"abc": 1, "ab": 2, "abd": 3, "abcd": 4})",
            { "ab", "abc", "abd", "abcd", "abce", "a" } },
        { "keys of 15, 16 and more bytes",
            R"({"fifteen_bytes_k": 1, "sixteen_bytes_ke": 2, "iso_grid_orientation": 3, "fifteen_bytes_x": 4})",
            { "fifteen_bytes_k", "sixteen_bytes_ke", "iso_grid_orientation", "fifteen_bytes_x", "sixteen_bytes_kf",
                "iso_grid_orientatioN", "fifteen_bytes_k" } },
        { "the empty key", R"({"": 1, "a": 2})", { "a", "", "" } },
        { "a big record", many, { "k0", "k1", "k39", "k20", "k21", "k40", "k3", "k2" } },
        { "no record", "[1, 2]", { "a", "" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value record = json(c.record);
        Ref<LPersistableObjectLoader> loader = LPersistableObjectLoader::initWithDictionary(record);
        // Value::get gives the expected answer, a missing value included. objectForKey asks for
        // the key that numberForKey has just read, so each key is also read twice in a row.
        for (std::string_view key : c.reads) {
            SCOPED_TRACE(std::string(key));
            EXPECT_EQ(loader->numberForKey(key), record.get(key));
            EXPECT_EQ(loader->objectForKey(key), record.get(key));
        }
    }
}

namespace {

// Classes whose persisted names agree in length and in their first and last eight
// bytes, or are shorter than eight bytes: each record must become its own class.
template <int N> class PtNamed : public platform::Object, public LPersistableObject {
    QV_PERSISTABLE_CLASS(PtNamed)
public:
    // N picks the name, but all instances carry the whole table, which is why the test can look
    // names up through PtNamed<0>. The first two names are 21 bytes long and differ in the ninth
    // byte alone.
    static constexpr const char* kNames[] = { "PtNamed_A_mid_the_end", "PtNamed_B_mid_the_end", "PtNamed_A_end!",
        "PtNamed_B_end!", "Pt1", "Pt2", "PtSev1", "PtSev2", "PtNamed_end!" };
    static std::string classNameToPersist() { return kNames[N]; }
    static LPersistablePatchTable patchers() { return {}; }
    void persist(LPersistableObjectArchiver&) override { }
    void initUsingLoader(LPersistableObjectLoader&) override { }
};

// Registers PtNamed<0>, PtNamed<1> and so on, one for each number in the sequence.
template <int... N> void registerNamed(std::integer_sequence<int, N...>)
{
    (LPersistableObjectLoader::registerLoadableClass<PtNamed<N>>(), ...);
}

// The class to test for must be known at compile time, but the index is known only at run time. So
// the expression goes through all N and asks objectAs where N equals the index. An index outside
// the sequence gives false.
template <int... N> bool isNamed(const Value& value, int index, std::integer_sequence<int, N...>)
{
    bool result = false;
    ((N == index ? result = bool(value.objectAs<PtNamed<N>>()) : false), ...);
    return result;
}

} // namespace

TEST_F(Core_Persistence, ClassNamesAlikeInLengthAndEndsMakeTheirOwnClasses)
{
    using Names = std::make_integer_sequence<int, 9>;
    registerNamed(Names {});
    // Each name several times, in an order that changes, and a name nobody registered
    // of the same length and ends (it stays a dictionary).
    std::vector<int> order;
    // Gives 27 items: 0 to 8, then 8 to 0, then 0 to 8 again. Names change from item to item, and
    // where the rounds meet, 8 and then 0 come twice in a row, so a lookup that remembers an
    // earlier name is tested both ways.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 9; ++i)
            order.push_back(round == 1 ? 8 - i : i);
    Value items = Value::array({});
    for (int index : order)
        items.append(Value::dictionary({ { "__class__", PtNamed<0>::kNames[index] } }));
    items.append(Value::dictionary({ { "__class__", "PtNamed_C_mid_the_end" } }));
    items.append(Value::dictionary({ { "__class__", "Pt3" } }));
    platform::Expected<Value> loaded = LPersistableObjectLoader::load(items);
    ASSERT_TRUE(loaded.hasValue()) << loaded.error().description();
    // The loaded array keeps the order of the records, so item i must be of the class numbered
    // order[i].
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(PtNamed<0>::kNames[order[i]]);
        EXPECT_TRUE(isNamed(loaded->at(i), order[i], Names {}));
    }
    // The two unregistered names were added after the 27 others, so they are at places 27 and 28.
    EXPECT_TRUE(loaded->at(order.size()).isDictionary());
    EXPECT_TRUE(loaded->at(order.size() + 1).isDictionary());
}
