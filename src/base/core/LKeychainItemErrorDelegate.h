#pragma once

// Told of every keychain error of any item wrapper (one delegate per process, set
// with LKeychainItemWrapper::setErrorDelegate). The item carries on with its
// user-defaults mirror whatever the delegate does.

#include "platform/foundation/Error.h"

class LKeychainItemWrapper;

class LKeychainItemErrorDelegate {
public:
    virtual void keychainItem_didEncounterError(LKeychainItemWrapper& item, const platform::Error& error) = 0;

protected:
    ~LKeychainItemErrorDelegate() = default;
};
