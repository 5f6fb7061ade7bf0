#pragma once

// Each definitions test starts from an empty registry with the game's classes
// registered, an empty shared string table and no split test, and leaves it so.

#include "base/core/QVGameUtilities.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/definitions/QVGameDef.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Services.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

class DefinitionsFixture : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }

    static void resetAll()
    {
        LGameDefinition::clearDefinitions();
        LStringTable::setSharedStrings({});
        QVGameDef::setTestId_andGroupId(std::nullopt, std::nullopt);
        platform::Services::remove<QVGameUtilitiesProvider>();
        QVDefinitions::definitionSetup();
    }

    // Loads records written as JSON text (an array).
    static LGameDefinition::LoadSummary load(std::string_view json)
    {
        platform::Expected<platform::Value> records = platform::parseJSON(json);
        EXPECT_TRUE(records.hasValue()) << json;
        return LGameDefinition::loadDefinitions(records.hasValue() ? *records : platform::Value());
    }

    static platform::Value json(std::string_view text)
    {
        platform::Expected<platform::Value> value = platform::parseJSON(text);
        EXPECT_TRUE(value.hasValue()) << text;
        return value.hasValue() ? *value : platform::Value();
    }

    // Runs the block and returns the reason of the LGameDefinitionNotFoundException it
    // raised ("" when it raised none).
    template <typename Block> static std::string notFoundReason(Block&& block)
    {
        try {
            block();
        } catch (const platform::NamedException& exception) {
            EXPECT_EQ(exception.name(), "LGameDefinitionNotFoundException");
            return exception.reason();
        }
        return {};
    }
};
