// qv-social: two players' devices against one running local game server, headless: friends
// found through the server, a gift from one reaching the other's tracker and applied once,
// the server's grant and offer-wall messages applied once (and those from senders they do
// not accept refused), and a tutorial played through the tracker.
//
//   quillvale-server --test-control --port 8080 &
//   qv-social --server http://127.0.0.1:8080/ [--out DIR] [--scene NAME [--script FILE]]
//
// packs the sample content into DIR (default: a new temporary folder), then runs each scene
// (or the one named): a run script whose lines are the probe's verbs (see SocialProbe.h;
// --script replaces the scene's own). Each device verb is one launch of the game on that
// device, with the data root DIR/<scene>/<device>; the devices' player identities are
// written there first. Prints what every launch does, one a line ("<device> <what>").
// Exits 0 on success, 1 when packing, the server or a verb fails (the reason on standard
// error), 2 on wrong usage.

#include "SamplePack.h"
#include "SocialProbe.h"

#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/RunScript.h"
#include "platform/foundation/crypto/Signature.h"
#include "platform/net/SyncRequest.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr const char* kProgram = "qv-social";

int probeFail(const std::string& message)
{
    return CommandLine::fail(kProgram, message);
}

// A word for the shell, quoted.
std::string shellWord(const std::string& word)
{
    std::string text = "'";
    for (char c : word)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

std::string ownProgram(const char* argv0)
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string(argv0) : self.string();
}

bool packContent(const std::string& outDir, std::string& packDir)
{
    packDir = outDir + "/pack";
    if (samplepack::copyBuiltSamplePack(packDir, outDir + "/bundle"))
        return true;
    std::string command = shellWord(QV_CONTENT_TOOL) + " --out " + shellWord(packDir) + " --bundle "
        + shellWord(outDir + "/bundle") + " > /dev/null";
    return std::system(command.c_str()) == 0;
}

// The device side: start-up, the verb, the save.
int runDevice(
    const std::string& name, const std::string& serverURL, const std::string& packDir, const std::string& verbLine)
{
    SocialDevice device;
    device.name = name;
    std::string verb = verbLine.substr(0, verbLine.find(' '));
    std::string text = verb.size() < verbLine.size() ? verbLine.substr(verb.size() + 1) : std::string();
    auto found = SocialRegistry::deviceVerbs().find(verb);
    if (found == SocialRegistry::deviceVerbs().end())
        return probeFail("no device verb \"" + verb + "\"");
    if (!startDevice(device, serverURL, packDir))
        return 1;
    device.say("> " + verbLine);
    bool ok = found->second(device, text);
    settleDevice(5);
    if (!finishDevice(device))
        return 1;
    return ok ? 0 : 1;
}

bool runScene(SocialProbe& probe, const SocialScene& scene, const std::string& scriptText)
{
    std::printf("== %s: %s\n", scene.name.c_str(), scene.what.c_str());
    std::fflush(stdout);
    probe.scene = scene.name;
    probe.userIds.clear();
    std::vector<std::string> verbs;
    for (const auto& [name, verb] : SocialRegistry::probeVerbs())
        verbs.push_back(name);
    for (const auto& [name, verb] : SocialRegistry::deviceVerbs())
        verbs.push_back(name);
    Expected<RunScript> script = RunScript::parse(scriptText, scene.name + ".run", verbs);
    if (!script)
        return probeFail(script.error().localizedDescription()), false;
    // One identity service signs for every device, as the real one does; the server trusts
    // its key, so each player can prove and link its own identity.
    Expected<Ed25519KeyPair> service = generateEd25519KeyPair();
    if (!service)
        return probeFail("no identity key: " + service.error().localizedDescription()), false;
    if (probe.control("POST", "identity-keys", toJSON(Value::dictionary({ { "publicKey", service->publicKeyPEM } })))
            .isNull())
        return probeFail("the server does not take the identity service's key"), false;
    for (const auto& [device, identity] : scene.identities) {
        fs::path file = fs::path(probe.dataRoot(device)) / "Library" / "Device" / "identity.json";
        std::error_code error;
        fs::create_directories(file.parent_path(), error);
        if (!writeFileAtomically(file, std::string_view(toJSON(identity)))
            || !writeFileAtomically(
                file.parent_path() / "identity-key.pem", std::string_view(service->privateKeyPEM), FileMode::OwnerOnly))
            return probeFail("cannot write " + file.string()), false;
    }
    for (const DeviceEvent& event : script->events()) {
        if (event.kind == DeviceEvent::Kind::End)
            break;
        if (event.kind != DeviceEvent::Kind::Custom)
            return probeFail(scene.name + ": only the probe's verbs are played here, not \"" + event.verb + "\""),
                   false;
        bool ok = false;
        if (auto verb = SocialRegistry::probeVerbs().find(event.verb); verb != SocialRegistry::probeVerbs().end()) {
            ok = verb->second(probe, event.text);
        } else {
            std::string device = event.text.substr(0, event.text.find(' '));
            std::string rest = device.size() < event.text.size() ? event.text.substr(device.size() + 1) : "";
            // Other devices named in the line stand for their players' identity ids.
            for (const auto& [other, identity] : scene.identities)
                if (rest == other)
                    rest = identity["playerID"].stringValue();
            ok = probe.launch(device, rest.empty() ? event.verb : event.verb + " " + rest);
        }
        if (!ok)
            return probeFail(scene.name + ": \"" + event.verb + " " + event.text + "\" failed"), false;
    }
    return true;
}

} // namespace

std::vector<SocialScene>& SocialRegistry::scenes()
{
    static std::vector<SocialScene> list;
    return list;
}

std::map<std::string, SocialProbeVerb>& SocialRegistry::probeVerbs()
{
    static std::map<std::string, SocialProbeVerb> verbs;
    return verbs;
}

std::map<std::string, SocialDeviceVerb>& SocialRegistry::deviceVerbs()
{
    static std::map<std::string, SocialDeviceVerb> verbs;
    return verbs;
}

std::string SocialProbe::dataRoot(const std::string& device) const
{
    return outDir + "/" + scene + "/" + device;
}

Value SocialProbe::control(const std::string& method, const std::string& path, const std::string& body)
{
    if (method != "POST")
        return {};
    Expected<SyncRequest::Response> reply = SyncRequest::post(serverURL + "__control/" + path, body,
        { { "Content-Type", "application/json" } }, SyncRequest::defaultOptions());
    if (!reply || reply->statusCode != 200) {
        std::fprintf(
            stderr, "qv-social: test control %s failed%s\n", path.c_str(), reply ? (": " + reply->body).c_str() : "");
        return {};
    }
    Expected<Value> parsed = parseJSON(reply->body);
    return parsed ? *parsed : Value();
}

bool SocialProbe::launch(const std::string& device, const std::string& verbLine)
{
    std::string command = "QUILLVALE_HOME=" + shellWord(dataRoot(device)) + " " + shellWord(program) + " --device "
        + shellWord(device) + " --server " + shellWord(serverURL) + " --pack " + shellWord(packDir) + " --verb "
        + shellWord(verbLine);
    FILE* output = ::popen(command.c_str(), "r");
    if (!output)
        return false;
    char line[4096];
    while (std::fgets(line, sizeof line, output)) {
        std::fputs(line, stdout);
        long long id = 0;
        if (std::sscanf(line, "%*s userId %lld", &id) == 1)
            userIds[device] = id;
    }
    std::fflush(stdout);
    return ::pclose(output) == 0;
}

int main(int argc, char** argv)
{
    std::string serverURL, outDir, sceneName, scriptFile, device, packDir, verbLine;
    CLI::App app("Two players' devices against one running local game server (started with --test-control): "
                 "friends, gifts, the server's messages and the tutorial tracker, printed as they happen.",
        kProgram);
    CommandLine::addStandardFlags(app);
    app.add_option("--server", serverURL, "The game server's base URL, e.g. http://127.0.0.1:8080/")->required();
    app.add_option("--out", outDir,
        "Folder for the content pack and the devices' data roots (default: a new "
        "temporary folder)");
    app.add_option("--scene", sceneName, "Run only this scene (friends, gift, messages, tutorial, ...)");
    app.add_option("--script", scriptFile, "Run this run script instead of the scene's own (needs --scene)");
    // One launch of the game on a device: what the driver runs for each device verb.
    app.add_option("--device", device)->group("");
    app.add_option("--pack", packDir)->group("");
    app.add_option("--verb", verbLine)->group("");
    if (std::optional<int> status = CommandLine::parse(app, argc, argv))
        return *status;
    if (!serverURL.empty() && serverURL.back() != '/')
        serverURL += '/';
    if (!device.empty())
        return runDevice(device, serverURL, packDir, verbLine);
    if (!scriptFile.empty() && sceneName.empty())
        return CommandLine::usageError(app, "--script needs --scene");

    SocialProbe probe;
    probe.serverURL = serverURL;
    probe.program = ownProgram(argv[0]);
    if (outDir.empty()) {
        outDir = (fs::temp_directory_path() / "qv-social-XXXXXX").string();
        if (!::mkdtemp(outDir.data()))
            return probeFail("cannot make a temporary folder");
    }
    probe.outDir = fs::absolute(outDir).string();
    if (!packContent(probe.outDir, probe.packDir))
        return probeFail("packing the sample content failed");

    bool found = false;
    for (const SocialScene& scene : SocialRegistry::scenes()) {
        if (!sceneName.empty() && scene.name != sceneName)
            continue;
        found = true;
        std::string script = scene.script;
        if (!scriptFile.empty()) {
            Expected<std::string> text = readTextFile(scriptFile);
            if (!text)
                return probeFail(text.error().localizedDescription());
            script = *text;
        }
        if (!runScene(probe, scene, script))
            return 1;
    }
    if (!found)
        return CommandLine::usageError(app, "no scene \"" + sceneName + "\"");
    return 0;
}
