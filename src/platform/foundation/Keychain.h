#pragma once

// The device's store of small secrets and identities: items that outlive the
// game's own data (a reinstall clears Documents, not the keychain) and that the
// maker's other applications can share through an access group.
//
// Items and queries are dictionaries (Value) keyed by the names below. Two kinds
// of item exist: generic passwords (unique by account and service within their
// access group) and keys (unique by label and application label). Each item has
// attributes and a value (binary data).
//
// Where items live: one file per access group, a binary property list of mode
// 0600 in a folder of mode 0700, replaced atomically on every change and locked
// across processes while it changes.
//   - the application's own group: <data root>/Library/Keychains/<group>/items.plist
//   - every other group is one the maker's applications share; it lives in the
//     shared keychain folder, <shared>/<group>/items.plist, where <shared> is
//     $QUILLVALE_SHARED_KEYCHAIN when set; else, when $QUILLVALE_HOME names the
//     data root, <data root>/Library/SharedKeychains (a root given by hand shares
//     nothing unless told to); else <data root>/../lorvex-shared/Keychains, beside
//     the data folders of the maker's other applications.
// A query without an access group searches the application's group and then
// every shared group; an item added without one goes to the application's group.
//
// Operations return the phone keychain's status numbers, which callers store,
// compare and report. Safe from any thread.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Keychain {
public:
    using Status = int32_t;
    static constexpr Status errSecSuccess = 0;
    static constexpr Status errSecUnimplemented = -4;
    static constexpr Status errSecIO = -36;
    static constexpr Status errSecParam = -50;
    static constexpr Status errSecAllocate = -108;
    static constexpr Status errSecNotAvailable = -25291;
    static constexpr Status errSecAuthFailed = -25293;
    static constexpr Status errSecDuplicateItem = -25299;
    static constexpr Status errSecItemNotFound = -25300;
    static constexpr Status errSecInteractionNotAllowed = -25308;
    static constexpr Status errSecDecode = -26275;
    static constexpr Status errSecMissingEntitlement = -34018;

    // Item class (required in every query and item)
    static constexpr std::string_view kClass = "class";
    static constexpr std::string_view kClassGenericPassword = "genericPassword";
    static constexpr std::string_view kClassKey = "key";

    // Attributes: text or data, except the dates, which the store keeps itself
    // (given to add or update they are ignored; in a query they must match).
    static constexpr std::string_view kAccessGroup = "accessGroup";
    static constexpr std::string_view kAccount = "account"; // generic passwords
    static constexpr std::string_view kService = "service"; // generic passwords
    static constexpr std::string_view kGeneric = "generic"; // generic passwords
    static constexpr std::string_view kDescription = "description"; // generic passwords
    static constexpr std::string_view kLabel = "label"; // both
    static constexpr std::string_view kApplicationLabel = "applicationLabel"; // keys
    static constexpr std::string_view kCreationDate = "creationDate";
    static constexpr std::string_view kModificationDate = "modificationDate";

    // The item's value: data
    static constexpr std::string_view kValueData = "valueData";

    // Query options: how many matches ("one" by default) and what to return.
    static constexpr std::string_view kMatchLimit = "matchLimit";
    static constexpr std::string_view kMatchLimitOne = "one";
    static constexpr std::string_view kMatchLimitAll = "all";
    static constexpr std::string_view kReturnAttributes = "returnAttributes";
    static constexpr std::string_view kReturnData = "returnData";

    // Who the application is to the keychain: its signing team and bundle
    // identifier, which together name its own access group.
    static constexpr std::string_view kTeamIdentifier = "QV4LRX7T2M";
    static constexpr std::string_view kBundleIdentifier = "org.example.quillvale";
    static std::string applicationAccessGroup();

    // Operations. `result` (may be null) receives, for a limit of one: the value
    // data alone when only data is asked for, else a dictionary of the attributes
    // (with the class and access group) plus the value data when asked for; for a
    // limit of all, an array of those; null when nothing is asked for.
    static Status copyMatching(const Value& query, Value* result);
    static Status add(const Value& attributes);
    // Every matching item; the class cannot change. errSecItemNotFound when none matches.
    static Status update(const Value& query, const Value& attributesToUpdate);
    static Status deleteMatching(const Value& query);

    // Folders (see above). A group name is 1 to 255 of [A-Za-z0-9._-], not starting with '.'.
    static bool isValidAccessGroup(std::string_view group);
    static std::string directoryForAccessGroup(std::string_view group);
    static std::string sharedKeychainDirectory();

    // Tests: makes every later call of an operation fail with `status` before it
    // touches any file (errSecSuccess lets it work again).
    enum class Operation { CopyMatching, Add, Update, Delete };
    static void setFailureInjection(Operation operation, Status status);
    // Tests: clears every failure injection.
    static void reset();
};

} // namespace platform
