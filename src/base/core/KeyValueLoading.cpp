/*
 * Builds objects from archive values and fills their properties by name. A class's registered
 * loader comes first, then value classes take the value as it is, and any other class gets a new
 * object that is filled from the info. The default filling walks a dictionary, standardizes each
 * key and lets a property descriptor set the value. Loaders, descriptors and standardized keys
 * live in process-wide tables without locks, so all of this belongs on the main thread.
 */
#include "base/core/KeyValueLoading.h"

#include "base/core/LArchiveLoadable.h"
#include "base/core/LPropertyDescriptor.h"
#include "base/core/LTrace.h"
#include "platform/foundation/MainThread.h"

#include <cctype>
#include <ctime>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

// Together with std::equal_to<> this lets find() take a string_view without building a std::string
// for each lookup.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
};
template <typename V> using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

// Class-level loaders by class name, and per class the one that applies (its
// own or its nearest superclass's), found on first use.
class ArchiveLoaders {
public:
    static ArchiveLoaders& shared()
    {
        // Never deleted, so the table can still be used while other statics are destroyed at exit.
        static ArchiveLoaders* loaders = new ArchiveLoaders;
        return *loaders;
    }

    void set(std::string className, NSObject::ArchiveInfoLoader loader)
    {
        m_byName.insert_or_assign(std::move(className), std::move(loader));
        // A new loader may be nearer to some class than the one cached for it, or apply where none
        // was found before, so the cached choices are looked up afresh.
        m_byClass.clear();
    }

    const NSObject::ArchiveInfoLoader* forClass(const platform::Class& cls)
    {
        auto cached = m_byClass.find(&cls);
        if (cached != m_byClass.end())
            return cached->second;
        const NSObject::ArchiveInfoLoader* found = nullptr;
        // Climbs from the class itself, so the nearest registered name wins over one further up.
        for (const platform::Class* c = &cls; c && !found; c = c->superclass()) {
            auto named = m_byName.find(c->name());
            if (named != m_byName.end())
                found = &named->second;
        }
        // A null result is cached too, which spares classes without a loader the climb next time.
        // The pointers lead into m_byName, whose map nodes stay in place as others are added.
        m_byClass.emplace(&cls, found);
        return found;
    }

private:
    ArchiveLoaders()
    {
        // Adapts a function that needs only the info to the loader signature. Such a loader always
        // returns a value, so an unreadable date ends up as a null value and not as a failed load.
        auto plain = [](platform::Value (*load)(const platform::Value&)) {
            return [load](const platform::Class&, const platform::Value& info) -> std::optional<platform::Value> {
                return load(info);
            };
        };
        set("NSString", plain(NSString::objectWithArchiveInfo));
        set("NSDictionary", plain(NSDictionary::objectWithArchiveInfo));
        set("NSDate", plain(NSDate::objectWithArchiveInfo));
    }

    std::map<std::string, NSObject::ArchiveInfoLoader, std::less<>> m_byName;
    std::unordered_map<const platform::Class*, const NSObject::ArchiveInfoLoader*> m_byClass;
};

// Descriptors per class and property name; never emptied.
class DescriptorTable {
public:
    static DescriptorTable& shared()
    {
        static DescriptorTable* table = new DescriptorTable;
        return *table;
    }

    LPropertyDescriptor* cached(const platform::Class& cls, std::string_view key)
    {
        auto perClass = m_byClass.find(&cls);
        if (perClass == m_byClass.end())
            return nullptr;
        auto found = perClass->second.find(key);
        return found == perClass->second.end() ? nullptr : found->second.get();
    }

    // Call only after cached() has missed: emplace keeps an entry that already exists, and the
    // pointer returned here would then belong to a discarded descriptor. The table owns what it
    // stores, so the pointers stay valid; a failed attempt is not remembered and is tried again
    // next time.
    LPropertyDescriptor* make(const platform::Class& cls, std::string_view key)
    {
        Ref<LPropertyDescriptor> descriptor = LPropertyDescriptor::initKey_classObject(key, cls);
        if (!descriptor)
            return nullptr;
        LPropertyDescriptor* raw = descriptor.get();
        m_byClass[&cls].emplace(std::string(key), std::move(descriptor));
        return raw;
    }

private:
    DescriptorTable() { m_byClass.reserve(128); }

    std::unordered_map<const platform::Class*, StringMap<Ref<LPropertyDescriptor>>> m_byClass;
};

// Whether objects of the class answer an operation of that name: every object
// answers "class", and each property its getter.
bool answersOperation(const platform::Class& cls, std::string_view name)
{
    if (name == "class")
        return true;
    // The usual case, a getter named like its property, is settled by one lookup. The scan below
    // finds renamed getters: a property "enabled" read through "isEnabled" answers to "isEnabled"
    // but not to "enabled".
    if (const platform::Property* property = cls.propertyNamed(name); property && property->getterName == name)
        return true;
    for (const platform::Property* property : cls.allProperties()) {
        if (property->getterName == name)
            return true;
    }
    return false;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Joins words split at underscores in camel case and drops blanks: "max_level" becomes "maxLevel".
// The first word keeps its case, and an empty first word still counts, so "_id" becomes "Id".
std::string makeStandardizedKey(std::string_view key)
{
    std::string result;
    result.reserve(key.size());
    bool firstWord = true;
    size_t start = 0;
    // Start may equal the size, which gives an empty last word for an empty key or a trailing
    // underscore; the next step then goes past the end and stops the loop.
    while (start <= key.size()) {
        size_t end = key.find('_', start);
        if (end == std::string_view::npos)
            end = key.size();
        bool wordStart = true;
        for (char c : key.substr(start, end - start)) {
            if (isBlank(c))
                continue;
            if (wordStart && !firstWord)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            result += c;
            wordStart = false;
        }
        firstWord = false;
        start = end + 1;
    }
    return result;
}

// Reads up to `maxCount` digits; false when there are fewer than `minCount`.
bool readNumber(std::string_view& text, size_t minCount, size_t maxCount, int& number)
{
    size_t length = 0;
    number = 0;
    while (length < text.size() && length < maxCount && text[length] >= '0' && text[length] <= '9')
        number = number * 10 + (text[length++] - '0');
    // The digits read are consumed even on failure. With a maximum of two, "123/" leaves "3/", and
    // the separator check that follows fails.
    text.remove_prefix(length);
    return length >= minCount;
}

bool readSeparator(std::string_view& text, char separator)
{
    if (text.empty() || text.front() != separator)
        return false;
    text.remove_prefix(1);
    return true;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; parseArchiveDate tests that before it calls
// this.
int daysInMonth(int year, int month)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// "MM/dd/yyyy" optionally followed by " HH:mm:ss", the whole text, in local time.
std::optional<platform::Date> parseArchiveDate(std::string_view text, bool withTime)
{
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    // Leading zeros are optional, so "3/7/2012" reads as month 3, day 7.
    if (!readNumber(text, 1, 2, month) || !readSeparator(text, '/') || !readNumber(text, 1, 2, day)
        || !readSeparator(text, '/') || !readNumber(text, 1, 4, year))
        return std::nullopt;
    if (withTime
        && (!readSeparator(text, ' ') || !readNumber(text, 1, 2, hour) || !readSeparator(text, ':')
            || !readNumber(text, 1, 2, minute) || !readSeparator(text, ':') || !readNumber(text, 1, 2, second)))
        return std::nullopt;
    // Text left over refuses the date, as does a day its month lacks: 02/29 passes in 2012 but not
    // in 2013. These checks matter because mktime would roll such a day into the next month
    // without complaint.
    if (!text.empty() || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23
        || minute > 59 || second > 59)
        return std::nullopt;
    std::tm parts {};
    // std::tm counts years from 1900 and months from 0, so 3/7/2012 is stored as 112, 2 and 7.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1; // the zone's own rule for that day
    std::time_t seconds = std::mktime(&parts);
    // mktime returns -1 both on failure and for the second before the 1970 epoch, which is a real
    // time where the local date is still 31 December 1969.
    if (seconds == static_cast<std::time_t>(-1) && (parts.tm_year != 69 || parts.tm_mday != 31))
        return std::nullopt;
    return platform::Date { static_cast<double>(seconds) };
}

} // namespace

// ---- NSObject ---------------------------------------------------------------------------

namespace NSObject {

std::optional<platform::Value> objectWithArchiveInfo(const platform::Class& cls, const platform::Value& info)
{
    QV_ASSERT_MAIN_THREAD();
    // Null info is a success that yields a null value, whatever the class, and no loader sees it.
    // An empty optional means that loading failed.
    if (info.isNull())
        return platform::Value();
    // The loader's answer is final, even a failure; neither the value class case nor the creation
    // below is tried after it.
    if (const ArchiveInfoLoader* loader = ArchiveLoaders::shared().forClass(cls))
        return (*loader)(cls, info);
    if (cls.isValueClass())
        return info;
    Ref<platform::Object> object = cls.create();
    if (!object) {
        LTrace("*** Unable to create an object of class %@", cls.name());
        return std::nullopt;
    }
    if (!initWithArchiveInfo(*object, info))
        return std::nullopt;
    return platform::Value(std::move(object));
}

void overrideObjectWithArchiveInfo(std::string className, ArchiveInfoLoader loader)
{
    QV_ASSERT_MAIN_THREAD();
    ArchiveLoaders::shared().set(std::move(className), std::move(loader));
}

bool initWithArchiveInfo(platform::Object& object, const platform::Value& info)
{
    // An object with its own loading takes over here. The default version does not look for that
    // interface, so an override can call it without coming back to itself.
    if (auto* custom = dynamic_cast<LArchiveLoadable*>(&object))
        return custom->initWithArchiveInfo(info);
    return defaultInitWithArchiveInfo(object, info);
}

bool defaultInitWithArchiveInfo(platform::Object& object, const platform::Value& info)
{
    if (!info.isDictionary()) {
        LTrace("*** Archive info for %@ is %s, not a dictionary", platform::classOf(object).name(),
            platform::Value::typeName(info.type()));
        return false;
    }
    // Entries are applied in dictionary order, so if "max_level" and "maxLevel" both occur, the
    // later one is set last. An unknown key does not stop the others, and true says only that the
    // info was a dictionary.
    for (const platform::Value::Entry& entry : info.dictionaryEntries())
        loadValue_forKey(object, entry.value, NSString::standardizedKey(entry.key));
    return true;
}

void loadValue_forKey(platform::Object& object, const platform::Value& value, const std::string& key)
{
    const platform::Class& cls = platform::classOf(object);
    // A cached descriptor means the class answered the key before.
    LPropertyDescriptor* descriptor = DescriptorTable::shared().cached(cls, key);
    if (!descriptor) {
        // Keys the class does not answer go to the undefined-key handler and never reach the
        // descriptor table.
        if (!answersOperation(cls, key)) {
            loadValue_forUndefinedKey(object, value, key);
            return;
        }
        descriptor = DescriptorTable::shared().make(cls, key);
    }
    // A key that is answered but yields no descriptor is passed over without a trace.
    if (descriptor)
        descriptor->setValue_forObject(value, object);
}

void loadValue_forUndefinedKey(platform::Object& object, const platform::Value& value, const std::string& key)
{
    // Lets the object handle keys it has no property for, such as old names; otherwise the key is
    // only traced and its value dropped.
    if (auto* custom = dynamic_cast<LArchiveLoadable*>(&object))
        custom->loadValue_forUndefinedKey(value, key);
    else
        defaultLoadValue_forUndefinedKey(object, value, key);
}

void defaultLoadValue_forUndefinedKey(platform::Object& object, const platform::Value&, const std::string& key)
{
    LTrace("Undefined key %@ sent to class %@", key, platform::classOf(object).name());
}

LPropertyDescriptor* propertyDescriptorForKey(const platform::Object& object, std::string_view key)
{
    return propertyDescriptorForKey(platform::classOf(object), key);
}

LPropertyDescriptor* propertyDescriptorForKey(const platform::Class& cls, std::string_view key)
{
    QV_ASSERT_MAIN_THREAD();
    DescriptorTable& table = DescriptorTable::shared();
    if (LPropertyDescriptor* descriptor = table.cached(cls, key))
        return descriptor;
    // Unlike loadValue_forKey, this does not check first whether the class answers the key; null
    // means no descriptor could be made.
    return table.make(cls, key);
}

std::string classNameForArrayKey(const platform::Class& cls, std::string_view key)
{
    return cls.classNameForArrayKey(key);
}

} // namespace NSObject

// ---- Value classes ----------------------------------------------------------------------

namespace NSString {

const std::string& standardizedKey(std::string_view key)
{
    QV_ASSERT_MAIN_THREAD();
    // Each spelling is worked out once. Entries are never removed and growth does not move them,
    // so the returned reference stays valid for the life of the process.
    static StringMap<std::string>* keys = new StringMap<std::string>;
    auto found = keys->find(key);
    if (found == keys->end())
        found = keys->emplace(std::string(key), makeStandardizedKey(key)).first;
    return found->second;
}

platform::Value objectWithArchiveInfo(const platform::Value& info)
{
    return info;
}

} // namespace NSString

namespace NSMutableString {

platform::Value initWithArchiveInfo(const platform::Value& info)
{
    return platform::Value(info.stringValue());
}

} // namespace NSMutableString

namespace NSDictionary {

platform::Value objectWithArchiveInfo(const platform::Value& info)
{
    return info;
}

} // namespace NSDictionary

namespace NSDate {

platform::Value objectWithArchiveInfo(const platform::Value& info)
{
    if (info.isDate())
        return info;
    if (!info.isString())
        return platform::Value();
    // The longer form is tried first, then the bare date, which means local midnight. Both must
    // match the whole text, so "03/07/2012 10:30", without seconds, fits neither and gives a null
    // value.
    std::optional<platform::Date> date = parseArchiveDate(info.stringValue(), true);
    if (!date)
        date = parseArchiveDate(info.stringValue(), false);
    return date ? platform::Value(*date) : platform::Value();
}

} // namespace NSDate
