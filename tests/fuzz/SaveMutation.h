#pragma once

// The saved-game mutation run, shared by the fuzz target and the model tests: every
// node of a played save (the tree qv-town saves) removed, nulled, made huge,
// negative or of the wrong type, and each damaged save played as the game plays it:
// read at start (set aside when damaged), put in use and finished as a stored game,
// run for two hours of game time with its timers and saved again. The game started
// from the damaged save must save a file that reads back as a game.
//
// The world is started as the game starts it: the sample definitions, the sample
// store data as the shared catalogue, the store's and the rewards' services.

#include "base/core/LGameTimer.h"
#include "base/core/LLocalFileManager.h"
#include "base/core/LLogger.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "game/store/services/QVStoreTownServices.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace savemutation {

enum class Mutation { Remove, Null, Huge, HugeNegative, MinusOne, WrongType };
constexpr Mutation kAllMutations[] = { Mutation::Remove, Mutation::Null, Mutation::Huge, Mutation::HugeNegative,
    Mutation::MinusOne, Mutation::WrongType };

inline const char* mutationName(Mutation mutation)
{
    switch (mutation) {
    case Mutation::Remove:
        return "removed";
    case Mutation::Null:
        return "null";
    case Mutation::Huge:
        return "huge";
    case Mutation::HugeNegative:
        return "huge negative";
    case Mutation::MinusOne:
        return "-1";
    case Mutation::WrongType:
        return "wrong type";
    }
    return "?";
}

// A node's place in the tree: dictionary keys and array indexes from the root.
using PathStep = std::variant<std::string, size_t>;
using Path = std::vector<PathStep>;

inline std::string pathText(const Path& path)
{
    std::string text;
    for (const PathStep& step : path) {
        if (const std::string* key = std::get_if<std::string>(&step))
            text += "/" + *key;
        else
            text += "/" + std::to_string(std::get<size_t>(step));
    }
    return text.empty() ? "/" : text;
}

// Every node below the root, parents before their children.
inline void collectPaths(const platform::Value& node, Path& at, std::vector<Path>& out)
{
    if (node.isDictionary()) {
        for (const platform::Value::Entry& entry : node.dictionaryEntries()) {
            at.emplace_back(std::string(entry.key));
            out.push_back(at);
            collectPaths(entry.value, at, out);
            at.pop_back();
        }
    } else if (node.isArray()) {
        for (size_t index = 0; index < node.size(); ++index) {
            at.push_back(index);
            out.push_back(at);
            collectPaths(node[index], at, out);
            at.pop_back();
        }
    }
}

inline std::vector<Path> nodePaths(const platform::Value& root)
{
    std::vector<Path> paths;
    Path at;
    collectPaths(root, at, paths);
    return paths;
}

inline platform::Value replacement(const platform::Value& node, Mutation mutation)
{
    using Limits = std::numeric_limits<int64_t>;
    switch (mutation) {
    case Mutation::Null:
        return platform::Value();
    case Mutation::Huge:
        if (node.isDouble())
            return platform::Value(1e300);
        if (node.isString())
            return platform::Value(std::string(1 << 16, '9'));
        if (node.isArray() && !node.empty())
            return platform::Value::array(std::vector<platform::Value>(1000, node[0]));
        return platform::Value(static_cast<long long>(Limits::max()));
    case Mutation::HugeNegative:
        return node.isDouble() ? platform::Value(-1e300) : platform::Value(static_cast<long long>(Limits::min()));
    case Mutation::MinusOne:
        return platform::Value(-1);
    case Mutation::WrongType:
        if (node.isNumber())
            return platform::Value::dictionary({ { "x", 1 } });
        if (node.isString())
            return platform::Value(7);
        if (node.isArray())
            return platform::Value("text");
        if (node.isDictionary())
            return platform::Value::array({ 1, "two" });
        return platform::Value("text");
    case Mutation::Remove:
        break;
    }
    return platform::Value();
}

inline void applyAt(platform::Value& node, const Path& path, size_t depth, Mutation mutation)
{
    const PathStep& step = path[depth];
    const bool last = depth + 1 == path.size();
    if (const std::string* key = std::get_if<std::string>(&step)) {
        if (!node.isDictionary() || !node.contains(*key))
            return;
        if (last && mutation == Mutation::Remove) {
            node.remove(*key);
            return;
        }
        platform::Value child = node[*key];
        if (last)
            child = replacement(child, mutation);
        else
            applyAt(child, path, depth + 1, mutation);
        node.set(*key, std::move(child));
        return;
    }
    size_t index = std::get<size_t>(step);
    if (!node.isArray() || index >= node.size())
        return;
    std::vector<platform::Value>& items = node.mutableArrayItems();
    if (last && mutation == Mutation::Remove)
        items.erase(items.begin() + std::ptrdiff_t(index));
    else if (last)
        items[index] = replacement(items[index], mutation);
    else
        applyAt(items[index], path, depth + 1, mutation);
}

// The tree with the node at the path mutated; a path the tree no longer has (an
// earlier mutation removed it) changes nothing.
inline void mutate(platform::Value& root, const Path& path, Mutation mutation)
{
    if (!path.empty())
        applyAt(root, path, 0, mutation);
}

// The reward screen: every reward posted is paid at once. Answers the observer.
inline Ref<platform::Object> payPostedRewards()
{
    return platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        QVGameEvent::kGrantReward, nullptr, [](platform::Notification& notification) {
            Ref<QVGrantRewardNotificationData> data
                = dynamicRefCast<QVGrantRewardNotificationData>(notification.object());
            if (!data || !data->hasReward())
                return;
            data->generateReward();
            data->grantImmediateReward();
        });
}

// The sample content's definition records (every file of content/definitions, as
// the content tool packs them) and its store data.
inline bool startWorld(const std::filesystem::path& contentDir)
{
    namespace fs = std::filesystem;
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    QVStoreRewardServices::registerServices();
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(contentDir / "definitions", ignored))
        if (entry.path().extension() == ".json")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    platform::Value records = platform::Value::array();
    for (const fs::path& file : files) {
        platform::Expected<std::string> text = platform::readTextFile(file);
        platform::Expected<platform::Value> parsed
            = text ? platform::parseJSON(*text) : platform::Expected<platform::Value>(text.error());
        if (!parsed)
            return false;
        for (const platform::Value& record : parsed->arrayItems())
            records.append(record);
    }
    LGameDefinition::loadDefinitions(records);
    platform::Expected<std::string> storeText = platform::readTextFile(contentDir / "store" / "store.json");
    platform::Expected<platform::Value> store
        = storeText ? platform::parseJSON(*storeText) : platform::Expected<platform::Value>(storeText.error());
    if (!store)
        return false;
    LStore::registerStoreClasses();
    LStore::initSingletonWithData(*store);
    QVStoreCatalogueServices::registerServices();
    QVSaveGameClasses::registerAll();
    QVStoreTownServices::registerShared();
    static Ref<platform::Object> rewardScreen = payPostedRewards();
    return true;
}

enum class Outcome { SetAside, Played, Failed };

// Plays the tree as a save file. Failed: the process would have lost the game (a
// file that neither loads nor is set aside, or a game whose next save does not read
// back); the reason is in `why`.
inline Outcome playSave(const std::string& json, std::string& why, double gameSeconds = 2 * 3600)
{
    namespace fs = std::filesystem;
    LLocalFileManager& files = LLocalFileManager::getInstance();
    const fs::path file = fs::path(files.rootPath()) / QVSaveGame::kSaveFileName;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(files.rootPath(), ignored))
        fs::remove_all(entry.path(), ignored);
    if (!platform::writeFileAtomically(file, json)) {
        why = "the save file could not be written";
        return Outcome::Failed;
    }
    platform::Expected<Ref<QVSaveGame>> read = QVSaveGame::readSaveFile(QVSaveGame::kSaveFileName);
    if (!read) {
        why = "the damaged file was neither loaded nor set aside: " + read.error().localizedDescription();
        return Outcome::Failed;
    }
    Ref<QVSaveGame> game = read.value();
    if (!game)
        return platform::fileExists(file) ? (why = "a file that gave no game is still in place", Outcome::Failed)
                                          : Outcome::SetAside;
    QVSaveGame::setLocalSaveGame(game);
    game->updatePlayerId(42);
    game->finalizeSaveGame(false);
    LGameTimer::sharedTimer()->startTimer();
    platform::RunLoop::main().runFor(gameSeconds);
    bool saved = game->serializeToDisk(QVSaveGame::kSaveFileName);
    QVSaveGame::setLocalSaveGame(nullptr);
    LGameTimer::resetSharedTimer();
    platform::RunLoop::main().reset();
    game = nullptr;
    if (!saved) {
        why = "the played game was not saved";
        return Outcome::Failed;
    }
    platform::Expected<Ref<QVSaveGame>> again = QVSaveGame::readSaveFile(QVSaveGame::kSaveFileName);
    if (!again || !again.value()) {
        why = "the game saved after play does not read back";
        return Outcome::Failed;
    }
    return Outcome::Played;
}

} // namespace savemutation
