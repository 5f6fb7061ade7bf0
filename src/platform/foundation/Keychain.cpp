/*
 * Stores small items in one property-list file per access group and looks them up by comparing
 * dictionaries. Each public operation first returns an injected failure if one is set, then checks
 * its dictionaries, takes the process-wide mutex and opens a Session. The Session locks and loads
 * a GroupFile for each group involved, and find returns positions in their in-memory lists.
 * Changes stay in those lists, marked dirty, until Session::save writes them. The locks are held
 * until the Session is destroyed, so reading, changing and saving form one step for other
 * processes.
 */
#include "platform/foundation/Keychain.h"

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

using Status = Keychain::Status;

constexpr const char* kItemsFileName = "items.plist";
constexpr const char* kLockFileName = ".lock";
constexpr int64_t kFileVersion = 1;

// Problems with the file go to the platform log (the game's logger once it runs).
void reportKeychainProblem(const std::string& line)
{
    platform::log(platform::LogLevel::Error, LogGroup::Keychain, line);
}

// Failures to return instead of running an operation. It has its own mutex because the operations
// consult it before they take operationMutex.
struct Injections {
    std::mutex mutex;
    std::map<Keychain::Operation, Status> failures;
};

Injections& injections()
{
    // Allocated once and never destroyed, so code that runs during static destruction at exit can
    // still use it.
    static Injections* state = new Injections;
    return *state;
}

// Yields errSecSuccess, which is 0, when nothing is injected, so callers can test the result
// directly as a condition.
Status injectedFailure(Keychain::Operation operation)
{
    std::lock_guard lock(injections().mutex);
    auto it = injections().failures.find(operation);
    return it == injections().failures.end() ? Keychain::errSecSuccess : it->second;
}

// One operation at a time inside the process; the lock files order them across processes.
std::mutex& operationMutex()
{
    // Not recursive: an operation holding it must not call another public operation, or the thread
    // would wait on itself. Like the injections, it is never destroyed.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// ---- Attributes and queries ------------------------------------------------------------

bool isQueryOption(std::string_view key)
{
    // These keys steer a lookup and are not stored with an item, so matches skips them and
    // checkDictionary refuses them outside a query.
    return key == Keychain::kMatchLimit || key == Keychain::kReturnAttributes || key == Keychain::kReturnData;
}

bool isDateAttribute(std::string_view key)
{
    return key == Keychain::kCreationDate || key == Keychain::kModificationDate;
}

// Says whether an item of the class may carry the key. The class key and the value data are not
// counted as attributes, so callers handle those two before asking.
bool isAttributeOf(std::string_view itemClass, std::string_view key)
{
    if (key == Keychain::kAccessGroup || key == Keychain::kLabel || isDateAttribute(key))
        return true;
    if (itemClass == Keychain::kClassGenericPassword)
        return key == Keychain::kAccount || key == Keychain::kService || key == Keychain::kGeneric
            || key == Keychain::kDescription;
    return key == Keychain::kApplicationLabel;
}

// What a caller's dictionary may hold.
enum class Shape { Query, NewItem, Changes };

// Decides whether a dictionary is fit for its use before any file is touched. GroupFile::load also
// runs it, as NewItem, on each stored item, so tightening a rule here makes existing files that
// break it count as damaged.
Status checkDictionary(const Value& dictionary, Shape shape)
{
    if (!dictionary.isDictionary())
        return Keychain::errSecParam;
    const Value& itemClass = dictionary.get(Keychain::kClass);
    // Changes must not name a class, since the class of a stored item is fixed. Queries and new
    // items must name one of the two known classes.
    if (shape == Shape::Changes) {
        if (!itemClass.isNull())
            return Keychain::errSecParam;
    } else if (itemClass.stringValue() != Keychain::kClassGenericPassword
        && itemClass.stringValue() != Keychain::kClassKey) {
        return Keychain::errSecParam;
    }
    for (const Value::Entry& entry : dictionary.dictionaryEntries()) {
        std::string_view key = entry.key;
        const Value& value = entry.value;
        if (key == Keychain::kClass)
            continue;
        if (isQueryOption(key)) {
            if (shape != Shape::Query)
                return Keychain::errSecParam;
            if (key == Keychain::kMatchLimit && value.stringValue() != Keychain::kMatchLimitOne
                && value.stringValue() != Keychain::kMatchLimitAll)
                return Keychain::errSecParam;
            if (key != Keychain::kMatchLimit && !value.isBool())
                return Keychain::errSecParam;
        } else if (key == Keychain::kValueData) {
            // The secret itself cannot be searched for, and when it is stored or changed it must
            // be binary data.
            if (shape == Shape::Query || !value.isData())
                return Keychain::errSecParam;
        } else if (shape != Shape::Changes && !isAttributeOf(itemClass.stringValue(), key)) {
            // With class "key", an entry for "service" ends here, because that attribute belongs
            // to passwords. Changes skip this test as they carry no class; update repeats it with
            // the class from its query.
            return Keychain::errSecParam;
        } else if (isDateAttribute(key) ? !value.isDate() : !(value.isString() || value.isData())) {
            // Dates must be real date values even in add and update, where they are afterwards
            // ignored. Other attributes are text or data.
            return Keychain::errSecParam;
        } else if (key == Keychain::kAccessGroup && !Keychain::isValidAccessGroup(value.stringValue())) {
            return Keychain::errSecParam;
        }
    }
    return Keychain::errSecSuccess;
}

// An item matches when it equals the query in each entry that is not an option, including the
// class and any access group. Attributes the query leaves out do not matter, so a query with only
// a class matches every item of that class.
bool matches(const Value& item, const Value& query)
{
    for (const Value::Entry& entry : query.dictionaryEntries()) {
        if (isQueryOption(entry.key))
            continue;
        if (!(item.get(entry.key) == entry.value))
            return false;
    }
    return true;
}

// Items of a group are unique by these attributes (an absent one counts as its own value).
bool samePrimaryKey(const Value& a, const Value& b)
{
    const Value& itemClass = a.get(Keychain::kClass);
    if (!(itemClass == b.get(Keychain::kClass)))
        return false;
    // The label plays no part for passwords: two with account "a" and service "s" are duplicates
    // even if their labels differ.
    if (itemClass.stringValue() == Keychain::kClassGenericPassword)
        return a.get(Keychain::kAccount) == b.get(Keychain::kAccount)
            && a.get(Keychain::kService) == b.get(Keychain::kService);
    return a.get(Keychain::kLabel) == b.get(Keychain::kLabel)
        && a.get(Keychain::kApplicationLabel) == b.get(Keychain::kApplicationLabel);
}

// The caller's attributes merged into `item`; the store keeps the dates.
void applyChanges(Value& item, const Value& changes)
{
    // Entries overwrite those of the same name and the rest of the item is kept. Dates given by
    // the caller are dropped here, which is what makes them harmless to pass.
    for (const Value::Entry& entry : changes.dictionaryEntries()) {
        if (!isDateAttribute(entry.key))
            item.set(entry.key, entry.value);
    }
    item.set(Keychain::kModificationDate, Value(Date { Clock::shared().wallTime() }));
}

// ---- Group files -----------------------------------------------------------------------

Expected<void> makePrivateDirectory(const fs::path& directory)
{
    if (auto made = createDirectories(directory); !made)
        return made;
    // Done even when the folder already existed, so looser permissions are tightened, and a new
    // folder does not depend on the process's umask. Only the last folder of the path is changed.
    if (::chmod(directory.c_str(), 0700) != 0)
        return fileError(errno, directory, "protect");
    return {};
}

// One access group's items, loaded under its cross-process lock.
class GroupFile {
public:
    // `create`: the operation stores into this group, so its folder is made when missing.
    GroupFile(std::string group, bool create)
        : m_group(std::move(group))
        , m_directory(Keychain::directoryForAccessGroup(m_group))
        , m_create(create)
    {
    }
    ~GroupFile()
    {
        // The descriptor is still -1 when open found no folder or could not open the lock file.
        if (m_lock >= 0)
            ::close(m_lock); // also releases the lock
    }
    GroupFile(const GroupFile&) = delete;
    GroupFile& operator=(const GroupFile&) = delete;

    // Must succeed before items, hasDuplicateOf or save mean anything; until then the list is
    // empty.
    Status open();
    Status save();

    const std::string& group() const { return m_group; }
    std::vector<Value>& items() { return m_items; }
    // Needed after each change to items(), because save skips a group that is not marked.
    void markDirty() { m_dirty = true; }
    // Pass the item's own index when it is being changed in place, so it does not clash with
    // itself. SIZE_MAX excludes nothing.
    bool hasDuplicateOf(const Value& item, size_t exceptIndex) const;

private:
    Status load();
    Status setAsideDamagedFile(const std::string& reason);
    fs::path itemsPath() const { return m_directory / kItemsFileName; }

    // Must stay declared before m_directory, which the constructor computes from this member after
    // the parameter has been moved from.
    std::string m_group;
    fs::path m_directory;
    bool m_create;
    int m_lock = -1;
    std::vector<Value> m_items;
    bool m_dirty = false;
};

Status GroupFile::open()
{
    std::error_code ignored;
    // Reading, updating or deleting in a group without a folder sees an empty list and leaves no
    // folder or lock file behind. No lock is held in that case.
    if (!m_create && !fs::is_directory(m_directory, ignored))
        return Keychain::errSecSuccess; // nothing stored yet
    if (auto made = makePrivateDirectory(m_directory); !made) {
        reportKeychainProblem(made.error().localizedDescription());
        return Keychain::errSecIO;
    }
    fs::path lockPath = m_directory / kLockFileName;
    // The lock is a separate file because items.plist is replaced as a whole on each save. A lock
    // on that file would stay with the old one, while another process could open and lock the new
    // one.
    m_lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Waits until any other holder lets go. The lock is exclusive for lookups too, so a reader
    // never overlaps a writer.
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0) {
        reportKeychainProblem(fileError(errno, lockPath, "lock").localizedDescription());
        return Keychain::errSecIO;
    }
    // Loading comes after locking, so the list cannot go stale before save writes it back.
    return load();
}

Status GroupFile::load()
{
    auto bytes = readFile(itemsPath(), kMaxDocumentFileBytes);
    if (!bytes) {
        // A group whose folder exists but that has never been saved is simply empty.
        if (isFileNotFound(bytes.error()))
            return Keychain::errSecSuccess;
        reportKeychainProblem(bytes.error().localizedDescription());
        return Keychain::errSecIO;
    }
    auto root = valueFromBinaryPropertyList(*bytes);
    if (!root)
        return setAsideDamagedFile(root.error().localizedDescription());
    const Value& items = root->get("items");
    if (!root->isDictionary() || !items.isArray())
        return setAsideDamagedFile("no list of items");
    // One bad item condemns the whole file. m_items is filled only after all have passed, so a
    // damaged file leaves the group empty rather than half loaded.
    for (const Value& item : items.arrayItems()) {
        if (checkDictionary(item, Shape::NewItem) != Keychain::errSecSuccess)
            return setAsideDamagedFile("an item of unknown shape");
    }
    m_items = items.arrayItems();
    return Keychain::errSecSuccess;
}

// The items it held are lost to the keychain, but the file is kept for a person to
// look at, and the group starts over empty (the game restores what it mirrors).
Status GroupFile::setAsideDamagedFile(const std::string& reason)
{
    // Numbered copies: a second damaged file must not replace the first one kept.
    Expected<fs::path> aside = platform::setAsideDamagedFile(itemsPath());
    if (!aside) {
        reportKeychainProblem(
            "cannot set aside the damaged " + itemsPath().string() + ": " + aside.error().localizedDescription());
        // Failing here stops the operation, so a later save cannot overwrite the damaged file that
        // is still in place.
        return Keychain::errSecDecode;
    }
    reportKeychainProblem(itemsPath().string() + " was damaged (" + reason + "); kept as " + aside->string());
    // Success lets the operation go on with an empty group: a lookup finds nothing there, and an
    // add starts a new file.
    return Keychain::errSecSuccess;
}

Status GroupFile::save()
{
    // Groups that were opened only to be searched are not rewritten.
    if (!m_dirty)
        return Keychain::errSecSuccess;
    Value root = Value::dictionary({ { "version", Value(kFileVersion) }, { "items", Value::array(m_items) } });
    auto bytes = binaryPropertyListFromValue(root);
    if (!bytes)
        return Keychain::errSecParam; // attributes were checked, so this is not expected
    if (auto written = writeFileAtomically(itemsPath(), *bytes, FileMode::OwnerOnly); !written) {
        reportKeychainProblem(written.error().localizedDescription());
        return Keychain::errSecIO;
    }
    m_dirty = false;
    return Keychain::errSecSuccess;
}

bool GroupFile::hasDuplicateOf(const Value& item, size_t exceptIndex) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i != exceptIndex && samePrimaryKey(m_items[i], item))
            return true;
    }
    return false;
}

// ---- Sessions: the groups an operation touches, locked in name order -------------------

struct Match {
    GroupFile* file;
    // Position in the file's list, valid only while nothing before it is erased. Appending does
    // not disturb it.
    size_t index;
};

// Owns the open group files of a single operation. Destroying it closes them, which releases the
// locks and discards changes that were not saved.
class Session {
public:
    // The groups a query searches (its own group, or the application's and every shared one)
    // plus `storeGroup`, the one the operation stores into, when not empty. Opens them in
    // name order so that two processes never wait on each other's locks.
    Status open(const Value& query, const std::string& storeGroup = {})
    {
        // Two orders are kept apart: locks are taken by name, but searching starts with the
        // application's group. With application group "M" and shared group "A", "A" is locked
        // first while "M" is searched first.
        std::vector<std::string> order = searchedGroups(query);
        if (!storeGroup.empty() && std::find(order.begin(), order.end(), storeGroup) == order.end())
            order.push_back(storeGroup);
        std::set<std::string> sorted(order.begin(), order.end());
        for (const std::string& group : sorted) {
            auto file = std::make_unique<GroupFile>(group, group == storeGroup);
            // Groups opened so far keep their locks until the caller's Session goes out of scope,
            // which happens as the operation returns this status.
            if (Status status = file->open(); status != Keychain::errSecSuccess)
                return status;
            m_files.emplace(group, std::move(file));
        }
        // The store group is searched as well when it was added. If the query names another group,
        // its access group entry keeps items that carry the store group's name from matching.
        for (const std::string& group : order)
            m_searchOrder.push_back(m_files.at(group).get());
        return Keychain::errSecSuccess;
    }

    // The group must have been opened by this session; at() throws for one that was not.
    GroupFile& file(const std::string& group) { return *m_files.at(group); }

    // Results follow the search order, with rising indexes inside each file. deleteMatching relies
    // on this when it walks them backwards.
    std::vector<Match> find(const Value& query, bool onlyFirst) const
    {
        std::vector<Match> found;
        for (GroupFile* file : m_searchOrder) {
            for (size_t i = 0; i < file->items().size(); ++i) {
                if (!matches(file->items()[i], query))
                    continue;
                found.push_back({ file, i });
                if (onlyFirst)
                    return found;
            }
        }
        return found;
    }

    Status save()
    {
        for (auto& [group, file] : m_files) {
            if (Status status = file->save(); status != Keychain::errSecSuccess)
                return status;
        }
        return Keychain::errSecSuccess;
    }

private:
    static std::vector<std::string> searchedGroups(const Value& query)
    {
        const Value& group = query.get(Keychain::kAccessGroup);
        if (!group.isNull())
            return { group.stringValue() };
        std::vector<std::string> groups { Keychain::applicationAccessGroup() };
        std::error_code error;
        std::vector<std::string> shared;
        // With an error code passed in, a missing shared folder gives an empty loop instead of an
        // exception.
        for (const auto& entry : fs::directory_iterator(Keychain::sharedKeychainDirectory(), error)) {
            std::string name = entry.path().filename().string();
            // Stray files and folders with unacceptable names are passed over. The application's
            // own name is skipped too, as it is already in the list and lives elsewhere.
            if (entry.is_directory(error) && Keychain::isValidAccessGroup(name) && name != groups.front())
                shared.push_back(name);
        }
        // Directory order is unspecified, so sorting makes a limit of one pick the same item each
        // time.
        std::sort(shared.begin(), shared.end());
        groups.insert(groups.end(), shared.begin(), shared.end());
        return groups;
    }

    std::map<std::string, std::unique_ptr<GroupFile>> m_files;
    std::vector<GroupFile*> m_searchOrder;
};

// Shapes one item for the caller. Without attributes the result is the bare data; with them it is
// a copy of the dictionary, from which the data is removed unless asked for.
Value publicForm(const Value& item, bool withAttributes, bool withData)
{
    if (!withAttributes)
        return item.get(Keychain::kValueData);
    Value result = item;
    if (!withData)
        result.remove(Keychain::kValueData);
    return result;
}

} // namespace

// ---- Keychain ----------------------------------------------------------------------------

std::string Keychain::applicationAccessGroup()
{
    return std::string(kTeamIdentifier) + "." + std::string(kBundleIdentifier);
}

bool Keychain::isValidAccessGroup(std::string_view group)
{
    // The name becomes a single folder name. Refusing a leading dot rules out "." and "..", and
    // the character set below rules out path separators.
    if (group.empty() || group.size() > 255 || group.front() == '.')
        return false;
    return std::all_of(group.begin(), group.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
            || c == '-';
    });
}

std::string Keychain::sharedKeychainDirectory()
{
    std::string configured = Settings::string("QUILLVALE_SHARED_KEYCHAIN");
    // A relative setting is resolved against the current working directory.
    if (!configured.empty())
        return fs::absolute(configured).lexically_normal().string();
    if (!Settings::string("QUILLVALE_HOME").empty())
        return Paths::join(Paths::libraryDirectory(), "SharedKeychains");
    return (fs::path(Paths::dataRoot()).parent_path() / "lorvex-shared" / "Keychains").string();
}

std::string Keychain::directoryForAccessGroup(std::string_view group)
{
    std::string name(group);
    // The application's own group lives under its library folder, even though a shared folder of
    // the same name may exist; searchedGroups skips that one.
    if (name == applicationAccessGroup())
        return Paths::join(Paths::join(Paths::libraryDirectory(), "Keychains"), name);
    return Paths::join(sharedKeychainDirectory(), name);
}

Keychain::Status Keychain::copyMatching(const Value& query, Value* result)
{
    // Cleared before anything can fail, so the caller sees null on every error return.
    if (result)
        *result = Value();
    if (Status injected = injectedFailure(Operation::CopyMatching))
        return injected;
    if (Status status = checkDictionary(query, Shape::Query))
        return status;
    std::lock_guard lock(operationMutex());
    Session session;
    if (Status status = session.open(query))
        return status;
    // A query without a limit counts as "one", which also lets find stop at its first match.
    bool all = query.get(kMatchLimit).stringValue() == kMatchLimitAll;
    std::vector<Match> found = session.find(query, !all);
    if (found.empty())
        return errSecItemNotFound;
    if (!result)
        return errSecSuccess;
    bool withAttributes = query.get(kReturnAttributes).boolValue();
    bool withData = query.get(kReturnData).boolValue();
    // Asking for neither form turns the call into a test of existence: the status tells, and the
    // result stays null.
    if (!withAttributes && !withData)
        return errSecSuccess;
    // At least one match exists here, so taking the front item for a limit of one is valid.
    std::vector<Value> items;
    for (const Match& match : found)
        items.push_back(publicForm(match.file->items()[match.index], withAttributes, withData));
    *result = all ? Value::array(std::move(items)) : std::move(items.front());
    return errSecSuccess;
}

Keychain::Status Keychain::add(const Value& attributes)
{
    if (Status injected = injectedFailure(Operation::Add))
        return injected;
    if (Status status = checkDictionary(attributes, Shape::NewItem))
        return status;
    std::string group
        = attributes.get(kAccessGroup).isNull() ? applicationAccessGroup() : attributes.get(kAccessGroup).stringValue();
    // The item is completed before the locks are taken. Its group is always written into it, even
    // when the caller gave none, so that queries by group can match it.
    Value item = Value::dictionary();
    item.set(kClass, attributes.get(kClass));
    applyChanges(item, attributes);
    item.set(kAccessGroup, Value(group));
    // Copied rather than read from the clock again, so a new item has two equal dates.
    item.set(kCreationDate, item.get(kModificationDate));

    std::lock_guard lock(operationMutex());
    Session session;
    // This query serves only to choose the group to open, so just one file is locked. Naming it as
    // the store group as well creates its folder if needed.
    if (Status status = session.open(Value::dictionary({ { kAccessGroup, Value(group) } }), group))
        return status;
    GroupFile& file = session.file(group);
    if (file.hasDuplicateOf(item, SIZE_MAX))
        return errSecDuplicateItem;
    file.items().push_back(std::move(item));
    file.markDirty();
    return session.save();
}

Keychain::Status Keychain::update(const Value& query, const Value& attributesToUpdate)
{
    if (Status injected = injectedFailure(Operation::Update))
        return injected;
    if (Status status = checkDictionary(query, Shape::Query))
        return status;
    if (Status status = checkDictionary(attributesToUpdate, Shape::Changes))
        return status;
    std::string itemClass = query.get(kClass).stringValue();
    // checkDictionary could not do this without a class. For a query of class "key", a change to
    // "account" is refused here.
    for (const Value::Entry& entry : attributesToUpdate.dictionaryEntries()) {
        if (entry.key != kValueData && !isAttributeOf(itemClass, entry.key))
            return errSecParam;
    }
    // Empty means that items stay in their groups. A given group cannot be empty, because
    // checkDictionary has already validated the name.
    std::string target = attributesToUpdate.get(kAccessGroup).stringValue();

    std::lock_guard lock(operationMutex());
    Session session;
    if (Status status = session.open(query, target))
        return status;
    // All matches are taken, whatever match limit the query holds.
    std::vector<Match> found = session.find(query, false);
    if (found.empty())
        return errSecItemNotFound;
    // Items moving to another group leave theirs after every change has been checked.
    std::vector<Match> moved;
    // Each item is tested against the ones already changed. Setting the account to "c" on
    // passwords (a, s) and (b, s) turns the first into (c, s); the second then collides with it
    // and the whole update fails.
    for (const Match& match : found) {
        Value changed = match.file->items()[match.index];
        applyChanges(changed, attributesToUpdate);
        GroupFile& destination = target.empty() ? *match.file : session.file(target);
        bool staysInPlace = &destination == match.file;
        if (destination.hasDuplicateOf(changed, staysInPlace ? match.index : SIZE_MAX))
            return errSecDuplicateItem; // nothing was saved
        if (staysInPlace) {
            match.file->items()[match.index] = std::move(changed);
        } else {
            // Added at the end, so the indexes in found stay valid. The original is only noted for
            // removal, since erasing it now would shift later matches.
            destination.items().push_back(std::move(changed));
            moved.push_back(match);
        }
        match.file->markDirty();
        destination.markDirty();
    }
    // Highest index first: when items 1 and 3 leave a file, erasing 3 does not move 1. Files may
    // be mixed in this order, because only the order within each file matters.
    std::sort(moved.begin(), moved.end(), [](const Match& a, const Match& b) { return a.index > b.index; });
    for (const Match& match : moved)
        match.file->items().erase(match.file->items().begin() + static_cast<ptrdiff_t>(match.index));
    return session.save();
}

Keychain::Status Keychain::deleteMatching(const Value& query)
{
    if (Status injected = injectedFailure(Operation::Delete))
        return injected;
    if (Status status = checkDictionary(query, Shape::Query))
        return status;
    std::lock_guard lock(operationMutex());
    Session session;
    if (Status status = session.open(query))
        return status;
    // As in update, a match limit of "one" has no effect and every match is removed.
    std::vector<Match> found = session.find(query, false);
    if (found.empty())
        return errSecItemNotFound;
    // Back to front, so the indexes still to come stay valid.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        it->file->items().erase(it->file->items().begin() + static_cast<ptrdiff_t>(it->index));
        it->file->markDirty();
    }
    return session.save();
}

void Keychain::setFailureInjection(Operation operation, Status status)
{
    // Takes only the injection mutex, so it does not wait for a running operation; one that is
    // already past its check is not affected.
    std::lock_guard lock(injections().mutex);
    if (status == errSecSuccess)
        injections().failures.erase(operation);
    else
        injections().failures[operation] = status;
}

void Keychain::reset()
{
    std::lock_guard lock(injections().mutex);
    injections().failures.clear();
}

} // namespace platform
