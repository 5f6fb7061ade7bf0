// qv-identity: prints the device identifier that the maker's games share through
// the keychain, creating it on a fresh device, and every keychain error met on the
// way. Two runs against the same data root print the same identifier.
//
//   QUILLVALE_HOME=/tmp/q qv-identity
//   QUILLVALE_HOME=/tmp/q QV_KEYCHAIN_FAIL=read qv-identity   # the keychain refuses reads
//
// QV_KEYCHAIN_FAIL lists the keychain operations to refuse (read, add, update,
// delete, separated by commas); they fail as a locked device's keychain does, and
// the identifier then comes from the user-defaults mirror.

#include "base/core/LKeychainItemErrorDelegate.h"
#include "base/core/LKeychainItemWrapper.h"
#include "base/core/LSharedKeychain.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

using platform::Keychain;

namespace {

class ErrorPrinter : public platform::Object, public LKeychainItemErrorDelegate {
public:
    void keychainItem_didEncounterError(LKeychainItemWrapper&, const platform::Error& error) override
    {
        ++m_count;
        std::printf("keychain error: %s (%lld)\n", error.domain.c_str(), static_cast<long long>(error.code));
    }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

bool injectFailures(const char* list)
{
    std::stringstream names(list);
    std::string name;
    while (std::getline(names, name, ',')) {
        if (name == "read")
            Keychain::setFailureInjection(Keychain::Operation::CopyMatching, Keychain::errSecInteractionNotAllowed);
        else if (name == "add")
            Keychain::setFailureInjection(Keychain::Operation::Add, Keychain::errSecInteractionNotAllowed);
        else if (name == "update")
            Keychain::setFailureInjection(Keychain::Operation::Update, Keychain::errSecInteractionNotAllowed);
        else if (name == "delete")
            Keychain::setFailureInjection(Keychain::Operation::Delete, Keychain::errSecInteractionNotAllowed);
        else if (!name.empty()) {
            std::fprintf(stderr,
                "qv-identity: unknown operation \"%s\" in QV_KEYCHAIN_FAIL (read, add, update, delete)\n",
                name.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app("Prints the shared device identifier under $QUILLVALE_HOME (shared keychain folder:\n"
                 "$QUILLVALE_SHARED_KEYCHAIN). QV_KEYCHAIN_FAIL=read,add,update,delete makes those\n"
                 "keychain operations fail.",
        "qv-identity");
    platform::CommandLine::addStandardFlags(app);
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    if (const char* failures = std::getenv("QV_KEYCHAIN_FAIL"); failures && !injectFailures(failures))
        return 2;

    auto printer = makeRef<ErrorPrinter>();
    LKeychainItemWrapper::setErrorDelegate(printer);

    Ref<LSharedKeychain> keychain = LSharedKeychain::sharedKeychain();
    std::string uuid = keychain->lorvexUUID();
    std::string group = keychain->accessGroup();
    bool mirrorOnly = keychain->item()->isUsingUserDefaultsOnly();

    std::printf("data root: %s\n", platform::Paths::dataRoot().c_str());
    std::printf("access group: %s\n", group.c_str());
    std::printf("shared keychain: %s\n", Keychain::directoryForAccessGroup(group).c_str());
    std::printf("served from: %s\n", mirrorOnly ? "user-defaults mirror" : "keychain");
    std::printf("keychain errors: %d\n", printer->count());
    std::printf("uuid: %s\n", uuid.c_str());

    LKeychainItemWrapper::setErrorDelegate(nullptr);
    platform::UserDefaults::resetStandardUserDefaults();
    return 0;
}
