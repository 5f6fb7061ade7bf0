/*
 * Keeps a dictionary of settings in memory and mirrors it to one JSON file. The constructor loads
 * the file, the typed setters go through change(), which counts changes, and synchronize() writes
 * a snapshot when that count differs from the one last saved. encode() and decode() are a matched
 * pair: what one wraps in a tag, the other must unwrap, or kinds that JSON lacks are lost. One
 * mutex guards the values and flags, a second puts the writes in order and is taken first. The
 * standard instance sits behind a lock of its own and is written at process exit.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Hex.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace platform {
namespace {

// Problems with the file go to the platform log (the game's logger once it runs).
void reportDefaultsProblem(const std::string& line)
{
    log(LogLevel::Error, LogGroup::UserDefaults, line);
}

// ---- File encoding -----------------------------------------------------------------
// JSON keeps bool, signed integers, doubles, text, arrays and dictionaries apart by
// itself. Dates, data and unsigned integers are wrapped in one-entry dictionaries with
// a tag key; a real one-entry dictionary whose key happens to be a tag is wrapped in
// "$dict", so every file reads back exactly as it was written.

constexpr std::string_view DateTag = "$date";
constexpr std::string_view DataTag = "$data";
constexpr std::string_view UnsignedTag = "$uint";
constexpr std::string_view DictionaryTag = "$dict";

// Decides both when encode() must protect a real key and which keys decode() may treat specially,
// so a new tag has to be added here as well as to those two.
bool isTag(std::string_view key)
{
    return key == DateTag || key == DataTag || key == UnsignedTag || key == DictionaryTag;
}

// Two lowercase digits per byte, high half first: 0x3f gives 3 and 15, so "3f". An empty buffer
// gives "", and the length is even for every input.
std::string toHex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

Value tagged(std::string_view tag, Value inner)
{
    Value wrapper = Value::dictionary();
    wrapper.set(tag, std::move(inner));
    return wrapper;
}

// Works from the leaves up and builds a new tree, leaving the caller's value as it was. Kinds JSON
// can express itself fall through to the default and are returned unchanged.
Value encode(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Date:
        return tagged(DateTag, Value(value.dateValue().secondsSince1970));
    case Value::Type::Data:
        return tagged(DataTag, Value(toHex(value.dataValue())));
    // The payload stays a plain number in the text, so the reader may hand it back as a signed
    // one; decode() accepts either kind for that reason.
    case Value::Type::UInt:
        return tagged(UnsignedTag, value);
    case Value::Type::Object:
        return Value(); // refused by the setters; never reaches a file
    case Value::Type::Array: {
        std::vector<Value> items;
        items.reserve(value.size());
        for (const Value& item : value.arrayItems())
            items.push_back(encode(item));
        return Value::array(std::move(items));
    }
    case Value::Type::Dictionary: {
        Value result = Value::dictionary();
        for (const Value::Entry& entry : value.dictionaryEntries())
            result.set(entry.key, encode(entry.value));
        // Only a dictionary of exactly one entry can be mistaken for a wrapper, as decode() looks
        // for tags in no other. The user's own {"$date": 5} is therefore written as {"$dict":
        // {"$date": 5}}, while one with two keys needs no protection.
        if (result.size() == 1 && isTag(result.dictionaryEntries()[0].key))
            return tagged(DictionaryTag, std::move(result));
        return result;
    }
    default:
        return value;
    }
}

// Declared ahead because decode() and decodeEntries() call each other.
Value decode(const Value& value);

// Decodes the values but never reads the dictionary itself as a wrapper. decode() relies on that
// to unwrap "$dict" just once.
Value decodeEntries(const Value& dictionary)
{
    Value result = Value::dictionary();
    for (const Value::Entry& entry : dictionary.dictionaryEntries())
        result.set(entry.key, decode(entry.value));
    return result;
}

// A tag with a payload of the wrong shape (a hand-edited file) reads as the plain
// dictionary it is.
Value decode(const Value& value)
{
    if (value.isArray()) {
        std::vector<Value> items;
        items.reserve(value.size());
        for (const Value& item : value.arrayItems())
            items.push_back(decode(item));
        return Value::array(std::move(items));
    }
    if (!value.isDictionary())
        return value;
    if (value.size() == 1) {
        const Value::Entry& only = value.dictionaryEntries()[0];
        // isNumber() is also true for a bool, so {"$date": true} has to be turned away separately;
        // it stays a dictionary.
        if (only.key == DateTag && only.value.isNumber() && !only.value.isBool())
            return Value(Date { only.value.doubleValue() });
        if (only.key == DataTag && only.value.isString()) {
            // Text that is not valid hex falls through to the plain dictionary at the end, so the
            // entry is kept rather than dropped.
            if (auto bytes = hexDecode(only.value.stringValue()))
                return Value::data(std::move(*bytes));
        }
        // A small number such as 7 may come back from the parser as signed, so a non-negative Int
        // is accepted too. A negative one would wrap to a huge unsigned value and is left as a
        // dictionary.
        bool unsignedPayload = only.value.type() == Value::Type::UInt
            || (only.value.type() == Value::Type::Int && only.value.longLongValue() >= 0);
        if (only.key == UnsignedTag && unsignedPayload)
            return Value(only.value.unsignedLongLongValue());
        // Calls decodeEntries() and not decode(): the inner {"$date": 5} of {"$dict": {"$date":
        // 5}} must come back as a dictionary, not turn into a Date.
        if (only.key == DictionaryTag && only.value.isDictionary())
            return decodeEntries(only.value);
    }
    return decodeEntries(value);
}

// Searches the whole tree. Both loops run without a type check because arrayItems() and
// dictionaryEntries() give an empty list for a value of another kind.
bool containsObject(const Value& value)
{
    if (value.isObject())
        return true;
    for (const Value& item : value.arrayItems()) {
        if (containsObject(item))
            return true;
    }
    for (const Value::Entry& entry : value.dictionaryEntries()) {
        if (containsObject(entry.value))
            return true;
    }
    return false;
}

// ---- The standard defaults ---------------------------------------------------------

struct StandardState {
    // Guards both the instance and the handler flag.
    std::mutex mutex;
    Ref<UserDefaults> instance;
    bool exitHandlerInstalled = false;
};

StandardState& standardState()
{
    // Never destroyed: the exit handler runs after static destructors may have begun.
    static StandardState* state = new StandardState;
    return *state;
}

// Nothing set during the run is lost when the process ends normally.
void synchronizeAtExit()
{
    Ref<UserDefaults> defaults;
    {
        // Only the Ref is copied under the lock. The file is written after it is released, and the
        // local Ref keeps the defaults alive meanwhile.
        std::lock_guard lock(standardState().mutex);
        defaults = standardState().instance;
    }
    if (defaults)
        defaults->synchronize();
}

} // namespace

Ref<UserDefaults> UserDefaults::standardUserDefaults()
{
    StandardState& state = standardState();
    std::lock_guard lock(state.mutex);
    if (!state.instance) {
        // The file is loaded with the lock held, so threads that race for the first use wait here
        // and all get the same instance.
        state.instance = makeRef<UserDefaults>(preferencesFilePath());
        // The flag outlives resetStandardUserDefaults(). The handler looks up whichever instance
        // exists at exit, so one registration serves them all.
        if (!state.exitHandlerInstalled) {
            std::atexit(synchronizeAtExit);
            state.exitHandlerInstalled = true;
        }
    }
    return state.instance;
}

void UserDefaults::resetStandardUserDefaults()
{
    Ref<UserDefaults> previous;
    {
        std::lock_guard lock(standardState().mutex);
        // Callers that still hold a Ref to the old defaults keep a working object; it is just no
        // longer the one handed out.
        previous = std::move(standardState().instance);
    }
    if (previous)
        previous->synchronize();
}

std::string UserDefaults::preferencesFilePath()
{
    return Paths::join(Paths::preferencesDirectory(), "UserDefaults.json");
}

UserDefaults::UserDefaults(std::string filePath)
    : m_filePath(std::move(filePath))
    , m_values(Value::dictionary())
{
    // m_values is already an empty dictionary here, so each early return in load() leaves usable,
    // empty defaults.
    load();
}

UserDefaults::~UserDefaults()
{
    synchronize();
}

void UserDefaults::load()
{
    // A missing file is the normal first run and is passed over in silence. Lack of memory leaves
    // the file alone, and other read errors set it aside.
    Expected<std::string> text = readTextFile(m_filePath, kMaxDocumentFileBytes);
    if (!text) {
        if (isOutOfMemory(text.error()))
            keepUnreadFile(text.error());
        else if (!isFileNotFound(text.error()))
            setAsideDamagedFile(text.error().localizedDescription());
        return;
    }
    Expected<Value> parsed = parseJSON(*text);
    if (!parsed) {
        if (isDamagedJSON(parsed.error()))
            setAsideDamagedFile(parsed.error().localizedDescription());
        else
            keepUnreadFile(parsed.error());
        return;
    }
    // Well-formed JSON may still hold an array or a bare number at the top, which could not take
    // keys.
    if (!parsed->isDictionary()) {
        setAsideDamagedFile("the file does not hold a dictionary");
        return;
    }
    // Both generation counters are still 0, so freshly loaded values do not count as a pending
    // change.
    m_values = decode(*parsed);
}

// A file this run could not read for a reason of its own (no memory) is not damaged: it
// stays where it is, and nothing is written over it while these defaults live (they
// started without its values).
void UserDefaults::keepUnreadFile(const Error& error)
{
    // No lock is taken: this runs only from load(), inside the constructor, before another thread
    // can have the object.
    m_lastError = error;
    m_fileUnread = true;
    reportDefaultsProblem("could not read " + m_filePath + " now (" + error.localizedDescription()
        + "); it is kept as it is and not written over; starting with empty defaults");
}

// Keeps the damaged file for inspection and starts from empty defaults.
void UserDefaults::setAsideDamagedFile(const std::string& reason)
{
    // The qualifier is needed, since the plain name would find this member function and not the
    // free one that handles the file.
    Expected<fs::path> setAside = platform::setAsideDamagedFile(m_filePath);
    if (!setAside) {
        m_lastError = setAside.error();
        reportDefaultsProblem("could not read " + m_filePath + " (" + reason
            + ") nor set it aside: " + setAside.error().localizedDescription() + "; starting with empty defaults");
        return;
    }
    std::string aside = setAside->string();
    // Recorded even though the file was set aside, so that lastOutcome() can tell the caller that
    // the old settings were not loaded.
    m_lastError = Error(FileErrorDomain, 0,
        Value::dictionary({ { "NSFilePath", Value(m_filePath) },
            { "NSLocalizedDescription", Value("damaged user defaults: " + reason) } }));
    reportDefaultsProblem(
        "damaged file " + m_filePath + " (" + reason + ") set aside as " + aside + "; starting with empty defaults");
}

// ---- Reading -----------------------------------------------------------------------

Value UserDefaults::objectForKey(std::string_view key) const
{
    // Returns a Value of its own instead of a reference, which a change from another thread could
    // leave dangling once the lock is gone.
    std::lock_guard lock(m_mutex);
    return m_values.get(key);
}

std::string UserDefaults::stringForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    if (value.isString())
        return value.stringValue();
    // Tested before isNumber(), which is true for a bool as well and would lead to the JSON word
    // instead of "1" or "0".
    if (value.isBool())
        return value.boolValue() ? "1" : "0";
    if (value.isNumber())
        return value.description();
    return {};
}

int64_t UserDefaults::integerForKey(std::string_view key) const
{
    // A missing key comes back as null, and null reads as 0 here; the other typed readers rest on
    // the same rule.
    return objectForKey(key).longLongValue();
}

bool UserDefaults::boolForKey(std::string_view key) const
{
    return objectForKey(key).boolValue();
}

double UserDefaults::doubleForKey(std::string_view key) const
{
    return objectForKey(key).doubleValue();
}

float UserDefaults::floatForKey(std::string_view key) const
{
    return objectForKey(key).floatValue();
}

Value UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    return m_values;
}

Expected<void> UserDefaults::lastOutcome() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

// ---- Writing -----------------------------------------------------------------------

void UserDefaults::change(std::string_view key, Value value)
{
    std::lock_guard lock(m_mutex);
    // Removing a key that is not there returns before the counter moves, so it causes no write.
    if (value.isNull()) {
        if (!m_values.remove(key))
            return;
    } else {
        m_values.set(key, std::move(value));
    }
    // Setting a key to the value it already has counts as a change too; no comparison is made.
    ++m_generation;
}

void UserDefaults::setObject_forKey(Value value, std::string_view key)
{
    QV_ASSERT(
        !containsObject(value), "attempt to insert non-property list object %@ for key %@", value, std::string(key));
    // The move has to come after the assertion, which still reads the value.
    change(key, std::move(value));
}

void UserDefaults::setInteger_forKey(int64_t value, std::string_view key)
{
    change(key, Value(static_cast<long long>(value)));
}

void UserDefaults::setBool_forKey(bool value, std::string_view key)
{
    change(key, Value(value));
}

void UserDefaults::setDouble_forKey(double value, std::string_view key)
{
    change(key, Value(value));
}

void UserDefaults::setFloat_forKey(float value, std::string_view key)
{
    change(key, Value(value));
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    change(key, Value());
}

bool UserDefaults::synchronize()
{
    // Writes happen one at a time so an older snapshot never lands after a newer one.
    std::lock_guard writeLock(m_writeMutex);
    Value snapshot;
    uint64_t generation;
    {
        std::lock_guard lock(m_mutex);
        // Tested before the unread flag, so defaults without changes report success even when
        // their file could not be read.
        if (m_generation == m_savedGeneration)
            return true;
        if (m_fileUnread)
            return false;
        // The copy shares its storage with m_values. A setter that runs during the write makes its
        // own copy first, so the snapshot does not change under the encoder.
        snapshot = m_values;
        generation = m_generation;
    }
    // Encoding and writing happen without m_mutex, so readers and setters do not wait for the
    // disk.
    std::string text = toJSON(encode(snapshot), JSONWriteOptions { .pretty = true });
    text += '\n';
    fs::path folder = fs::path(m_filePath).parent_path();
    // A bare file name has no parent folder, and then there is nothing to create.
    Expected<void> written = folder.empty() ? Expected<void>() : createDirectories(folder);
    if (written)
        written = writeFileAtomically(m_filePath, text, FileMode::OwnerOnly);

    std::lock_guard lock(m_mutex);
    if (!written) {
        // Still pending: the next synchronize() (or the exit) tries again.
        m_lastError = written.error();
        reportDefaultsProblem(written.error().localizedDescription());
        return false;
    }
    // Stores the number of the snapshot, not the current one. If the snapshot was change 5 and a
    // setter made it 6 during the write, 5 is saved and the next call writes again.
    m_savedGeneration = generation;
    return true;
}

} // namespace platform
