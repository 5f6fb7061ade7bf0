#pragma once

// Where resources come from, as the latest login answer said: the resource base URL,
// the manifest URL, and the split-test variant names the resource cache prefers.
// Registered with platform::Services for the server connection to fill.
//
//   LResourceConnectionServices::registerShared();
//   ... log in ...
//   Ref<LResourceConnectionServices> where = LResourceConnectionServices::shared();
//   cache->addResourcesFromManifest_withDownloadURL_didFinishBlock(where->manifestURL(), where->baseURL(), ...);

#include "base/network/resources/QVResourceConnectionServices.h"

#include <optional>
#include <string>

class LResourceCache;

class LResourceConnectionServices final : public QVResourceConnectionServices {
public:
    // Makes one, registers it, and returns it.
    static Ref<LResourceConnectionServices> registerShared();
    // The registered one; none before registerShared().
    static Ref<LResourceConnectionServices> shared();

    // Keeps both URLs; with a test id and a group, the shared resource cache looks up
    // split-test variants first, otherwise it looks up names as asked.
    void configureWithBaseURL_manifestURL_testId_testGroup(const std::string& baseURL, const std::string& manifestURL,
        const std::optional<std::string>& testId, const std::optional<std::string>& groupId) override;

    // Empty before the first login.
    const std::string& baseURL() const { return m_baseURL; }
    // The configured one, else "manifest.json" under the base URL.
    std::string manifestURL() const;
    // As the login answer gave it; empty when it gave none.
    const std::string& configuredManifestURL() const { return m_manifestURL; }

    // "<stem>_<test>_<group><extensions>": "art/anim.json.gz" -> "art/anim_7_2.json.gz".
    static std::string splitTestName(const std::string& name, const std::string& testId, const std::string& groupId);

private:
    std::string m_baseURL;
    std::string m_manifestURL;
};
