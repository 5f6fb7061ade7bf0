/*
 * Checks the path from archive data, written here as JSON text, to live objects. The small classes
 * below register their fields as named properties; load() registers the classes, parses the text
 * and hands the dictionary to NSObject, which turns keys into property names, finds descriptors
 * and converts values to the declared types. Bad data is expected to show up as trace lines and
 * not as exceptions, so many cases compare both the object and the captured lines. The last cases
 * test descriptor parsing and dictionary readings directly. The definition registry and finished
 * descriptors outlive a single case, which matters when expecting trace lines.
 */
#include "base/core/KeyValueLoading.h"
#include "base/core/CoreClasses.h"
#include "base/core/LArchiveLoadable.h"
#include "base/core/LPropertyDescriptor.h"
#include "base/core/NSDictionaryAccessors.h"
#include "base/core/expression/LXExpression.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include "support/ScopedEnvironment.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

using platform::Date;
using platform::Value;
using Lines = std::vector<std::string>;

namespace {

// Text that does not parse fails the test but still yields a null Value, so the caller runs on and
// may report more.
Value json(std::string_view text)
{
    platform::Expected<Value> parsed = platform::parseJSON(text);
    EXPECT_TRUE(parsed.hasValue()) << text;
    return parsed.valueOr(Value());
}

// A store-like family: a price, a store object with a sort index, and a group
// that lists item ids and holds prices.
class KvPrice : public platform::Object {
    QV_DECLARE_CLASS(KvPrice)
public:
    std::string currency;
    int32_t amount = 0;
};

class KvStoreObject : public platform::Object {
    QV_DECLARE_CLASS(KvStoreObject)
public:
    int32_t sortIndex = 0;
};

// Inherits sortIndex, so loading a group also shows that properties registered by the base class
// are found.
class KvStoreGroup : public KvStoreObject {
    QV_DECLARE_CLASS(KvStoreGroup)
public:
    std::vector<std::string> itemIds;
    Ref<KvPrice> price;
    std::vector<Ref<KvPrice>> prices;
    // A Value field does not tell its class through its C++ type; the registration below names one
    // with ofClass.
    Value info;
    Value discount; // declared of a class nobody registered
};

// One property of each kind the loader converts.
class KvRecord : public platform::Object {
    QV_DECLARE_CLASS(KvRecord)
public:
    std::string defIdentifier;
    int64_t maxHP = 0;
    uint64_t bigCount = 0;
    float level2Cost = 0;
    double ratio = 0;
    bool enabled = false;
    bool visible = false;
    int16_t small = 0;
    uint32_t coins = 0;
    uint16_t flags = 99; // a type the loader does not handle
    std::optional<Date> startDate;
    // The starting text lets a case see that nothing was written, since this property is
    // registered without a setter.
    std::string title = "kept";
};

// Definition-like: built by a class-level loader that resolves "identifier"
// against a registry instead of making a new object.
class KvDefinition : public platform::Object {
    QV_DECLARE_CLASS(KvDefinition)
public:
    std::string identifier;
};

class KvHolder : public platform::Object {
    QV_DECLARE_CLASS(KvHolder)
public:
    Ref<KvDefinition> definition;
    std::vector<Ref<KvDefinition>> definitions;
};

// Store-item-like: keeps every entry that has no property.
class KvItem : public platform::Object, public LArchiveLoadable {
    QV_DECLARE_CLASS(KvItem)
public:
    int32_t cost = 0;
    Value itemInfo;

    // Takes the place of the default handling, which logs the key. The key arrives already
    // standardized, so "pet_name" is stored as "petName".
    void loadValue_forUndefinedKey(const Value& value, const std::string& key) override { itemInfo.set(key, value); }
};

// Expression-like: made from its text, not from a dictionary.
class KvFormula : public platform::Object, public LArchiveLoadable {
    QV_DECLARE_CLASS(KvFormula)
public:
    std::string text;

    // Accepts text only and keeps it unparsed; for any other kind it returns false and leaves the
    // text field alone.
    bool initWithArchiveInfo(const Value& info) override
    {
        if (!info.isString())
            return false;
        text = info.stringValue();
        return true;
    }
};

class KvCatalog : public platform::Object {
    QV_DECLARE_CLASS(KvCatalog)
public:
    std::vector<Ref<KvItem>> items;
    Ref<KvFormula> formula;
    Ref<LXExpression> unlockExpression;
};

// The member pointer is a template argument, so the lambda captures nothing. Its plain return type
// makes it hand back a copy and not a reference into the object.
template <typename C, auto Field> auto getter()
{
    return [](const C& object) { return object.*Field; };
}
// The value's type is deduced when the setter is called; it only has to be assignable to the
// field.
template <typename C, auto Field> auto setter()
{
    return [](C& object, auto value) { object.*Field = std::move(value); };
}
// Expands to three arguments: the key, the getter and the setter. The key is the member's own
// spelling, so renaming a member also changes which archive entries reach it.
#define KV_FIELD(C, name) #name, getter < C, &C::name>(), setter < C, &C::name>()

QV_DEFINE_CLASS(KvPrice, platform::Object, builder)
{
    builder.property(KV_FIELD(KvPrice, currency));
    builder.property(KV_FIELD(KvPrice, amount));
}

QV_DEFINE_CLASS(KvStoreObject, platform::Object, builder)
{
    builder.property(KV_FIELD(KvStoreObject, sortIndex));
}

// Naming KvStoreObject as the base is what lets "sort_index" in a group's dictionary reach the
// inherited property.
QV_DEFINE_CLASS(KvStoreGroup, KvStoreObject, builder)
{
    builder.property(KV_FIELD(KvStoreGroup, itemIds));
    builder.property(KV_FIELD(KvStoreGroup, price));
    builder.property(KV_FIELD(KvStoreGroup, prices));
    builder.property(KV_FIELD(KvStoreGroup, info)).ofClass("NSDictionary");
    // The class name is deliberately one that registerTestClasses does not register, to exercise
    // the failing lookup.
    builder.property(KV_FIELD(KvStoreGroup, discount)).ofClass("KvNoSuchClass");
}

QV_DEFINE_CLASS(KvRecord, platform::Object, builder)
{
    builder.property(KV_FIELD(KvRecord, defIdentifier));
    builder.property(KV_FIELD(KvRecord, maxHP));
    builder.property(KV_FIELD(KvRecord, bigCount));
    builder.property(KV_FIELD(KvRecord, level2Cost));
    builder.property(KV_FIELD(KvRecord, ratio));
    builder.property(KV_FIELD(KvRecord, enabled));
    // Changes the getter's name only. The archive key must still give "visible": "is_visible"
    // becomes "isVisible", for which no descriptor can be made.
    builder.property(KV_FIELD(KvRecord, visible)).getterName("isVisible");
    builder.property(KV_FIELD(KvRecord, small));
    builder.property(KV_FIELD(KvRecord, coins));
    builder.property(KV_FIELD(KvRecord, flags));
    builder.property(KV_FIELD(KvRecord, startDate));
    // With no setter given, loading "title" logs that the class does not respond to "setTitle:"
    // and keeps the old text.
    builder.property("title", getter<KvRecord, &KvRecord::title>());
}

QV_DEFINE_CLASS(KvDefinition, platform::Object, builder)
{
    builder.property(KV_FIELD(KvDefinition, identifier));
}

QV_DEFINE_CLASS(KvHolder, platform::Object, builder)
{
    builder.property(KV_FIELD(KvHolder, definition));
    builder.property(KV_FIELD(KvHolder, definitions));
}

QV_DEFINE_CLASS(KvItem, platform::Object, builder)
{
    builder.property(KV_FIELD(KvItem, cost));
}

QV_DEFINE_CLASS(KvFormula, platform::Object, builder)
{
    builder.property(KV_FIELD(KvFormula, text));
}

QV_DEFINE_CLASS(KvCatalog, platform::Object, builder)
{
    builder.property(KV_FIELD(KvCatalog, items));
    builder.property(KV_FIELD(KvCatalog, formula));
    builder.property(KV_FIELD(KvCatalog, unlockExpression));
}

// The definitions a KvDefinition reference can name.
std::map<std::string, Ref<KvDefinition>>& definitionRegistry()
{
    // Built on the first call and kept until the process ends, so definitions added by one case
    // are still there for later ones.
    static std::map<std::string, Ref<KvDefinition>> registry;
    return registry;
}

// Replaces the loading of one class, chosen by name. The lambda captures nothing and reads the
// registry at load time, so definitions may be added after this call, as the case below does.
void installDefinitionLoader()
{
    NSObject::overrideObjectWithArchiveInfo(
        "KvDefinition", [](const platform::Class& cls, const Value& info) -> std::optional<Value> {
            std::string identifier = info.get("identifier").stringValue();
            auto found = definitionRegistry().find(identifier);
            // An empty optional means there is nothing to store: a single property keeps its old
            // value and an array leaves the entry out.
            if (found == definitionRegistry().end()) {
                LTrace("Game Definition '%@:%@' is not registered", cls.name(), identifier);
                return std::nullopt;
            }
            // Wraps the registered object itself, so every holder that names this identifier
            // shares it.
            return Value(found->second);
        });
}

// Content classes are registered at start-up, before anything names them.
void registerTestClasses()
{
    // load() comes through here on each call, so this runs many times in one process.
    platform::registerClasses<KvPrice, KvStoreObject, KvStoreGroup, KvRecord, KvDefinition, KvHolder, KvItem, KvFormula,
        KvCatalog>();
}

// Registers before loading because properties refer to their classes by name. The result is a null
// Ref when the loader refuses the data, so callers check it before use.
template <typename T> Ref<T> load(std::string_view text)
{
    registerTestClasses();
    return NSObject::objectWithArchiveInfo<T>(json(text));
}

// Sets TZ for the scope, so local-time results are known.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The C library keeps its own copy of the zone rules; tzset makes it read TZ again after
        // the change.
        m_environment.set("TZ", zone);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        // Restored by hand, because the member's destructor runs only after this body, and tzset
        // would then still have read the scope's zone.
        m_environment.restore();
        ::tzset();
    }

private:
    testsupport::ScopedEnvironment m_environment;
};

} // namespace

TEST(Core_KeyValueLoading, ArchiveKeysBecomeLowerCamelCasePropertyNames)
{
    // An underscore is dropped and the next letter raised, with the rest left as it is: "max_HP"
    // gives "maxHP", and the digit in "level_2_cost" simply stays. White space is removed without
    // raising anything, so "max_hp points" ends as "maxHppoints". In " sort_ index\n" the
    // underscore still acts across the space and gives "sortIndex".
    const std::pair<const char*, const char*> cases[] = {
        { "def_identifier", "defIdentifier" },
        { "max_HP", "maxHP" },
        { "level_2_cost", "level2Cost" },
        { "item_ids", "itemIds" },
        { "sortIndex", "sortIndex" },
        { "price", "price" },
        { " sort_ index\n", "sortIndex" },
        { "max_hp points", "maxHppoints" },
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(NSString::standardizedKey(key), expected) << key;
}

// The text "7" must become the number 7, and "class" must pass without the undefined-key line
// although it is no property. The element class of a text array is reported as NSString.
TEST(Core_KeyValueLoading, StoreGroupTakesTextArrayAndTextNumberAndIgnoresClassEntry)
{
    testsupport::TraceCapture capture;
    Ref<KvStoreGroup> group
        = load<KvStoreGroup>(R"({"class":"KvStoreGroup","item_ids":["hut","well"],"sort_index":"7"})");

    ASSERT_TRUE(group);
    EXPECT_EQ(group->itemIds, (std::vector<std::string> { "hut", "well" }));
    EXPECT_EQ(NSObject::classNameForArrayKey(*KvStoreGroup::staticClass(), "itemIds"), "NSString");
    EXPECT_EQ(group->sortIndex, 7);
    EXPECT_EQ(capture.lines(), Lines {});
}

// One unknown entry does not stop the load: "sort_index" is still stored and only the other key
// leaves a line.
TEST(Core_KeyValueLoading, EntryWithoutPropertyIsLoggedAndChangesNothing)
{
    testsupport::TraceCapture capture;
    Ref<KvStoreGroup> group = load<KvStoreGroup>(R"({"colour":"red","sort_index":3})");

    ASSERT_TRUE(group);
    EXPECT_EQ(group->sortIndex, 3);
    EXPECT_EQ(capture.lines(), Lines { "Undefined key colour sent to class KvStoreGroup" });
}

// The numbers sit at the edges of their types. 5000000000 does not fit 32 bits, and
// 18446744073709551615 does not fit a signed 64-bit integer, so neither may pass through a
// narrower type on the way. Text gives its leading number: "2.5 coins" is 2.5 and "12abc" is 12.
TEST(Core_KeyValueLoading, ScalarsConvertToTheDeclaredType)
{
    testsupport::TraceCapture capture;
    Ref<KvRecord> record = load<KvRecord>(R"({
        "def_identifier": "house_cottage",
        "max_HP": 5000000000,
        "big_count": 18446744073709551615,
        "level_2_cost": "2.5 coins",
        "ratio": 0.125,
        "enabled": true,
        "small": 70000,
        "coins": "12abc",
        "flags": 7
    })");

    ASSERT_TRUE(record);
    EXPECT_EQ(record->defIdentifier, "house_cottage");
    EXPECT_EQ(record->maxHP, 5000000000LL);
    EXPECT_EQ(record->bigCount, UINT64_MAX);
    EXPECT_FLOAT_EQ(record->level2Cost, 2.5f);
    EXPECT_DOUBLE_EQ(record->ratio, 0.125);
    EXPECT_TRUE(record->enabled);
    // 70000 - 65536 = 4464 is what remains in 16 bits.
    EXPECT_EQ(record->small, int16_t(70000)); // wraps to the property's width
    EXPECT_EQ(record->coins, 12u);
    EXPECT_EQ(record->flags, 99) << "an unsigned short is not loaded";
    // S is the type code of an unsigned short; the field keeps its initial 99.
    EXPECT_EQ(capture.lines(), Lines { "Unrecognized data type: S" });
}

// A text is either read completely or leaves the date unset. A missing seconds part, trailing
// words, hour 24 and February 30 are refused and not rolled over, while February 29 counts in the
// leap year 2012.
TEST(Core_KeyValueLoading, DatesReadBothPatternsInLocalTime)
{
    struct Case {
        const char* zone;
        const char* text;
        std::optional<double> seconds;
    };
    // In a POSIX zone text a plus sign means west of UTC, so QVT+5 is five hours behind: 14:00
    // there is 19:00 UTC, and 1341064800 + 18000 = 1341082800. A date alone means local midnight,
    // 50400 seconds before 14:00. Such zone texts carry their own rule and need no zone database.
    const Case cases[] = {
        { "UTC0", "06/30/2012 14:00:00", 1341064800 },
        { "UTC0", "06/30/2012", 1341014400 },
        { "QVT+5", "06/30/2012 14:00:00", 1341082800 },
        { "QVT+5", "06/30/2012", 1341032400 },
        { "UTC0", "02/29/2012", 1330473600 },
        { "UTC0", "2012-06-30", std::nullopt },
        { "UTC0", "06/30/2012 14:00", std::nullopt },
        { "UTC0", "02/30/2012", std::nullopt },
        { "UTC0", "06/30/2012 24:00:00", std::nullopt },
        { "UTC0", "06/30/2012 tomorrow", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        // Must be set before the load, which is where text turns into seconds. It is undone at the
        // end of each round.
        ScopedTimeZone zone(c.zone);
        // The text is pasted into the JSON as it stands, so a case must not contain quotes or
        // backslashes.
        Ref<KvRecord> record = load<KvRecord>(std::string(R"({"start_date":")") + c.text + "\"}");
        ASSERT_TRUE(record);
        // Stops the case on a mismatch, so that the date read below is known to hold a value.
        ASSERT_EQ(record->startDate.has_value(), c.seconds.has_value());
        if (c.seconds) {
            EXPECT_EQ(record->startDate->secondsSince1970, *c.seconds);
        }
    }
}

// Conversion goes on inside nested objects: the amount "3" in an array entry becomes 3. The
// unknown "tax" is logged against KvPrice, the class being filled, and the entry holding it is
// still kept. The "info" dictionary has no registered fields to fill and arrives whole.
TEST(Core_KeyValueLoading, ObjectsAndArraysOfObjectsLoadThroughTheirDeclaredClasses)
{
    testsupport::TraceCapture capture;
    Ref<KvStoreGroup> group = load<KvStoreGroup>(R"({
        "price": {"currency": "coins", "amount": 250},
        "prices": [{"currency": "gems", "amount": "3"}, {"currency": "coins", "amount": 10, "tax": 1}],
        "info": {"tags": ["new"], "weight": 2}
    })");

    ASSERT_TRUE(group);
    ASSERT_TRUE(group->price);
    EXPECT_EQ(group->price->currency, "coins");
    EXPECT_EQ(group->price->amount, 250);
    ASSERT_EQ(group->prices.size(), 2u);
    EXPECT_EQ(group->prices[0]->currency, "gems");
    EXPECT_EQ(group->prices[0]->amount, 3);
    EXPECT_EQ(group->prices[1]->amount, 10);
    EXPECT_EQ(group->info, json(R"({"tags": ["new"], "weight": 2})"));
    EXPECT_EQ(capture.lines(), Lines { "Undefined key tax sent to class KvPrice" });
}

TEST(Core_KeyValueLoading, PropertyProblemsAreLoggedWithTheirOwnLines)
{
    testsupport::TraceCapture capture;
    // The two spellings of "is_visible" are different JSON keys but standardize to the same name,
    // so the failing lookup happens twice.
    Ref<KvRecord> record = load<KvRecord>(R"({"title":"new","is_visible":true,"is_visible ":true})");
    Ref<KvStoreGroup> group = load<KvStoreGroup>(R"({"discount":{"percent":10}})");
    // Descriptors are made once per process; make this one afresh to see its line.
    Ref<LPropertyDescriptor> discount
        = LPropertyDescriptor::initKey_classObject("discount", *KvStoreGroup::staticClass());

    ASSERT_TRUE(record && group && discount);
    EXPECT_EQ(record->title, "kept");
    EXPECT_FALSE(record->visible);
    EXPECT_TRUE(group->discount.isNull()) << "a property of a missing class receives none";
    EXPECT_FALSE(discount->propClass());
    // A descriptor that cannot be made is not cached, so it is reported each time.
    Lines lines = capture.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "*** Unable to find class for name KvNoSuchClass");
    // How often the class line appears depends on whether an earlier case already made the
    // descriptor, so its copies are taken out before comparing. The value passed is a reference to
    // the last element; it equals itself and is therefore not moved while the others shift.
    lines.erase(std::remove(lines.begin(), lines.end(), lines.back()), lines.end());
    EXPECT_EQ(lines,
        (Lines {
            "KvRecord does not respond to \"setTitle:\"",
            "*** Unable to create property descriptor for KvRecord : isVisible",
            "*** Unable to create property descriptor for KvRecord : isVisible",
        }));
}

// At the top level a wrong shape gives a null Ref. Further down only the affected property is
// skipped. Of the four "prices" entries, 1 and "x" are each logged and dropped, null is dropped
// without a line, and the one dictionary remains. A single text is not wrapped into an array for
// "item_ids".
TEST(Core_KeyValueLoading, OutsideDataOfTheWrongShapeIsRefusedWithoutHarm)
{
    registerTestClasses();
    testsupport::TraceCapture capture;
    EXPECT_FALSE(NSObject::objectWithArchiveInfo(*KvStoreGroup::staticClass(), Value("hut")));
    EXPECT_FALSE(NSObject::objectWithArchiveInfo(*KvStoreGroup::staticClass(), json("[1,2]")));
    Ref<KvStoreGroup> group = load<KvStoreGroup>(R"({
        "price": "cheap",
        "item_ids": "hut",
        "prices": [1, {"currency": "gems"}, null, "x"],
        "info": null
    })");

    ASSERT_TRUE(group);
    EXPECT_FALSE(group->price);
    EXPECT_TRUE(group->itemIds.empty());
    ASSERT_EQ(group->prices.size(), 1u);
    EXPECT_EQ(group->prices[0]->currency, "gems");
    EXPECT_EQ(capture.lines(),
        (Lines {
            "*** Archive info for KvStoreGroup is string, not a dictionary",
            "*** Archive info for KvStoreGroup is array, not a dictionary",
            "*** Archive info for KvPrice is string, not a dictionary",
            "*** Expected an array for itemIds of class KvStoreGroup, not string",
            "*** Archive info for KvPrice is int, not a dictionary",
            "*** Archive info for KvPrice is string, not a dictionary",
        }));
}

TEST(Core_KeyValueLoading, ClassLevelLoaderResolvesReferencesAndUnknownOnesStoreNothing)
{
    // Has to be in place before the load; otherwise the dictionaries would not be resolved against
    // the registry.
    installDefinitionLoader();
    Ref<KvDefinition> cottage = makeRef<KvDefinition>();
    cottage->identifier = "house_cottage";
    definitionRegistry()["house_cottage"] = cottage;

    testsupport::TraceCapture capture;
    Ref<KvHolder> holder = load<KvHolder>(R"({
        "definition": {"identifier": "house_cottage"},
        "definitions": [{"identifier": "house_missing"}, {"identifier": "house_cottage"}]
    })");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->definition, cottage);
    // Two entries go in and one comes out: the unresolved first one is left out and leaves no null
    // behind.
    ASSERT_EQ(holder->definitions.size(), 1u);
    EXPECT_EQ(holder->definitions[0], cottage);

    // Loads one property of an existing object, to show that a failed lookup does not clear a
    // reference that was already set.
    NSObject::loadValue_forKey(*holder, json(R"({"identifier":"house_missing"})"), "definition");
    EXPECT_EQ(holder->definition, cottage) << "an unknown reference leaves the property as it was";
    EXPECT_EQ(capture.lines(),
        (Lines { "Game Definition 'KvDefinition:house_missing' is not registered",
            "Game Definition 'KvDefinition:house_missing' is not registered" }));
}

TEST(Core_KeyValueLoading, ObjectsMayKeepUndefinedKeysOrLoadFromText)
{
    // The catalog holds an LXExpression, which is not among the classes registerTestClasses names.
    registerCoreClasses();
    testsupport::TraceCapture capture;
    Ref<KvCatalog> catalog = load<KvCatalog>(R"({
        "items": [{"cost": 5, "pet_name": "Biscuit", "rarity": 2}],
        "formula": "player_level * 10",
        "unlock_expression": "have_lock && player_level > 3"
    })");

    ASSERT_TRUE(catalog);
    ASSERT_EQ(catalog->items.size(), 1u);
    EXPECT_EQ(catalog->items[0]->cost, 5);
    // Only "cost" has a property; the two other entries end up in itemInfo under standardized
    // keys. Because KvItem handles them itself, no line is expected.
    EXPECT_EQ(catalog->items[0]->itemInfo, json(R"({"petName": "Biscuit", "rarity": 2})"));
    ASSERT_TRUE(catalog->formula);
    // The declared class decides how text is taken: here initWithArchiveInfo receives the string
    // where a plain object would demand a dictionary.
    EXPECT_EQ(catalog->formula->text, "player_level * 10");
    ASSERT_TRUE(catalog->unlockExpression);
    EXPECT_EQ(catalog->unlockExpression->expressionString(), "have_lock && player_level > 3");
    EXPECT_EQ(capture.lines(), Lines {});
}

TEST(Core_KeyValueLoading, DescriptorReadsTheAttributeString)
{
    struct Case {
        const char* attributes;
        char type;
        const char* typeName;
        const char* className;
        const char* getter;
        const char* setter;
        bool readOnly;
    };
    // Entries are split at commas and told apart by their first letter. A quoted name after T@
    // gives the class, and a bare T@ leaves it empty. A structure's name is what stands between
    // the brace and the first equals sign, here CGRect. Without G or S the accessor names stay
    // empty, since parsing alone does not work out defaults.
    const Case cases[] = {
        { "T@\"NSString\",&,N,V_name", '@', "id", "NSString", "", "", false },
        { "Ti,R,GisCount,V_count", 'i', "int32_t", "", "isCount", "", true },
        { "Tc,N,GisEnabled,SsetIsEnabled:,V_enabled", 'c', "char", "", "isEnabled", "setIsEnabled:", false },
        { "T{CGRect={CGPoint=ff}{CGSize=ff}},V_frame", '{', "CGRect", "", "", "", false },
        { "TQ,R", 'Q', "uint64_t", "", "", "", true },
        { "T@,C,V_any", '@', "id", "", "", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Ref<LPropertyDescriptor> descriptor = makeRef<LPropertyDescriptor>();
        descriptor->parsePropertyAttributes(c.attributes);
        EXPECT_EQ(descriptor->dataType(), c.type);
        EXPECT_EQ(descriptor->typeName(), c.typeName);
        EXPECT_EQ(descriptor->propClassName(), c.className);
        EXPECT_EQ(descriptor->getterName(), c.getter);
        EXPECT_EQ(descriptor->setterName(), c.setter);
        EXPECT_EQ(descriptor->isReadOnly(), c.readOnly);
    }

    registerTestClasses();
    // A descriptor made from a registered class does fill in the default setter name, and for an
    // array the class is that of its elements.
    LPropertyDescriptor* prices = NSObject::propertyDescriptorForKey(*KvStoreGroup::staticClass(), "prices");
    ASSERT_TRUE(prices);
    EXPECT_TRUE(prices->isArray());
    EXPECT_EQ(prices->propClassName(), "KvPrice");
    EXPECT_EQ(prices->setterName(), "setPrices:");
    // The same pointer comes back the second time, which shows that a finished descriptor is
    // reused.
    EXPECT_EQ(prices, NSObject::propertyDescriptorForKey(*KvStoreGroup::staticClass(), "prices"));
}

// A path is followed one dictionary at a time. In flat, "a" is the number 5, so "a.b" cannot go
// further and gives null; a missing middle step such as "a.x.d" ends the same way. The typed
// readings convert text, so "2.5" becomes 2.5 and "1" becomes true, and turn a missing value into
// false or zero.
TEST(Core_KeyValueLoading, DictionaryReadingsByKeyAndKeyPath)
{
    const Value nested = json(R"({"a": {"b": 3, "c": {"d": "2.5"}}, "flag": "1"})");
    const Value flat = json(R"({"a": 5})");

    EXPECT_EQ(NSDictionary::objectForKeyPath(nested, "a.b"), Value(3));
    EXPECT_TRUE(NSDictionary::objectForKeyPath(flat, "a.b").isNull());
    EXPECT_EQ(NSDictionary::objectForKeyPath(flat, "a"), Value(5));
    EXPECT_TRUE(NSDictionary::objectForKeyPath(nested, "a.x.d").isNull());
    EXPECT_TRUE(NSDictionary::objectForKeyPath(nested, "a.c").isDictionary());
    EXPECT_FLOAT_EQ(NSDictionary::floatForKeyPath(nested, "a.c.d"), 2.5f);
    EXPECT_EQ(NSDictionary::intForKeyPath(nested, "a.b"), 3);
    EXPECT_TRUE(NSDictionary::boolForKey(nested, "flag"));

    EXPECT_FALSE(NSDictionary::boolForKey(flat, "missing"));
    EXPECT_EQ(NSDictionary::intForKey(flat, "missing"), 0);
    EXPECT_EQ(NSDictionary::floatForKey(flat, "missing"), 0.0f);
    EXPECT_FALSE(NSDictionary::boolForKeyPath(flat, "a.b"));
}
