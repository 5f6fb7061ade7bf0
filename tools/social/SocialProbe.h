#pragma once

// What qv-social's parts share. The probe plays two devices of two players ("a" and
// "b", each its own data root) against one running local game server. A scene is a run
// script whose lines are the probe's own verbs, in order:
//
//   launch a                  device a starts the game: logs in, loads or makes its saved
//                             game, signs in its player identity, registers the inbox's
//                             message types, refreshes its friends and links its login;
//                             then it saves and quits (every device verb starts the same way)
//   gift b a                  device b sends device a's player a gift
//   poll a                    device a polls its inbox once and delivers what came
//   apply-gifts a             device a applies the gifts waiting in its tracker
//   tutorial a ID             device a starts tutorial ID and plays it to its end
//   inject a TYPE FROM BODY   the server gets a message of TYPE for a's player from user
//                             FROM (0: the server itself) with that JSON body
//   end
//
// Each device verb is one launch of the game on that device: a process of its own with
// that data root, so what it leaves is what the saved game, the keychain and the
// server kept. Other files add scenes and verbs through the registrars below.

#include "platform/foundation/Value.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// One launch of the game on a device, inside its own process.
struct SocialDevice {
    std::string name; // "a" or "b"
    int64_t userId = 0;
    // Prints "<device> <what>" on standard output.
    void say(const std::string& what) const;
};

// The driver: the server, the folders and what the devices told it.
struct SocialProbe {
    std::string serverURL;
    std::string outDir; // the data roots "<out>/<scene>/<device>" and the content pack
    std::string packDir;
    std::string program; // this program, for the device launches
    std::string scene;
    std::map<std::string, int64_t> userIds; // by device, from their launches
    // A test-control call on the server; the parsed reply (null when it failed).
    platform::Value control(const std::string& method, const std::string& path, const std::string& body = "{}");
    // One launch of the device with that verb line; false when it failed.
    bool launch(const std::string& device, const std::string& verbLine);
    // "<out>/<scene>/<device>"
    std::string dataRoot(const std::string& device) const;
};

// A scene: its name, what it shows and its run script.
struct SocialScene {
    std::string name;
    std::string what;
    std::string script;
    // Before the first line: the devices' identities (player id, alias, friends), by device.
    std::map<std::string, platform::Value> identities;
};

// Verbs the driver runs itself (the text after the verb); false when it failed.
using SocialProbeVerb = std::function<bool(SocialProbe& probe, const std::string& text)>;
// Verbs a device runs after its start-up (the text after "VERB DEVICE"); false when it failed.
using SocialDeviceVerb = std::function<bool(SocialDevice& device, const std::string& text)>;

struct SocialRegistry {
    static std::vector<SocialScene>& scenes();
    static std::map<std::string, SocialProbeVerb>& probeVerbs();
    static std::map<std::string, SocialDeviceVerb>& deviceVerbs();
};

// A file's scenes and verbs join the probe when the program starts:
//   static SocialRegistrar notifyScenes([] { SocialRegistry::scenes().push_back({...}); });
struct SocialRegistrar {
    explicit SocialRegistrar(const std::function<void()>& add) { add(); }
};

// Device side
// The game's start-up on this device; false (with a message) when it fails.
bool startDevice(SocialDevice& device, const std::string& serverURL, const std::string& packDir);
// Saves the game and the defaults; false when the save fails.
bool finishDevice(SocialDevice& device);
// Runs the main loop until the condition holds or the seconds pass; whether it held.
bool runDeviceUntil(const std::function<bool()>& condition, double seconds);
// Runs the main loop until no transfer has run for a moment (at most `seconds`).
void settleDevice(double seconds = 20);

// An identity file's contents: {"playerID", "alias", "friends": [{"playerID", "alias"}]}.
platform::Value socialIdentity(const std::string& playerId, const std::string& alias,
    const std::vector<std::pair<std::string, std::string>>& friends);
