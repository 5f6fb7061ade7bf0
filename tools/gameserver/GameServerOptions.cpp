/*
 * Turns the command line into a GameServerOptions value and then loads the keys it names. One
 * description of the options, bound to the fields of an options object, serves both parsing and
 * the help text. parse() fills the fields, checks what the option ranges cannot and settles the
 * content folder, but only records the names of key files. The three resolve methods read those
 * names, so they come after parse(), and each replaces its key only once the new one has passed
 * its check. Errors carry one code for a wrong command line and another for a file, folder or key
 * that cannot be used.
 */
#include "gameserver/GameServerOptions.h"

#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/crypto/Signature.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gameserver {

namespace {

platform::Error optionError(int64_t code, std::string message)
{
    return platform::Error(
        "GameServerOptions", code, platform::Value::dictionary({ { "NSLocalizedDescription", std::move(message) } }));
}

// The folder of the running program, from the kernel's own record of it.
std::filesystem::path programFolder()
{
    // The overload with an error code keeps a failed read from throwing; the result is then an
    // empty path. A program at /opt/game/quillvale-server gives /opt/game.
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

// One command line description for parsing and for the help text.
struct CommandLine {
    CLI::App app { "The local game server: speaks the game's protocol on http://127.0.0.1:PORT/ and serves a\n"
                   "content pack under /res/. As soon as it listens it prints one line,\n"
                   "\"listening http://127.0.0.1:<port>/\", on standard output (requests made from then on\n"
                   "are answered once its store and content are open), and a second one, \"ready\", once\n"
                   "they are open; a server that cannot open them exits instead. Stop it with Ctrl-C or\n"
                   "SIGTERM.",
        "quillvale-server" };

    // CLI11 keeps references to the fields passed here and writes to them while parsing. The
    // options object must therefore outlive this one, and a field keeps its default when its
    // option is not given.
    explicit CommandLine(GameServerOptions& options)
    {
        app.set_help_flag("-h,--help", "Print this help and exit");
        app.add_flag("--version", options.showVersion, "Print the version and exit");
        // The handle is kept so that --listen-fd can exclude this option: giving both is a parse
        // error, since a socket that already listens has its port.
        CLI::Option* port = app.add_option("--port", options.port, "Port on 127.0.0.1; 0 picks a free one (default 0)")
                                ->check(CLI::Range(0, 65535));
        // Descriptors 0, 1 and 2 are the standard streams, so the range starts at 3.
        app.add_option("--listen-fd", options.listenDescriptor,
               "Serve on the socket open as descriptor N, bound to 127.0.0.1 and listening\n"
               "(a game that starts its own server makes it, so that it knows the address at once)")
            ->type_name("N")
            ->check(CLI::Range(3, 65535))
            ->excludes(port);
        // The folder is not checked here, because an empty value stands for the sample content,
        // which parse() has to look up first.
        app.add_option("--content", options.contentFolder,
            "The content pack folder written by quillvale-content (default: the sample content\n"
            "packed by the build next to this program)");
        app.add_option("--db", options.databasePath, "SQLite store; without it a fresh in-memory store");
        app.add_option("--signing-key-file", options.signingKeyFile,
            "The signing key as 40 hexadecimal digits; otherwise QUILLVALE_SIGNING_KEY,\n"
            "otherwise the development key");
        app.add_option("--receipt-key", options.receiptKeyFile,
            "The public key (PEM) of the store that signs purchase receipts; without it every\n"
            "receipt is refused");
        app.add_option("--identity-key", options.identityKeyFile,
            "The public key (PEM) of the identity service that proves its players' ids; without\n"
            "it no identity-service login is registered, logged in with or linked");
        app.add_flag("--test-control", options.testControl,
            "Enable /__control/ (request records, counters, rules, flags, clock) and the\ntest/echo path");
        // The lower bound is a sixtieth of an hour, so the shortest session is one minute.
        app.add_option("--session-hours", options.sessionHours, "Session lifetime in hours (default 24)")
            ->check(CLI::Range(1.0 / 60, GameServerOptions::kMaxSessionHours));
        app.add_option(
               "--min-release-code", options.minReleaseCode, "Older clients get UPGRADE_REQUIRED (default 0: none)")
            ->check(CLI::Range(int64_t(0), GameServerOptions::kMaxReleaseCode));
        app.add_option("--product-prefix", options.productPrefix,
            "Store product identifier prefix (default org.example.quillvale)");
        app.add_option("--header-seconds", options.headerSeconds,
               "Time a client has to send a request's headers before it is cut off (default 10)")
            ->check(CLI::Range(0.001, GameServerOptions::kMaxHeaderSeconds));
        app.add_option("--header-grace-seconds", options.headerGraceSeconds,
               "While other connections wait for a thread, a request still sending its headers\n"
               "after this long is cut off (default 1)")
            ->check(CLI::Range(0.001, GameServerOptions::kMaxHeaderSeconds));
        app.add_flag("--verbose", options.verbose, "Log request headers (secrets redacted)");
        app.add_option("--log-file", options.logFile,
            "Log to this file (standard error too) instead of standard error; past\n"
            "--log-max-bytes it is renamed FILE.1 and started anew");
        // The limit runs from 1 KiB to 1 TiB (2 to the power of 40). The bounds are uint64_t
        // because shifting a 32-bit 1 by 40 places would be undefined.
        app.add_option("--log-max-bytes", options.logMaxBytes, "The log file's size limit (default 4 MiB)")
            ->check(CLI::Range(uint64_t(1024), uint64_t(1) << 40));
        app.add_flag("--exit-with-parent", options.exitWithParent,
            "Stop when the process that started the server ends (tests: a crashed test\n"
            "leaves no server behind)");
        app.add_option("--clock-file", options.clockFile,
               "Keep the time a game in virtual time writes to FILE instead of the system clock's\n"
               "(the game that starts the server makes the file)")
            ->type_name("FILE");
        app.footer("Example, for local play:\n"
                   "  quillvale-server --port 8080 --db ~/.local/share/quillvale/server.db");
    }
};

} // namespace

std::string GameServerOptions::usage()
{
    // The description needs fields to bind to, so a throwaway object supplies them; nothing is
    // parsed into it.
    GameServerOptions options;
    return CommandLine(options).app.help();
}

std::string GameServerOptions::shortUsage()
{
    GameServerOptions options;
    return platform::CommandLine::usage(CommandLine(options).app);
}

std::string GameServerOptions::version()
{
    return platform::CommandLine::versionLine("quillvale-server");
}

// Requests for help or the version return before the content folder is looked at, so they work
// without one. Any other successful result has finite times and a contentFolder that was a
// directory when it was checked.
platform::Expected<GameServerOptions> GameServerOptions::parse(const std::vector<std::string>& arguments)
{
    GameServerOptions options;
    CommandLine commandLine(options);
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        // The parser takes arguments off the back of the vector: "--port 8080" is stored as
        // "8080", "--port", so the option's name comes off first.
        commandLine.app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler stands first; behind the other one,
        // a request for help would be reported as a usage error.
        options.showHelp = true;
        return options;
    } catch (const CLI::ParseError& error) {
        return optionError(kUsageError, error.what());
    }
    if (options.showVersion)
        return options;
    // NaN passes a range check.
    if (!std::isfinite(options.sessionHours))
        return optionError(kUsageError, "--session-hours: a number of hours is expected");
    // A NaN let through here would reach the conversion to int milliseconds in
    // GameServer::start(), which is undefined for it. The same goes for the grace time below.
    if (!std::isfinite(options.headerSeconds))
        return optionError(kUsageError, "--header-seconds: a number of seconds is expected");
    if (!std::isfinite(options.headerGraceSeconds))
        return optionError(kUsageError, "--header-grace-seconds: a number of seconds is expected");
    if (options.contentFolder.empty()) {
        options.contentFolder = (programFolder() / kSampleContentFolder).string();
        std::error_code error;
        // With an error code argument is_directory() returns false instead of throwing, so a
        // missing folder and one that cannot be examined both end in the message below.
        if (!std::filesystem::is_directory(options.contentFolder, error))
            return optionError(kInputError,
                "no --content given, and the sample content " + options.contentFolder
                    + " is missing (build the quillvale-server target, or give --content DIR)");
        return options;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(options.contentFolder, error))
        return optionError(kInputError, "--content " + options.contentFolder + ": not a folder");
    return options;
}

// A key file wins over the environment variable, and a bad file is an error, not a reason to try
// the variable. With neither given, signingKey keeps the value it had.
platform::Expected<void> GameServerOptions::resolveSigningKey()
{
    if (!signingKeyFile.empty()) {
        std::ifstream file(signingKeyFile);
        if (!file)
            return optionError(kInputError, "--signing-key-file " + signingKeyFile + ": cannot be read");
        std::stringstream text;
        text << file.rdbuf();
        std::optional<SigningKey> key = MessageSigner::parseKey(text.str());
        if (!key)
            return optionError(
                kInputError, "--signing-key-file " + signingKeyFile + ": must hold 40 hexadecimal digits");
        signingKey = *key;
        return {};
    }
    // A variable that is set but empty counts as not set, so it causes no error.
    if (const char* setting = std::getenv("QUILLVALE_SIGNING_KEY"); setting && *setting) {
        std::optional<SigningKey> key = MessageSigner::parseKey(setting);
        if (!key)
            return optionError(kInputError, "QUILLVALE_SIGNING_KEY must be 40 hexadecimal digits");
        signingKey = *key;
    }
    return {};
}

// Succeeds without a file and leaves receiptKey as it was, since the option is not required.
platform::Expected<void> GameServerOptions::resolveReceiptKey()
{
    if (receiptKeyFile.empty())
        return {};
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(receiptKeyFile, 64 * 1024);
    if (!bytes)
        return optionError(kInputError, "--receipt-key " + receiptKeyFile + ": cannot be read");
    std::string text(bytes->begin(), bytes->end());
    // A key that verifies nothing would refuse every receipt without saying why.
    if (!platform::isEd25519PublicKey(text))
        return optionError(kInputError, "--receipt-key " + receiptKeyFile + ": not an Ed25519 public key (PEM)");
    receiptKey = std::move(text);
    return {};
}

// Works like resolveReceiptKey() on its own pair of fields. The GameServer constructor hands a
// loaded key to its flags, so this has to run before the server is constructed.
platform::Expected<void> GameServerOptions::resolveIdentityKey()
{
    if (identityKeyFile.empty())
        return {};
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(identityKeyFile, 64 * 1024);
    if (!bytes)
        return optionError(kInputError, "--identity-key " + identityKeyFile + ": cannot be read");
    std::string text(bytes->begin(), bytes->end());
    if (!platform::isEd25519PublicKey(text))
        return optionError(kInputError, "--identity-key " + identityKeyFile + ": not an Ed25519 public key (PEM)");
    identityKey = std::move(text);
    return {};
}

} // namespace gameserver
