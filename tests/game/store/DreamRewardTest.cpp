/*
 * Checks that a dream's random reward is rolled once, so that what the player was shown is what
 * gets paid, even after a save and a reload. The fixture loads the sample content and then a
 * reward with a random amount, which makes a second roll visible as another sum. The tests
 * complete a dream, ask for its reward and pass the dream through the save file or through the
 * archiver and loader. The reward is generated when it is first asked for, not when the dream is
 * completed, so a test that wants it saved must show it first.
 */
#include "game/model/saved/ModelTestFixture.h"

#include "base/core/LPersistableObjectArchiver.h"
#include "base/core/LPersistableObjectLoader.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/rewards/LReward.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "platform/foundation/FileUtil.h"

#include <filesystem>
#include <string>

namespace {

// A new game of the sample content with the real rewards, whose dream reward is a
// random amount: generating it again would pay another one.
class Store_DreamReward : public ModelTestFixture {
protected:
    Store_DreamReward()
    {
        QVStoreRewardServices::registerServices();
        QVDefinitions::resetLoadedLists();
        namespace fs = std::filesystem;
        for (const fs::directory_entry& file : fs::directory_iterator(fs::path(QV_CONTENT_DIR) / "definitions")) {
            platform::Expected<std::string> text = platform::readTextFile(file.path());
            if (text)
                loadDefinitions(*text);
        }
        // Loaded after the content so that this is the reward_dream in force. The soft amount is
        // drawn from so wide a range that two separate rolls would hardly agree by chance, while
        // the xp is fixed at 3.
        loadDefinitions(R"([{"def_type": "LRewardDef", "def_identifier": "reward_dream",
            "soft_currency": {"value": 1, "value_expression": "rand(1000000) + value"}, "xp": {"value": 3}}])");
    }
    ~Store_DreamReward() override { QVDefinitions::resetLoadedLists(); }

    // A new game in use with pip in its stable (no store here to give it a house).
    static Ref<QVSaveGame> newGameWithPip()
    {
        Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
        QVSaveGame::setLocalSaveGame(game);
        game->finalizeSaveGame(true);
        // Adds the pet only when the new game has not given it already, so the tests do not depend
        // on the town's starting pets.
        if (!game->stable()->petForPetDefIdentifier("pet_pip"))
            game->stable()->addNewPet(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "pet_pip"));
        return game;
    }
    static Ref<QVDreamModel> firstDreamOfPip(QVSaveGame& game)
    {
        Ref<QVPetModel> pip = game.stable()->petForPetDefIdentifier("pet_pip");
        EXPECT_TRUE(pip);
        // The mask must match at least one dream, as front() needs a list that is not empty. A
        // missing pet gives null, which the callers stop on.
        return pip ? pip->getDreamsForMask(1).front() : nullptr;
    }
    // Null when there is no reward or it is of another class, so the callers assert the result
    // before using it.
    static Ref<LReward> shownReward(QVDreamModel& dream) { return dynamicRefCast<LReward>(dream.displayReward()); }
};

} // namespace

TEST_F(Store_DreamReward, AnUncollectedDreamShowsAndPaysTheSameRewardAfterARestart)
{
    Ref<QVSaveGame> game = newGameWithPip();
    Ref<QVDreamModel> dream = firstDreamOfPip(*game);
    ASSERT_TRUE(dream);
    dream->completeDream();
    ASSERT_TRUE(dream->awaitingCollection());
    Ref<LReward> shown = shownReward(*dream);
    ASSERT_TRUE(shown);
    // Kept as an archive because the reloaded reward will be another object, and only the contents
    // can be compared.
    platform::Value shownArchive = shown->archive();
    // Saved after the reward was shown: before that there would be no amount in the file to keep.
    ASSERT_TRUE(game->serializeToDisk(QVSaveGame::kSaveFileName));

    // With no local game set, reading the file cannot reach the old game through it. The loaded
    // game is then made local before it is finalized, in the same order as a new one.
    QVSaveGame::setLocalSaveGame(nullptr);
    Ref<QVSaveGame> loaded = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    ASSERT_TRUE(loaded);
    QVSaveGame::setLocalSaveGame(loaded);
    loaded->finalizeSaveGame(false);
    Ref<QVDreamModel> again = firstDreamOfPip(*loaded);
    ASSERT_TRUE(again && again->awaitingCollection());
    Ref<LReward> reshown = shownReward(*again);
    ASSERT_TRUE(reshown);
    EXPECT_EQ(reshown->archive(), shownArchive) << "the reward shown before the restart";

    QVPlayerModel& player = *loaded->player();
    // The payment is measured as a difference, so the player's starting cash does not matter.
    int64_t soft = player.softCash();
    EXPECT_EQ(again->collectDream(), Ref<platform::Object>(reshown));
    EXPECT_EQ(player.softCash(), soft + shown->softCurrency()) << "paid as shown";
    EXPECT_FALSE(again->collectDream());
    EXPECT_EQ(player.softCash(), soft + shown->softCurrency()) << "paid once";
    // The key is in the record only between the rolling of the reward and its collection.
    platform::Value record = LPersistableObjectArchiver::persist(platform::Value(Ref<platform::Object>(again)));
    EXPECT_FALSE(record.contains("rwrd")) << "a collected reward is not kept";
}

// Records written before rewards were kept, or with a damaged reward, load and
// generate their reward once.
TEST_F(Store_DreamReward, ARecordWithoutAUsableRewardGeneratesItOnce)
{
    Ref<QVSaveGame> game = newGameWithPip();
    Ref<QVDreamModel> dream = firstDreamOfPip(*game);
    ASSERT_TRUE(dream);
    dream->completeDream();
    platform::Value record = LPersistableObjectArchiver::persist(platform::Value(Ref<platform::Object>(dream)));
    ASSERT_FALSE(record.contains("rwrd")) << "nothing generated yet";

    // The null stands for a record without the key. The other has a known definition but an array
    // where the xp amount belongs.
    const platform::Value stored[] = { platform::Value(),
        platform::Value::dictionary({ { "def", "reward_dream" }, { "xp", platform::Value::array({ 1, 2 }) } }) };
    for (const platform::Value& reward : stored) {
        platform::Value withReward = record;
        if (!reward.isNull())
            withReward.set("rwrd", reward);
        Ref<QVDreamModel> loaded = LPersistableObjectLoader::load(withReward).value().objectAs<QVDreamModel>();
        ASSERT_TRUE(loaded && loaded->awaitingCollection()) << withReward.description();
        Ref<LReward> first = shownReward(*loaded);
        ASSERT_TRUE(first) << withReward.description();
        // Asking twice must give the same object, not a second roll.
        EXPECT_EQ(shownReward(*loaded), first) << "generated once";
        platform::Value saved = LPersistableObjectArchiver::persist(platform::Value(Ref<platform::Object>(loaded)));
        // A damaged reward is replaced in the next save by the one generated in its place.
        EXPECT_EQ(saved["rwrd"], first->archive()) << "and kept from now on";
    }
}
