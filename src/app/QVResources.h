#pragma once

// Where the game's downloadable data lives: the base and manifest URLs of the latest
// login answer (kept by the resource connection services the cache reads), a developer's
// data host ("data_override" in the user defaults) in their place, and the string table
// file of the current language.
//
//   cache->addResourcesFromManifest_withDownloadURL_didFinishBlock(QVResources::manifestURL(),
//       QVResources::baseURL(), ...);

#include <optional>
#include <string>

class QVResources {
public:
    QVResources() = delete;

    // Keeps both URLs until the next login and makes the resource cache prefer split-test
    // variants when both the test id and the group are given.
    static void configureWithBaseURL_manifestURL_testId_testGroup(const std::string& baseURL,
        const std::optional<std::string>& manifestURL, const std::optional<std::string>& testId,
        const std::optional<std::string>& testGroup);

    // "http://<host>/Pets/" while "data_override" names a host, else the configured one.
    static std::string baseURL();
    // The configured manifest URL while no override is in force, else "manifest.json"
    // under baseURL().
    static std::string manifestURL();
    // "strings_<language>.json.gz".
    static std::string stringResourceName();
};
