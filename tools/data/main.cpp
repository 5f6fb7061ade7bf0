// qv-data: runs the game's own data services on files, so their output can be
// compared with standard tools (gzip, md5sum, openssl).

#include "core/LZip.h"
#include "core/LZipCompressor.h"
#include "core/LZipDecompressor.h"
#include "platform/crypto/Digest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

struct Command {
    std::string_view name;
    std::string_view usage;
    std::string_view summary;
    size_t argumentCount;
    std::function<int(const Arguments&)> run;
};

constexpr size_t kChunkSize = 64 * 1024;

int fail(const std::string& message)
{
    std::cerr << "qv-data: " << message << "\n";
    return 1;
}

// Streams a file through `consume` in chunks; false when it cannot be read.
bool readChunks(const std::string& path, const std::function<bool(const uint8_t*, size_t)>& consume)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> buffer(kChunkSize);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize got = in.gcount();
        if (got > 0 && !consume(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(got)))
            return true;
    }
    return in.eof();
}

// Writes to a temporary file renamed into place, so a failed run leaves no half file.
class OutputFile {
public:
    explicit OutputFile(std::string path)
        : m_path(std::move(path))
        , m_temporary(m_path + ".part")
    {
        m_out.open(m_temporary, std::ios::binary | std::ios::trunc);
    }
    ~OutputFile()
    {
        if (!m_committed) {
            m_out.close();
            std::remove(m_temporary.c_str());
        }
    }
    bool isOpen() const { return m_out.is_open(); }
    bool write(const std::vector<uint8_t>& bytes)
    {
        m_out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(m_out);
    }
    bool commit()
    {
        m_out.close();
        if (!m_out || std::rename(m_temporary.c_str(), m_path.c_str()) != 0)
            return false;
        m_committed = true;
        return true;
    }

private:
    std::string m_path;
    std::string m_temporary;
    std::ofstream m_out;
    bool m_committed = false;
};

int gzipFile(const Arguments& args)
{
    Ref<LZipCompressor> compressor = LZipCompressor::compressor();
    OutputFile out(args[1]);
    if (!compressor || !out.isOpen())
        return fail("cannot write " + args[1]);
    platform::Error error;
    bool ok = true;
    // One chunk is held back so that the last one can finish the stream.
    std::vector<uint8_t> pending;
    auto compress = [&](bool finish) {
        auto produced = compressor->deflateBytes_length_error_finish(pending.data(), pending.size(), &error, finish);
        return produced && out.write(*produced);
    };
    bool read = readChunks(args[0], [&](const uint8_t* bytes, size_t length) {
        ok = pending.empty() || compress(false);
        pending.assign(bytes, bytes + length);
        return ok;
    });
    if (!read)
        return fail("cannot read " + args[0]);
    if (ok && pending.empty()) {
        // An empty file still makes a complete gzip stream.
        auto whole = NSData::deflate({}, &error);
        ok = whole && out.write(*whole);
    } else if (ok) {
        ok = compress(true);
    }
    if (!ok)
        return fail("gzip failed: " + error.localizedDescription());
    return out.commit() ? 0 : fail("cannot write " + args[1]);
}

int gunzipFile(const Arguments& args)
{
    Ref<LZipDecompressor> decompressor = LZipDecompressor::decompressor();
    OutputFile out(args[1]);
    if (!decompressor || !out.isOpen())
        return fail("cannot write " + args[1]);
    platform::Error error;
    bool ok = true;
    bool read = readChunks(args[0], [&](const uint8_t* bytes, size_t length) {
        auto produced = decompressor->inflateBytes_length_error(bytes, length, &error);
        ok = produced && out.write(*produced);
        return ok;
    });
    if (!read)
        return fail("cannot read " + args[0]);
    if (!ok)
        return fail("gunzip failed: " + error.localizedDescription());
    if (!decompressor->finished())
        return fail("gunzip failed: the stream ends early");
    return out.commit() ? 0 : fail("cannot write " + args[1]);
}

int digestFile(platform::Digest::Algorithm algorithm, const std::string& path)
{
    platform::Digest digest(algorithm);
    bool read = readChunks(path, [&](const uint8_t* bytes, size_t length) {
        digest.update({ bytes, length });
        return true;
    });
    if (!read)
        return fail("cannot read " + path);
    std::cout << digest.finishHex() << "\n";
    return 0;
}

int hmacFile(const Arguments& args)
{
    std::vector<uint8_t> message;
    bool read = readChunks(args[1], [&](const uint8_t* bytes, size_t length) {
        message.insert(message.end(), bytes, bytes + length);
        return true;
    });
    if (!read)
        return fail("cannot read " + args[1]);
    platform::SHA1Digest mac = platform::hmacSHA1Digest(platform::bytesOf(args[0]), message);
    std::cout << platform::hexString(mac) << "\n";
    return 0;
}

const std::vector<Command>& commands()
{
    static const std::vector<Command> list = {
        { "gzip", "gzip IN OUT", "compress IN into the gzip file OUT (streamed)", 2, gzipFile },
        { "gunzip", "gunzip IN OUT", "inflate the gzip or zlib file IN into OUT (streamed)", 2, gunzipFile },
        { "md5", "md5 FILE", "print the MD5 of FILE in hexadecimal", 1,
            [](const Arguments& a) { return digestFile(platform::Digest::Algorithm::MD5, a[0]); } },
        { "sha1", "sha1 FILE", "print the SHA-1 of FILE in hexadecimal", 1,
            [](const Arguments& a) { return digestFile(platform::Digest::Algorithm::SHA1, a[0]); } },
        { "hmac", "hmac KEY FILE", "print the HMAC-SHA1 of FILE keyed with the text KEY, in hexadecimal", 2, hmacFile },
    };
    return list;
}

void printHelp(std::ostream& out)
{
    out << "usage: qv-data COMMAND ARGUMENTS...\n\ncommands:\n";
    for (const Command& command : commands()) {
        std::string usage(command.usage);
        usage.resize(std::max<size_t>(usage.size(), 18), ' ');
        out << "  " << usage << "  " << command.summary << "\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printHelp(std::cerr);
        return 2;
    }
    std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(std::cout);
        return 0;
    }
    for (const Command& command : commands()) {
        if (command.name != name)
            continue;
        Arguments args(argv + 2, argv + argc);
        if (args.size() != command.argumentCount) {
            std::cerr << "usage: qv-data " << command.usage << "\n";
            return 2;
        }
        return command.run(args);
    }
    std::cerr << "qv-data: unknown command '" << name << "'\n";
    printHelp(std::cerr);
    return 2;
}
