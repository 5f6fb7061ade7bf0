#pragma once

// The application's version numbers, from its information values.

#include "platform/foundation/Value.h"

#include <string>

namespace NSBundle {

// The information values: "CFBundleDisplayName" and "CFBundleName" (the names the user
// agent shows), "CFBundleShortVersionString" (the version players see) and
// "CFBundleVersion" (the build, sent to the server as the version and reported by
// analytics and the remote log).
const platform::Value& infoDictionary();
std::string shortVersionNumber();
std::string longVersionNumber();

} // namespace NSBundle

// The user's Documents folder, under the data root; empty when there is none.
std::string LDocumentsPath();
