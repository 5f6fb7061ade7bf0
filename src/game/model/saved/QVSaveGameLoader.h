#pragma once

// The start-up choice of the saved game (the game-model loading step): ask the server
// for its copy ("data/get"), read the save file, choose, then put the game in use.
//
//   no local file, a server copy     -> the server copy
//   a local file and a server copy   -> the local file, with the server copy's revision
//   a local file, the request failed -> the local file, revision 0
//   a local file, no server copy     -> the local file, revision 0
//   neither, the server answered     -> a new game
//   no local file, the request failed-> the load fails and is tried again: a new game
//                                       here would later overwrite the server's copy
//   a save file that is damaged or unreadable is set aside first and counts as none;
//   one that cannot be set aside fails the load, so nothing is written over it
//
// The one-shot developer reset is spent by every load that puts a game in use (a
// failed load leaves it for the retry). The developer resets ("reset_user_one_shot",
// "reset_user_always") and a player who
// requires a new game discard the choice; a new game takes the server copy's revision
// when there was one, so its first upload is accepted.

#include "game/model/saved/QVSaveGame.h"
#include "platform/foundation/Error.h"

#include <functional>
#include <optional>

inline constexpr const char* QVSaveGameErrorDomain = "QVSaveGameErrorDomain";

class QVSaveGameLoader {
public:
    QVSaveGameLoader() = delete;

    enum class Source { LocalFile, ServerCopy, NewGame, None };
    enum ErrorCode : int64_t { ServerCopyUnavailable = 1, LocalFileUnusable = 2 };

    // What the server said about its copy.
    struct ServerAnswer {
        Ref<QVSaveGame> saveGame; // its revision already set from the reply
        bool requestFailed = false;
    };
    struct Choice {
        Ref<QVSaveGame> saveGame; // none when the load failed
        bool isNewGame = false;
        Source source = Source::None;
    };

    // The server copy in a "data/get" reply: the first record's "value" rebuilt, when it
    // is a saved game (anything else is no copy), with the record's "revision".
    static Ref<QVSaveGame> serverCopyFromReply(const platform::Value& reply);
    // The choice from the two copies (the developer resets read from the user defaults);
    // an error when there is nothing safe to put in use.
    static platform::Expected<Choice> chooseSaveGame(Ref<QVSaveGame> local, const ServerAnswer& server, int64_t userId);
    // Puts the chosen game in use: saved game in use, player id, auto-persist, post-load passes.
    static void useChoice(const Choice& choice, int64_t userId);

    // The whole step for the logged-in user; the completion runs on the main thread
    // with the game in use, or with the error of a failed load.
    static void loadSaveGameForUser(int64_t userId, std::function<void(const platform::Expected<Choice>&)> completion);
};
