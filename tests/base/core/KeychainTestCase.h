#pragma once

// A fixture for the keychain services: each case runs under a data root of its
// own (with the shared keychain folder inside it), records the keychain errors
// reported to the process-wide delegate, and can "restart" the game: forget every
// singleton and read again what is on disk.

#include "base/core/LKeychainItemErrorDelegate.h"
#include "base/core/LKeychainItemWrapper.h"
#include "base/core/LSharedKeychain.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class KeychainErrorRecorder : public platform::Object, public LKeychainItemErrorDelegate {
public:
    void keychainItem_didEncounterError(LKeychainItemWrapper& item, const platform::Error& error) override
    {
        errors.push_back(error);
        items.push_back(item.identifier());
    }
    std::vector<platform::Error> errors;
    std::vector<std::string> items;
};

class KeychainTestCase : public ::testing::Test {
protected:
    KeychainTestCase()
        : m_root("keychain")
        , m_rootText(m_root.string())
        , m_home("QUILLVALE_HOME", &m_rootText)
        , m_shared("QUILLVALE_SHARED_KEYCHAIN", nullptr)
        , m_recorder(makeRef<KeychainErrorRecorder>())
    {
        platform::Keychain::reset();
        restart();
        LKeychainItemWrapper::setErrorDelegate(m_recorder);
    }
    ~KeychainTestCase() override
    {
        LKeychainItemWrapper::setErrorDelegate(nullptr);
        platform::Keychain::reset();
        restart();
    }

    // As a new run of the game: no singleton is left, settings are read from disk again.
    static void restart()
    {
        LSharedKeychain::resetSharedKeychain();
        platform::UserDefaults::resetStandardUserDefaults();
    }

    static platform::Value mirrored(const std::string& key)
    {
        return platform::UserDefaults::standardUserDefaults()->objectForKey(key);
    }

    std::vector<platform::Error>& errors() { return m_recorder->errors; }

    testsupport::TemporaryFolder m_root;
    std::string m_rootText;
    testsupport::ScopedPathsSetting m_home;
    testsupport::ScopedPathsSetting m_shared;
    Ref<KeychainErrorRecorder> m_recorder;
};
