/*
 * Turns a server reply and a save file into one saved game in use. The request goes out first and
 * the file is read only once the server has answered or failed, so the choice is made with both
 * results at hand. Both outcomes end in the same closure, which reads the file, chooses, puts the
 * choice in use and reports to the caller. Choosing and putting in use are separate steps, so a
 * failed choice returns before a game becomes the local one.
 */
#include "game/model/saved/QVSaveGameLoader.h"

#include "base/core/LLogMacro.h"
#include "base/network/LNetworkJSONRequest.h"
#include "base/network/LNetworkRequests.h"
#include "game/model/saved/QVPlayerModel.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/UserDefaults.h"

#include <memory>

namespace {

// The developer switches that throw the chosen game away.
bool developerResetRequested()
{
    Ref<platform::UserDefaults> defaults = platform::UserDefaults::standardUserDefaults();
    if (defaults->boolForKey("reset_user_one_shot")) {
        // Cleared and synchronised before the answer is returned, so the next start does not
        // discard a game again, even if this load is cut short later.
        defaults->setBool_forKey(false, "reset_user_one_shot");
        defaults->synchronize();
        return true;
    }
    // This switch is not cleared here: it discards the game at each load that gets this far, until
    // it is turned off elsewhere.
    return defaults->boolForKey("reset_user_always");
}

} // namespace

Ref<QVSaveGame> QVSaveGameLoader::serverCopyFromReply(const platform::Value& reply)
{
    const platform::Value& record = reply.get("data").at(0);
    const platform::Value& value = record.get("value");
    // A value that is not text counts as no copy, not as a failed request: the caller passes
    // requestFailed as false whenever the server replied.
    if (!value.isString())
        return {};
    platform::Expected<Ref<QVSaveGame>> read = QVSaveGame::fromJSON(value.stringValue());
    if (!read) {
        LLOG_ERROR(LogGroup::SaveGame, "Server copy of the saved game cannot be used: %@",
            read.error().localizedDescription());
        return {};
    }
    Ref<QVSaveGame> saveGame = std::move(read.value());
    // The revision comes from the record around the value, so it is copied onto the rebuilt game
    // here.
    if (saveGame)
        saveGame->setStorageRevision(record.get("revision").longLongValue());
    return saveGame;
}

// A null local game means that no usable file was found. The user id matters only when a new game
// has to be created.
platform::Expected<QVSaveGameLoader::Choice> QVSaveGameLoader::chooseSaveGame(
    Ref<QVSaveGame> local, const ServerAnswer& server, int64_t userId)
{
    Choice choice;
    if (local) {
        // The file does not hold a revision: take the server's, if it answered with one.
        local->setStorageRevision(server.saveGame ? server.saveGame->storageRevision() : 0);
        choice.saveGame = std::move(local);
        choice.source = Source::LocalFile;
    } else if (server.saveGame) {
        choice.saveGame = server.saveGame;
        choice.source = Source::ServerCopy;
    } else if (server.requestFailed) {
        // Nothing to go on: a new game now would replace the player's progress on the server.
        LLOG_ERROR(
            LogGroup::SaveGame, "No save file and the server copy could not be fetched; the load must be retried");
        return platform::Error(QVSaveGameErrorDomain, ServerCopyUnavailable,
            platform::Value::dictionary(
                { { "NSLocalizedDescription", "No save file and the server's copy could not be fetched" } }));
    }

    // Spent whenever a game is put in use, also when there is nothing to discard (a
    // fresh install): left armed, it would wipe the game of some later start.
    const bool developerReset = developerResetRequested();
    if (choice.saveGame && developerReset) {
        LLOG_INFO(LogGroup::SaveGame, "Developer reset: discarding the saved game");
        choice.saveGame = nullptr;
    }
    if (choice.saveGame) {
        // Asked of whichever copy was chosen, local or server. A game without a player is kept.
        Ref<QVPlayerModel> player = choice.saveGame->player();
        if (player && player->newSaveGameRequired()) {
            LLOG_INFO(LogGroup::SaveGame, "The stored player requires a new game");
            choice.saveGame = nullptr;
        }
    }
    // Reached with no copy at all or with one discarded above. If the server copy has revision 7
    // and a reset drops the game, the new one is given 7 as well; without a server copy its
    // revision is left as created.
    if (!choice.saveGame) {
        choice.saveGame = QVSaveGame::createDefaultSaveGameForPlayer(userId);
        if (server.saveGame)
            choice.saveGame->setStorageRevision(server.saveGame->storageRevision());
        choice.isNewGame = true;
        choice.source = Source::NewGame;
    }
    return choice;
}

// Takes a successful choice only. The game becomes the local one before the other calls, so code
// they reach that asks for the local game gets this one. Finalizing comes last and is told whether
// the game is new.
void QVSaveGameLoader::useChoice(const Choice& choice, int64_t userId)
{
    QV_ASSERT(choice.saveGame, "no saved game to put in use");
    QVSaveGame::setLocalSaveGame(choice.saveGame);
    choice.saveGame->updatePlayerId(userId);
    choice.saveGame->enableAutoPersist(true);
    choice.saveGame->finalizeSaveGame(choice.isNewGame);
}

void QVSaveGameLoader::loadSaveGameForUser(
    int64_t userId, std::function<void(const platform::Expected<Choice>&)> completion)
{
    // Each request callback holds its own copy of the closure below; through the shared pointer
    // both copies use one completion, which outlives this call.
    auto done = std::make_shared<std::function<void(const platform::Expected<Choice>&)>>(std::move(completion));
    auto finish = [userId, done](const ServerAnswer& server) {
        platform::Expected<Ref<QVSaveGame>> local = QVSaveGame::readSaveFile(QVSaveGame::kSaveFileName);
        // A file we could neither read nor move: no game may be put in use, since its
        // first save would replace the player's file.
        platform::Expected<Choice> choice = local
            ? chooseSaveGame(std::move(local.value()), server, userId)
            : platform::Expected<Choice>(platform::Error(QVSaveGameErrorDomain, LocalFileUnusable,
                platform::Value::dictionary({ { "NSLocalizedDescription", local.error().localizedDescription() } })));
        if (choice)
            useChoice(*choice, userId);
        // An empty completion is allowed. A failed choice is reported here too, with no game put
        // in use.
        if (*done)
            (*done)(choice);
    };
    LNetworkRequests::requestDataGet_finishedBlock_failedBlock(
        platform::Value::array({ QVSaveGame::modelKeyForPlayerId(userId) }),
        [finish](const platform::Value& reply) {
            finish({ serverCopyFromReply(reply), false });
        },
        [finish](const platform::Error& error) {
            LLOG_ERROR(LogGroup::SaveGame, "Could not fetch the server copy of the saved game: %@",
                error.localizedDescription());
            // With the failure noted, a local file still wins; only without one does this become a
            // failed load.
            finish({ nullptr, true });
        });
}
