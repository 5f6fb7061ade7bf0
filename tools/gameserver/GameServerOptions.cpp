#include "gameserver/GameServerOptions.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gameserver {

namespace {

platform::Error optionError(std::string message)
{
    return platform::Error(
        "GameServerOptions", 1, platform::Value::dictionary({ { "NSLocalizedDescription", std::move(message) } }));
}

template <typename T> bool parseNumber(const std::string& text, T& out)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string GameServerOptions::usage()
{
    return "usage: quillvale-server --port PORT --content DIR [options]\n"
           "\n"
           "The local game server: speaks the game's protocol on http://127.0.0.1:PORT/ and\n"
           "serves the content pack under /res/. When it is ready it prints one line,\n"
           "\"listening http://127.0.0.1:<port>/\", on standard output. Stop it with Ctrl-C\n"
           "or SIGTERM.\n"
           "\n"
           "  --port PORT              port on 127.0.0.1; 0 picks a free one (default 0)\n"
           "  --content DIR            the content pack folder written by quillvale-content\n"
           "  --db FILE                SQLite store; without it a fresh in-memory store\n"
           "  --signing-key-file FILE  the signing key as 40 hexadecimal digits; otherwise\n"
           "                           QUILLVALE_SIGNING_KEY, otherwise the development key\n"
           "  --test-control           enable /__control/ (request records, counters, rules,\n"
           "                           flags, clock) and the test/echo path\n"
           "  --session-hours H        session lifetime (default 24)\n"
           "  --min-release-code N     older clients get UPGRADE_REQUIRED (default 0: none)\n"
           "  --product-prefix TEXT    store product identifier prefix\n"
           "                           (default org.example.quillvale)\n"
           "  --verbose                log request headers (secrets redacted)\n"
           "  --exit-with-parent       stop when the process that started the server ends\n"
           "                           (tests: a crashed test leaves no server behind)\n"
           "  --help                   this text\n"
           "\n"
           "Example, for local play:\n"
           "  quillvale-server --port 8080 --content build/content --db ~/.local/share/quillvale/server.db\n";
}

platform::Expected<GameServerOptions> GameServerOptions::parse(const std::vector<std::string>& arguments)
{
    GameServerOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool inlineValue = false;
        if (size_t equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            inlineValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };
        if (name == "--help" || name == "-h") {
            options.showHelp = true;
        } else if (name == "--test-control") {
            options.testControl = true;
        } else if (name == "--verbose") {
            options.verbose = true;
        } else if (name == "--exit-with-parent") {
            options.exitWithParent = true;
        } else if (name == "--port" || name == "--content" || name == "--db" || name == "--signing-key-file"
            || name == "--session-hours" || name == "--min-release-code" || name == "--product-prefix") {
            if (!takeValue())
                return optionError(name + " needs a value");
            if (name == "--port" && (!parseNumber(value, options.port) || options.port < 0 || options.port > 65535))
                return optionError("--port needs a port number");
            if (name == "--session-hours" && (!parseNumber(value, options.sessionHours) || !(options.sessionHours > 0)))
                return optionError("--session-hours needs a positive number");
            if (name == "--min-release-code" && !parseNumber(value, options.minReleaseCode))
                return optionError("--min-release-code needs a whole number");
            if (name == "--content")
                options.contentFolder = value;
            else if (name == "--db")
                options.databasePath = value;
            else if (name == "--signing-key-file")
                options.signingKeyFile = value;
            else if (name == "--product-prefix")
                options.productPrefix = value;
        } else {
            return optionError("unknown option " + name);
        }
    }
    if (options.showHelp)
        return options;
    if (options.contentFolder.empty())
        return optionError("--content DIR is required");
    std::error_code error;
    if (!std::filesystem::is_directory(options.contentFolder, error))
        return optionError("--content " + options.contentFolder + " is not a folder");
    return options;
}

platform::Expected<void> GameServerOptions::resolveSigningKey()
{
    if (!signingKeyFile.empty()) {
        std::ifstream file(signingKeyFile);
        std::stringstream text;
        text << file.rdbuf();
        std::optional<SigningKey> key = file ? MessageSigner::parseKey(text.str()) : std::nullopt;
        if (!key)
            return optionError("--signing-key-file must hold 40 hexadecimal digits");
        signingKey = *key;
        return {};
    }
    if (const char* setting = std::getenv("QUILLVALE_SIGNING_KEY"); setting && *setting) {
        std::optional<SigningKey> key = MessageSigner::parseKey(setting);
        if (!key)
            return optionError("QUILLVALE_SIGNING_KEY must be 40 hexadecimal digits");
        signingKey = *key;
    }
    return {};
}

} // namespace gameserver
