#pragma once

// The sample content's strings of one language: every file of content/strings/<language>
// in the source tree merged into one table, as the game's string table holds them. A file
// that does not read or parse fails the test.

#include "support/BuildTree.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

inline platform::Value sampleStrings(const char* language = "EN")
{
    platform::Value strings = platform::Value::dictionary();
    for (const std::filesystem::directory_entry& entry :
        std::filesystem::directory_iterator(std::filesystem::path(sourceTreePath("content")) / "strings" / language)) {
        platform::Expected<std::string> text = platform::readTextFile(entry.path());
        platform::Expected<platform::Value> table
            = text ? platform::parseJSON(*text) : platform::Expected<platform::Value>(text.error());
        if (!table) {
            ADD_FAILURE() << entry.path() << ": " << table.error().description();
            continue;
        }
        for (const std::string& key : table->keys())
            strings.set(key, (*table)[key]);
    }
    return strings;
}

} // namespace testsupport
