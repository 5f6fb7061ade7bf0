#pragma once

// The server's command line and settings:
//   quillvale-server --port 0 --content DIR [--db FILE] [--signing-key-file FILE]
//                    [--test-control] [--session-hours 24] [--min-release-code 0]
//                    [--product-prefix org.example.quillvale] [--verbose] [--exit-with-parent]
// The signing key comes from --signing-key-file, else QUILLVALE_SIGNING_KEY
// (40 hexadecimal digits), else the development key.

#include "gameserver/MessageSigner.h"

#include "platform/foundation/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gameserver {

struct GameServerOptions {
    int port = 0; // 0 picks a free port
    std::string contentFolder;
    std::string databasePath; // empty: a fresh in-memory database
    std::string signingKeyFile;
    bool testControl = false;
    double sessionHours = 24;
    int64_t minReleaseCode = 0;
    std::string productPrefix = "org.example.quillvale";
    bool verbose = false;
    bool exitWithParent = false; // stop when the process that started us is gone
    bool showHelp = false;

    SigningKey signingKey = MessageSigner::developmentKey();

    static platform::Expected<GameServerOptions> parse(const std::vector<std::string>& arguments);
    static std::string usage();

    // Reads the key from the file or the environment; the error never quotes it.
    platform::Expected<void> resolveSigningKey();
};

} // namespace gameserver
