#include "platform/services/LocalPlayer.h"

#include "platform/foundation/Services.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/StandInFiles.h"

#include <thread>

namespace platform {

namespace {

constexpr const char* kIdentityService = "identity";

Value defaultIdentity()
{
    auto player = [](const char* id, const char* alias) {
        return Value::dictionary({ { "playerID", id }, { "alias", alias } });
    };
    return Value::dictionary({ { "playerID", "G:1000001" }, { "alias", "Local Player" },
        { "friends",
            Value::array({ player("G:1000002", "Tansy"), player("G:1000003", "Pip"), player("G:1000004", "Mo") }) } });
}

} // namespace

LocalPlayer::LocalPlayer()
{
    std::string path = standin::devicePath("identity.json");
    Value kept = standin::readKept(path, Value::Type::Dictionary, kIdentityService);
    if (kept.isNull() || kept["playerID"].stringValue().empty()) {
        kept = defaultIdentity();
        standin::writeKept(path, kept, kIdentityService);
    }
    m_player = { kept["playerID"].stringValue(), kept["alias"].stringValue() };
    for (const Value& item : kept["friends"].arrayItems())
        if (!item["playerID"].stringValue().empty())
            m_friends.push_back({ item["playerID"].stringValue(), item["alias"].stringValue() });
}

Ref<LocalPlayer> LocalPlayer::shared()
{
    return Services::get<LocalPlayer>();
}

void LocalPlayer::authenticate(std::function<void(const Error* error)> completion)
{
    DeviceQueue::shared()->record(kIdentityService, "authenticate");
    Ref<LocalPlayer> protect(*this);
    standin::later(kAnswerDelay, [this, protect, completion = std::move(completion)] {
        Ref<DeviceQueue> device = DeviceQueue::shared();
        std::optional<DeviceEvent> answer = device->takeAnswer(DeviceEvent::Kind::Identity);
        bool ok = !answer || answer->answer == "ok";
        m_authenticated = ok;
        Value fields = Value::dictionary({ { "result", ok ? "ok" : "failed" } });
        if (ok)
            fields.set("playerID", m_player.playerID);
        if (!answer)
            fields.set("assumed", "signed in with the local player");
        device->record(kIdentityService, "authenticated", fields);
        if (ok) {
            completion(nullptr);
        } else {
            Error error(IdentityErrorDomain, 2,
                Value::dictionary({ { "NSLocalizedDescription", "The player could not be signed in." } }));
            completion(&error);
        }
    });
}

void LocalPlayer::loadFriends(std::function<void(std::vector<std::string> playerIDs, const Error* error)> completion)
{
    DeviceQueue::shared()->record(kIdentityService, "load-friends");
    Ref<LocalPlayer> protect(*this);
    standin::later(kAnswerDelay, [this, protect, completion = std::move(completion)] {
        if (!m_authenticated) {
            Error error(IdentityErrorDomain, 6,
                Value::dictionary({ { "NSLocalizedDescription", "The local player is not signed in." } }));
            completion({}, &error);
            return;
        }
        std::vector<std::string> ids;
        for (const GamePlayer& friendPlayer : m_friends)
            ids.push_back(friendPlayer.playerID);
        completion(std::move(ids), nullptr);
    });
}

void LocalPlayer::loadPlayers(
    const std::vector<std::string>& playerIDs, std::function<void(std::vector<GamePlayer> players)> completion)
{
    DeviceQueue::shared()->record(
        kIdentityService, "load-players", Value::dictionary({ { "count", int64_t(playerIDs.size()) } }));
    std::vector<GamePlayer> known = m_friends;
    known.push_back(m_player);
    std::vector<GamePlayer> found;
    for (const std::string& id : playerIDs)
        for (const GamePlayer& player : known)
            if (player.playerID == id)
                found.push_back(player);
    // The real service answers on a thread of its own.
    std::thread([found = std::move(found), completion = std::move(completion)]() mutable {
        completion(std::move(found));
    }).detach();
}

} // namespace platform
