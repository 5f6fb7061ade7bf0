#pragma once

// The server's command line and settings:
//   quillvale-server [--port 0 | --listen-fd N] [--content DIR] [--db FILE] [--signing-key-file FILE]
//                    [--test-control] [--session-hours 24] [--min-release-code 0]
//                    [--product-prefix org.example.quillvale] [--header-seconds 10]
//                    [--header-grace-seconds 1] [--verbose] [--exit-with-parent]
// Without --content it serves the sample content pack the build writes next to
// the program. The signing key comes from --signing-key-file, else
// QUILLVALE_SIGNING_KEY (40 hexadecimal digits), else the development key.

#include "gameserver/MessageSigner.h"

#include "platform/foundation/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gameserver {

struct GameServerOptions {
    // Error codes of parse() and resolveSigningKey()
    static constexpr int64_t kUsageError = 2; // wrong command line: exit status 2
    static constexpr int64_t kInputError = 1; // a file or setting that cannot be used: exit status 1

    static constexpr double kMaxSessionHours = 24 * 366;
    static constexpr int64_t kMaxReleaseCode = 2147483647;
    static constexpr double kMaxHeaderSeconds = 3600;
    // The sample content pack's folder, beside the program.
    static constexpr const char* kSampleContentFolder = "sample-content";

    int port = 0; // 0 picks a free port
    int listenDescriptor = -1; // a socket already listening on 127.0.0.1, in place of the port (-1: none)
    std::string contentFolder;
    std::string databasePath; // empty: a fresh in-memory database
    std::string signingKeyFile;
    // The public half of the store's receipt key (PEM); without it every receipt is refused.
    std::string receiptKeyFile;
    // The public half of the identity service's key (PEM); without it no identity-service
    // login ("GCR") is proven, so none is registered, logged in with or linked.
    std::string identityKeyFile;
    bool testControl = false;
    double sessionHours = 24;
    int64_t minReleaseCode = 0;
    std::string productPrefix = "org.example.quillvale";
    double headerSeconds = 10; // from the first byte of a request to the end of its headers
    // While others wait for a thread, a request still sending its headers after this long is cut off.
    double headerGraceSeconds = 1;
    bool verbose = false;
    std::string logFile; // empty: the log stays on standard error
    uint64_t logMaxBytes = 4 * 1024 * 1024;
    bool exitWithParent = false; // stop when the process that started us is gone
    std::string clockFile; // a game's shared clock to keep instead of the system's (empty: none)
    bool showHelp = false;
    bool showVersion = false;

    SigningKey signingKey = MessageSigner::developmentKey();
    std::string receiptKey; // PEM, read from receiptKeyFile
    std::string identityKey; // PEM, read from identityKeyFile

    // The error names what is wrong in one line; its code is kUsageError or kInputError.
    static platform::Expected<GameServerOptions> parse(const std::vector<std::string>& arguments);
    static std::string usage();
    // The usage line and a pointer to --help, after a usage error.
    static std::string shortUsage();
    static std::string version(); // "quillvale-server 0.1"

    // Reads the key from the file or the environment; the error never quotes it.
    platform::Expected<void> resolveSigningKey();
    // Reads the receipt key from its file; it must be an Ed25519 public key.
    platform::Expected<void> resolveReceiptKey();
    // Reads the identity key from its file; it must be an Ed25519 public key.
    platform::Expected<void> resolveIdentityKey();
};

} // namespace gameserver
