/*
 * Exercises the runtime class registry: looking classes up by name, creating objects, and reading
 * or writing properties through Value. A small hierarchy is described with the class macros, while
 * one more class is registered by hand and another not at all. The fixture registers what is
 * needed before each test. The tests then go from Class to Property to an object's accessors, and
 * check the names, type codes and conversions found on the way. The registry outlives a single
 * test, so names registered here stay taken.
 */
#include "platform/foundation/Class.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using platform::Class;
using platform::Date;
using platform::Property;
using platform::Value;

namespace {

// A small store-like hierarchy: a root object with a name, a group that lists item
// ids, and an item holding one value of every supported type.
class RtBase : public platform::Object {
    // Goes with the QV_DEFINE_CLASS block further down. Objects of a class that lacks this line
    // answer null from objectClass(), as RtForeign shows.
    QV_DECLARE_CLASS(RtBase)
public:
    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

private:
    std::string m_name;
};

// Has one array of text and one of object references, so element classes of both sorts can be
// checked, plus a computed number without a setter.
class RtGroup : public RtBase {
    QV_DECLARE_CLASS(RtGroup)
public:
    const std::vector<std::string>& itemIds() const { return m_itemIds; }
    void setItemIds(std::vector<std::string> ids) { m_itemIds = std::move(ids); }
    const std::vector<Ref<RtBase>>& children() const { return m_children; }
    void setChildren(std::vector<Ref<RtBase>> children) { m_children = std::move(children); }
    // Derived from the ids, so it has no field or setter of its own. The cast fixes the property's
    // type code at 'i'; size_t would give a different one.
    int32_t count() const { return int32_t(m_itemIds.size()); }

private:
    std::vector<std::string> m_itemIds;
    std::vector<Ref<RtBase>> m_children;
};

// A subclass that answers a different element class for an inherited array.
class RtSpecialGroup : public RtGroup {
    QV_DECLARE_CLASS(RtSpecialGroup)
};

// The underlying type decides the type code: int16_t makes the property an 's'. Rare is 7 so that
// writing the plain number 7 can be recognised as this enumerator.
enum class RtKind : int16_t { Plain = 0, Rare = 7 };

// The fields are public because the accessor templates below reach them through member pointers
// from outside the class.
class RtItem : public RtBase {
    QV_DECLARE_CLASS(RtItem)
public:
    bool flag = false;
    int8_t tiny = 0;
    int16_t small = 0;
    int32_t medium = 0;
    int64_t large = 0;
    uint8_t utiny = 0;
    uint16_t usmall = 0;
    uint32_t umedium = 0;
    uint64_t ularge = 0;
    float ratio = 0;
    double precise = 0;
    Date when;
    // Unlike `when`, this can hold no date at all, which reads back as a null Value.
    std::optional<Date> maybeWhen;
    RtKind kind = RtKind::Plain;
    Ref<RtGroup> group;
    // A Value can hold anything, so its C++ type tells nothing about the class; the registration
    // has to name it.
    Value info;
    bool enabled = false;
};

// Registered without the in-class declaration, as for a type whose header is not ours.
class RtForeign : public platform::Object {
public:
    int32_t level() const { return m_level; }
    void setLevel(int32_t level) { m_level = level; }

private:
    int32_t m_level = 0;
};

// Neither declared nor registered, to show what classOf() answers when it finds nothing for the
// type.
class RtUnregistered : public platform::Object { };

// The last macro argument names the builder variable that the body uses. The second is the
// superclass, which gets registered before this class.
QV_DEFINE_CLASS(RtBase, platform::Object, builder)
{
    builder.property("name", &RtBase::name, &RtBase::setName);
}

QV_DEFINE_CLASS(RtGroup, RtBase, builder)
{
    builder.property("itemIds", &RtGroup::itemIds, &RtGroup::setItemIds);
    builder.property("children", &RtGroup::children, &RtGroup::setChildren);
    // Giving no setter is what makes the property read-only.
    builder.property("count", &RtGroup::count);
}

QV_DEFINE_CLASS(RtSpecialGroup, RtGroup, builder)
{
    // The operation's name is "classNameFor" plus the key with its first letter raised, so
    // "children" is looked up as "classNameForChildren". It replaces the "RtBase" that RtGroup
    // answers from its element type.
    builder.classOperation("classNameForChildren", [] { return Value("RtItem"); });
}

// Field accessors for the item, so each property is one line.
template <auto Field> auto fieldGetter()
{
    // Returns a copy, since a plain lambda drops references. The return type is thus the field's
    // own type, which the builder needs in order to tell an int8_t from an int64_t.
    return [](const RtItem& item) { return item.*Field; };
}
template <auto Field> auto fieldSetter()
{
    // The parameter is generic because one template serves fields of every type; whatever arrives
    // must be assignable to the field.
    return [](RtItem& item, auto value) { item.*Field = std::move(value); };
}
// RT_FIELD(flag) becomes three arguments: "flag", a getter and a setter for &RtItem::flag. The
// property name and the field come from the same word, so they cannot drift apart.
#define RT_FIELD(name) #name, fieldGetter < &RtItem::name>(), fieldSetter < &RtItem::name>()

QV_DEFINE_CLASS(RtItem, RtBase, builder)
{
    builder.property(RT_FIELD(flag));
    builder.property(RT_FIELD(tiny));
    builder.property(RT_FIELD(small));
    builder.property(RT_FIELD(medium));
    builder.property(RT_FIELD(large));
    builder.property(RT_FIELD(utiny));
    builder.property(RT_FIELD(usmall));
    builder.property(RT_FIELD(umedium));
    builder.property(RT_FIELD(ularge));
    builder.property(RT_FIELD(ratio));
    builder.property(RT_FIELD(precise));
    builder.property(RT_FIELD(when));
    builder.property(RT_FIELD(maybeWhen));
    builder.property(RT_FIELD(kind));
    builder.property(RT_FIELD(group));
    // Without ofClass() nothing would say that this Value is meant to be a dictionary; the
    // attribute string expects NSDictionary.
    builder.property(RT_FIELD(info)).ofClass("NSDictionary");
    // Changes the getter's name only. The key stays "enabled" and the setter stays "setEnabled:".
    builder.property(RT_FIELD(enabled)).getterName("isEnabled");
}

// The function-local static makes the registration run once per process, however often the fixture
// calls this. A second commit would register the name twice, which is an assertion failure.
const Class* registerForeign()
{
    static const Class* cls = [] {
        platform::ClassBuilder<RtForeign> builder("RtForeign", "NSObject");
        builder.property("level", &RtForeign::level, &RtForeign::setLevel);
        return builder.commit();
    }();
    return cls;
}

// SetUp runs again before each test while the registry keeps its classes, so both calls in it have
// to cope with classes that are already there.
class Foundation_Class : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Naming the two leaves is enough: RtItem brings in RtBase, and RtSpecialGroup brings in
        // RtGroup.
        platform::registerClasses<RtItem, RtSpecialGroup>();
        registerForeign();
    }
};

} // namespace

TEST_F(Foundation_Class, RegisteredClassesAreFoundByNameWithTheirHierarchy)
{
    const Class* item = Class::named("RtItem");
    ASSERT_NE(item, nullptr);
    // Compares pointers: there is one Class object per name, so identity can stand for equality
    // throughout these tests.
    EXPECT_EQ(item, RtItem::staticClass());
    EXPECT_EQ(item->name(), "RtItem");
    // Registering a class registered its superclasses first.
    ASSERT_NE(item->superclass(), nullptr);
    EXPECT_EQ(item->superclass()->name(), "RtBase");
    EXPECT_EQ(item->superclass()->superclass(), Class::named("NSObject"));
    // The root has no superclass, which is where a walk up the chain ends.
    EXPECT_EQ(Class::named("NSObject")->superclass(), nullptr);
    // A class counts as a subclass of itself, so callers need no extra equality check.
    EXPECT_TRUE(item->isSubclassOf(*item));
    EXPECT_TRUE(item->isSubclassOf("RtBase"));
    EXPECT_TRUE(item->isSubclassOf(*Class::named("NSObject")));
    EXPECT_FALSE(item->isSubclassOf("RtGroup"));
    EXPECT_FALSE(Class::named("RtBase")->isSubclassOf(*item));
    // An unknown name gives null and is no assertion, so callers can probe for a class.
    EXPECT_EQ(Class::named("RtNoSuchClass"), nullptr);
    EXPECT_EQ(Class::named(""), nullptr);
}

TEST_F(Foundation_Class, FactoryMakesObjectsThatKnowTheirClass)
{
    // The factory returns the root type, so the concrete class has to be recovered by a cast or
    // through the object's Class.
    Ref<platform::Object> made = Class::named("RtGroup")->create();
    ASSERT_TRUE(made);
    EXPECT_TRUE(platform::dynamicRefCast<RtGroup>(made));
    EXPECT_EQ(made->objectClass(), Class::named("RtGroup"));
    EXPECT_EQ(&platform::classOf(*made), Class::named("RtGroup"));
    // The new object has one owner, `made`. The reference made by the cast above was a temporary
    // and is already gone; keeping it in a variable would make this 2.
    EXPECT_EQ(made->retainCount(), 1u);
    // rfind with position 0 is a starts-with test; the address after "0x" differs from run to run.
    EXPECT_EQ(made->description().rfind("<RtGroup 0x", 0), 0u) << made->description();
}

TEST_F(Foundation_Class, BuiltInValueClassesHaveTheirHierarchyAndMakeNothing)
{
    // Pairs each class with its direct superclass, so that NSMutableArray is checked against
    // NSArray and not just against the root.
    struct Case {
        const char* name;
        const char* superclass;
    };
    const Case cases[] = {
        { "NSString", "NSObject" },
        { "NSMutableString", "NSString" },
        { "NSNumber", "NSObject" },
        { "NSArray", "NSObject" },
        { "NSMutableArray", "NSArray" },
        { "NSDictionary", "NSObject" },
        { "NSMutableDictionary", "NSDictionary" },
        { "NSDate", "NSObject" },
        { "NSData", "NSObject" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Class* cls = Class::named(c.name);
        ASSERT_NE(cls, nullptr);
        EXPECT_TRUE(cls->isValueClass());
        EXPECT_EQ(cls->superclass()->name(), c.superclass);
        EXPECT_FALSE(cls->canCreate());
        // Asking anyway gives an empty reference and does not assert; canCreate() lets a caller
        // know beforehand.
        EXPECT_FALSE(cls->create());
    }
    EXPECT_TRUE(Class::named("NSMutableArray")->isSubclassOf("NSArray"));
    EXPECT_FALSE(Class::named("NSArray")->isSubclassOf("NSMutableArray"));
}

TEST_F(Foundation_Class, PropertiesAreFoundUpTheSuperclassChain)
{
    const Class* special = Class::named("RtSpecialGroup");
    const Property* name = special->propertyNamed("name");
    ASSERT_NE(name, nullptr);
    // The very same Property is returned: lookup walks up to RtBase, and the subclass keeps no
    // copy.
    EXPECT_EQ(name, Class::named("RtBase")->propertyNamed("name"));
    ASSERT_NE(special->propertyNamed("itemIds"), nullptr);
    EXPECT_EQ(special->propertyNamed("colour"), nullptr);
    // properties() lists only what a class adds itself, and RtSpecialGroup adds none.
    EXPECT_TRUE(special->properties().empty());

    std::vector<std::string> all;
    for (const Property* p : special->allProperties())
        all.push_back(p->name);
    // The root's properties come first, then each subclass's in the order of registration: "name"
    // from RtBase, then the three of RtGroup.
    EXPECT_EQ(all, (std::vector<std::string> { "name", "itemIds", "children", "count" }));

    // Reading and writing by name reaches the inherited accessors.
    Ref<RtSpecialGroup> group = makeRef<RtSpecialGroup>();
    EXPECT_TRUE(platform::setValueForKey(*group, "name", Value("gems")));
    EXPECT_EQ(group->name(), "gems");
    EXPECT_EQ(platform::valueForKey(*group, "name"), Value("gems"));
    // An unknown key is reported through the result, an empty optional when reading and false when
    // writing, and does not assert.
    EXPECT_FALSE(platform::valueForKey(*group, "colour").has_value());
    EXPECT_FALSE(platform::setValueForKey(*group, "colour", Value(1)));
}

TEST_F(Foundation_Class, TypedPropertiesDeclareTheirTypeCodeAndRoundTripThroughValue)
{
    Ref<RtGroup> group = makeRef<RtGroup>();
    // `stored` goes in through the setter and `expected` must come out of the getter; they differ
    // where the property's type changes the value.
    struct Case {
        const char* property;
        char typeCode;
        const char* objectClass;
        Value stored;
        Value expected;
        Value::Type expectedType;
    };
    // An int8_t given 300 keeps 300 - 256 = 44. The ratio comes back as 0.1f widened to double,
    // which is not 0.1. bool and int8_t share the code 'c', so only the type read back tells them
    // apart. 5000000000 and 4000000000 would not survive a signed 32-bit step.
    const Case cases[] = {
        { "flag", 'c', "", Value(true), Value(true), Value::Type::Bool },
        { "tiny", 'c', "", Value(300), Value(44), Value::Type::Int }, // wraps as a C cast does
        { "small", 's', "", Value(-1234), Value(-1234), Value::Type::Int },
        { "medium", 'i', "", Value("7"), Value(7), Value::Type::Int }, // text by its leading number
        { "large", 'q', "", Value(5000000000LL), Value(5000000000LL), Value::Type::Int },
        { "utiny", 'C', "", Value(255u), Value(255u), Value::Type::UInt },
        { "usmall", 'S', "", Value(65535u), Value(65535u), Value::Type::UInt },
        { "umedium", 'I', "", Value(4000000000u), Value(4000000000u), Value::Type::UInt },
        { "ularge", 'Q', "", Value(std::numeric_limits<unsigned long long>::max()),
            Value(std::numeric_limits<unsigned long long>::max()), Value::Type::UInt },
        { "ratio", 'f', "", Value(0.1), Value(double(0.1f)), Value::Type::Double },
        { "precise", 'd', "", Value(2.5), Value(2.5), Value::Type::Double },
        { "name", '@', "NSString", Value("Gold"), Value("Gold"), Value::Type::String },
        { "when", '@', "NSDate", Value(Date { 1341064800 }), Value(Date { 1341064800 }), Value::Type::Date },
        { "maybeWhen", '@', "NSDate", Value(), Value(), Value::Type::Null },
        { "kind", 's', "", Value(7), Value(7), Value::Type::Int },
        { "group", '@', "RtGroup", Value(group), Value(group), Value::Type::Object },
        { "info", '@', "NSDictionary", Value::dictionary({ { "a", 1 } }), Value::dictionary({ { "a", 1 } }),
            Value::Type::Dictionary },
    };
    const Class* cls = Class::named("RtItem");
    // One item serves all cases. Each case writes a different property, so their order does not
    // matter and the fields can still be inspected after the loop.
    Ref<RtItem> item = makeRef<RtItem>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const Property* p = cls->propertyNamed(c.property);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->typeCode, c.typeCode);
        EXPECT_EQ(p->objectClassName, c.objectClass);
        EXPECT_FALSE(p->isArray);
        EXPECT_FALSE(p->readOnly);
        // Calls the accessors directly and leaves out the lookup by key, so a failure here points
        // at the conversion.
        p->setter(*item, c.stored);
        Value read = p->getter(*item);
        // Checked apart from the value, so a number coming back signed instead of unsigned is
        // noticed even if the two compare equal.
        EXPECT_EQ(read.type(), c.expectedType);
        EXPECT_EQ(read, c.expected) << read.description();
    }
    // Reads the fields themselves; a getter and setter that were wrong in matching ways would pass
    // the loop above.
    EXPECT_EQ(item->kind, RtKind::Rare);
    EXPECT_EQ(item->group, group);
    EXPECT_EQ(item->large, 5000000000LL);
}

TEST_F(Foundation_Class, ObjectPropertyGivenAnotherClassHoldsNothing)
{
    Ref<RtItem> item = makeRef<RtItem>();
    // Filled first, so the check below proves that the write emptied the field and that it was not
    // empty all along.
    item->group = makeRef<RtGroup>();
    // RtBase is the superclass of RtGroup, not a kind of it, so the reference does not fit. The
    // write still reports success: true means that the property exists and was set, not that the
    // value was kept.
    ASSERT_TRUE(platform::setValueForKey(*item, "group", Value(makeRef<RtBase>())));
    EXPECT_FALSE(item->group);
    // A date property given something that is no date holds none.
    item->maybeWhen = Date { 5 };
    ASSERT_TRUE(platform::setValueForKey(*item, "maybeWhen", Value()));
    EXPECT_FALSE(item->maybeWhen.has_value());
}

TEST_F(Foundation_Class, ArrayPropertiesNameTheirElementClass)
{
    const Class* group = Class::named("RtGroup");
    const Property* itemIds = group->propertyNamed("itemIds");
    ASSERT_NE(itemIds, nullptr);
    EXPECT_EQ(itemIds->typeCode, '@');
    EXPECT_TRUE(itemIds->isArray);
    // The property's own class is the array; what the array holds is named separately by
    // elementClassName.
    EXPECT_EQ(itemIds->objectClassName, "NSArray");
    EXPECT_EQ(itemIds->elementClassName, "NSString");
    EXPECT_EQ(itemIds->elementClass(), Class::named("NSString"));
    EXPECT_EQ(group->propertyNamed("children")->elementClassName, "RtBase");

    // The class-level operation archive loading asks, inherited and replaceable.
    EXPECT_EQ(group->classNameForArrayKey("itemIds"), "NSString");
    // RtGroup never wrote this operation itself; it follows from the element type of the
    // registered array.
    ASSERT_NE(group->classOperation("classNameForItemIds"), nullptr);
    EXPECT_EQ(group->classNameForArrayKey("children"), "RtBase");
    const Class* special = Class::named("RtSpecialGroup");
    EXPECT_EQ(special->classNameForArrayKey("itemIds"), "NSString");
    // Only "children" is replaced in the subclass; "itemIds" above still gets the inherited
    // answer.
    EXPECT_EQ(special->classNameForArrayKey("children"), "RtItem");
    // A property that is no array has no element class, which shows as an empty string.
    EXPECT_EQ(group->classNameForArrayKey("name"), "");

    Ref<RtGroup> object = makeRef<RtGroup>();
    Ref<RtBase> child = makeRef<RtBase>();
    platform::setValueForKey(*object, "itemIds", Value::array({ Value("a"), Value("b") }));
    platform::setValueForKey(*object, "children", Value::array({ Value(child) }));
    EXPECT_EQ(object->itemIds(), (std::vector<std::string> { "a", "b" }));
    ASSERT_EQ(object->children().size(), 1u);
    // The same object comes out, not a copy, so identity survives the trip through Value.
    EXPECT_EQ(object->children()[0], child);
    EXPECT_EQ(platform::valueForKey(*object, "itemIds"), Value::array({ Value("a"), Value("b") }));
}

TEST_F(Foundation_Class, AttributeStringsDescribeEachProperty)
{
    struct Case {
        const char* className;
        const char* property;
        const char* attributes;
        const char* typeName;
        const char* getter;
        const char* setter;
    };
    // In the attributes, T is followed by the type code, with the class in quotes for objects; R
    // marks read-only, G a getter with its own name, and V the name with an underscore in front.
    // For "enabled" that gives Tc, GisEnabled, V_enabled. "count" still has a setter name although
    // it has no setter, and "ularge" becomes "setUlarge:" because only the first letter is raised.
    const Case cases[] = {
        { "RtBase", "name", "T@\"NSString\",V_name", "id", "name", "setName:" },
        { "RtGroup", "itemIds", "T@\"NSArray\",V_itemIds", "id", "itemIds", "setItemIds:" },
        { "RtGroup", "count", "Ti,R,V_count", "int32_t", "count", "setCount:" },
        { "RtItem", "large", "Tq,V_large", "int64_t", "large", "setLarge:" },
        { "RtItem", "ularge", "TQ,V_ularge", "uint64_t", "ularge", "setUlarge:" },
        { "RtItem", "info", "T@\"NSDictionary\",V_info", "id", "info", "setInfo:" },
        { "RtItem", "enabled", "Tc,GisEnabled,V_enabled", "char", "isEnabled", "setEnabled:" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const Property* p = Class::named(c.className)->propertyNamed(c.property);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->attributes(), c.attributes);
        EXPECT_EQ(p->typeName(), c.typeName);
        EXPECT_EQ(p->getterName, c.getter);
        EXPECT_EQ(p->setterName, c.setter);
    }
}

TEST_F(Foundation_Class, ReadOnlyPropertyRefusesWrites)
{
    Ref<RtGroup> group = makeRef<RtGroup>();
    group->setItemIds({ "x", "y" });
    const Property* count = Class::named("RtGroup")->propertyNamed("count");
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->readOnly);
    // The accessor itself is empty, so code that calls Property::setter directly must test it
    // first; setValueForKey() answers false instead.
    EXPECT_FALSE(count->setter);
    EXPECT_EQ(platform::valueForKey(*group, "count"), Value(2));
    EXPECT_FALSE(platform::setValueForKey(*group, "count", Value(5)));
}

TEST_F(Foundation_Class, ClassOfFallsBackToTheTypeThenToTheRoot)
{
    Ref<RtForeign> foreign = makeRef<RtForeign>();
    // Without the in-class declaration the object cannot name its class, so classOf() has to find
    // it by the C++ type. Access by key depends on that step too.
    EXPECT_EQ(foreign->objectClass(), nullptr);
    EXPECT_EQ(platform::classOf(*foreign).name(), "RtForeign");
    EXPECT_TRUE(platform::setValueForKey(*foreign, "level", Value(3)));
    EXPECT_EQ(foreign->level(), 3);

    Ref<RtUnregistered> plain = makeRef<RtUnregistered>();
    // With no class for the type either, the root is the answer, so classOf() can return a
    // reference. The root has no "level" property, hence the empty result below.
    EXPECT_EQ(platform::classOf(*plain).name(), "NSObject");
    EXPECT_FALSE(platform::valueForKey(*plain, "level").has_value());
    // "%@" takes a Class by pointer or by reference and prints its name.
    EXPECT_EQ(
        platform::stringWithFormat("%@ %@", Class::named("RtGroup"), platform::classOf(*plain)), "RtGroup NSObject");
}

TEST_F(Foundation_Class, RegistrationMistakesAreAssertions)
{
    using platform::AssertionFailedException;
    // The same name twice.
    EXPECT_THROW(Class::registerClass("RtItem", "RtBase", nullptr), AssertionFailedException);
    EXPECT_THROW(Class::registerClass("NSString", "NSObject", nullptr), AssertionFailedException);
    // A superclass nobody registered.
    EXPECT_THROW(Class::registerClass("RtOrphan", "RtMissing", nullptr), AssertionFailedException);
    // A refused registration must leave nothing behind, or later lookups would find a class
    // without a superclass.
    EXPECT_EQ(Class::named("RtOrphan"), nullptr);
    // Two properties of one name.
    Property a;
    a.name = "twice";
    // Both entries are the same Property, so the clash is within the list being registered and not
    // with an inherited name.
    EXPECT_THROW(Class::registerClass("RtTwice", "NSObject", nullptr, { a, a }), AssertionFailedException);
    EXPECT_EQ(Class::named("RtTwice"), nullptr);
    // A property used on an object of another class.
    Ref<RtBase> base = makeRef<RtBase>();
    const Property* count = Class::named("RtGroup")->propertyNamed("count");
    // The base object has no ids to count, so the getter must check the class before it uses the
    // object as an RtGroup.
    EXPECT_THROW(count->getter(*base), AssertionFailedException);
}
