/*
 * Builds the localized-text keys of the game's definitions and holds the split-test pair that can
 * extend them. The pair is process-wide, so setting it changes the keys built from the next call
 * on, whichever definition asks.
 */
#include "game/model/definitions/QVGameDef.h"

#include "game/model/definitions/LStringTable.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/SharedSlot.h"

QV_DEFINE_CLASS(QVGameDef, LGameDefinition, builder)
{
}

namespace {

struct SplitTest {
    std::optional<std::string> testId;
    std::optional<std::string> groupId;
};

SplitTest& splitTest()
{
    static platform::SharedSlot<SplitTest> shared;
    return shared.value();
}

} // namespace

void QVGameDef::setTestId_andGroupId(std::optional<std::string> testId, std::optional<std::string> groupId)
{
    splitTest() = { std::move(testId), std::move(groupId) };
}

const std::optional<std::string>& QVGameDef::testId()
{
    return splitTest().testId;
}

const std::optional<std::string>& QVGameDef::groupId()
{
    return splitTest().groupId;
}

std::string QVGameDef::fullStringTableKeyForKey_type_identifier(
    std::string_view key, std::string_view type, std::string_view identifier)
{
    const SplitTest& test = splitTest();
    // Both values are needed: for EmoteDef, Emote_Sun and key name, test t1 with group a gives
    // EmoteDef.Emote_Sun.name.t1.a; with either one unset the key is EmoteDef.Emote_Sun.name.
    if (test.testId && test.groupId)
        return platform::stringWithFormat("%@.%@.%@.%@.%@", type, identifier, key, *test.testId, *test.groupId);
    return platform::stringWithFormat("%@.%@.%@", type, identifier, key);
}

bool QVGameDef::hasLocalizedStringForKey(std::string_view key) const
{
    // While both test values are set just the longer key is looked up, so a text present under the
    // plain key alone counts as missing.
    return LStringTable::sharedStrings()->hasKey(
        fullStringTableKeyForKey_type_identifier(key, definitionType(), definitionIdentifier()));
}
