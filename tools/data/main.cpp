// qv-data: runs the game's own data services on files, so their output can be
// compared with standard tools (gzip, md5sum, openssl).

#include "DemoArchiveClasses.h"
#include "base/core/KeyValueLoading.h"
#include "base/core/LTrace.h"
#include "base/core/LZip.h"
#include "base/core/LZipCompressor.h"
#include "base/core/LZipDecompressor.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/crypto/Digest.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

// One subcommand. main pairs each entry with an argument list by index and lets the command line
// parser enforce argumentCount, which is why the run functions index their arguments without
// checking the size.
struct Command {
    std::string_view name;
    // Has to start with name and one space: main cuts that prefix off to show only the arguments.
    std::string_view usage;
    std::string_view summary;
    size_t argumentCount;
    std::function<int(const Arguments&)> run;
};

// The most bytes one read hands to a consumer, so streaming a large file needs only a small
// buffer.
constexpr size_t kChunkSize = 64 * 1024;

constexpr const char* kDataProgram = "qv-data";

// Reports the message under the program's name and returns the exit status, so a command can end
// with "return fail(...)".
int fail(const std::string& message)
{
    return platform::CommandLine::fail(kDataProgram, message);
}

// Streams a file through `consume` in chunks; false when it cannot be read.
bool readChunks(const std::string& path, const std::function<bool(const uint8_t*, size_t)>& consume)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> buffer(kChunkSize);
    // The last read of a file usually comes up short and sets the fail bit as well as the end bit,
    // so gcount decides what is passed on. A consumer is never called with zero bytes, and for an
    // empty file it is not called at all.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize got = in.gcount();
        // A consumer that stops early still gives true, because the file itself was readable.
        // Callers whose consumer can fail therefore keep their own flag and test it after this
        // result.
        if (got > 0 && !consume(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(got)))
            return true;
    }
    // The loop also ends on a read error; only reaching the end of the file counts as success.
    return in.eof();
}

// Writes to a temporary file renamed into place, so a failed run leaves no half file.
class OutputFile {
public:
    explicit OutputFile(std::string path)
        : m_path(std::move(path))
        , m_temporary(m_path + ".part")
    {
        // Truncation discards whatever an interrupted earlier run left under the same temporary
        // name. A constructor cannot return a failure, so callers ask isOpen before writing.
        m_out.open(m_temporary, std::ios::binary | std::ios::trunc);
    }
    // Every early return in a command passes through here, so an output that was not committed
    // disappears without any clean-up code in the command. The stream is closed before its file is
    // removed.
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
        // A stream's error state stays set, so one failed write also makes later writes and the
        // final commit fail.
        m_out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(m_out);
    }
    bool commit()
    {
        // Closing flushes the buffered bytes, which can itself fail, so the stream is tested after
        // it and before the rename. An existing output file stays untouched until that rename.
        m_out.close();
        if (!m_out || std::rename(m_temporary.c_str(), m_path.c_str()) != 0)
            return false;
        // Set only once the rename has worked; after a failed one the destructor still removes the
        // temporary file.
        m_committed = true;
        return true;
    }

private:
    std::string m_path;
    std::string m_temporary;
    std::ofstream m_out;
    bool m_committed = false;
};

// Compresses with a delay of one chunk, because the reader cannot tell which chunk is the last.
// For a file of 150,000 bytes the chunks are 65,536, 65,536 and 18,928 bytes: the second call
// compresses the first chunk, the third call compresses the second, and the remaining 18,928 bytes
// are compressed after the loop with finish set.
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
        auto produced = compressor->deflateBytes_length_error_finish(pending.data(), pending.size(), finish);
        if (!produced)
            error = produced.error();
        return produced && out.write(*produced);
    };
    bool read = readChunks(args[0], [&](const uint8_t* bytes, size_t length) {
        // pending is empty only on the first call, as chunks are never empty. The held chunk has
        // to be compressed before assign overwrites it, and the new bytes have to be copied
        // because the reader reuses its buffer.
        ok = pending.empty() || compress(false);
        pending.assign(bytes, bytes + length);
        return ok;
    });
    if (!read)
        return fail("cannot read " + args[0]);
    // Still empty after a successful read means that the consumer never ran, so the input had no
    // bytes.
    if (ok && pending.empty()) {
        // An empty file still makes a complete gzip stream.
        auto whole = NSData::deflate({});
        if (!whole)
            error = whole.error();
        ok = whole && out.write(*whole);
    } else if (ok) {
        ok = compress(true);
    }
    if (!ok)
        return fail("gzip failed: " + error.localizedDescription());
    return out.commit() ? 0 : fail("cannot write " + args[1]);
}

// Feeds one decompressor chunk by chunk and writes whatever each chunk yields. The checks after
// reading go from an unreadable input through a failed chunk to an incomplete stream, and only a
// run that passes them all commits the output.
int gunzipFile(const Arguments& args)
{
    Ref<LZipDecompressor> decompressor = LZipDecompressor::decompressor();
    OutputFile out(args[1]);
    if (!decompressor || !out.isOpen())
        return fail("cannot write " + args[1]);
    platform::Error error;
    bool ok = true;
    bool read = readChunks(args[0], [&](const uint8_t* bytes, size_t length) {
        auto produced = decompressor->inflateBytes_length_error(bytes, length);
        if (!produced)
            error = produced.error();
        ok = produced && out.write(*produced);
        return ok;
    });
    if (!read)
        return fail("cannot read " + args[0]);
    if (!ok)
        return fail("gunzip failed: " + error.localizedDescription());
    // A file cut short can inflate without an error in any chunk, so the end of the stream has to
    // be asked for separately.
    if (!decompressor->finished())
        return fail("gunzip failed: the stream ends early");
    return out.commit() ? 0 : fail("cannot write " + args[1]);
}

// Updates the digest chunk by chunk, so memory use does not grow with the file. The consumer never
// stops early, which leaves the read result as the only thing to check.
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
    // Unlike the plain digests, the HMAC function takes the message in one piece, so the whole
    // file is collected in memory first.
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

// ---- load: key-value loading of a JSON file into a registered class ---------------------

// A loaded value as plain JSON-like data: objects by their declared properties
// (or their description when they declare none), dates as UTC text.
platform::Value plainValue(const platform::Value& value)
{
    // Converts recursively: containers are rebuilt with converted items, objects become
    // dictionaries, and other values pass through unchanged. As an example, a date of 86,400
    // seconds becomes "1970-01-02 00:00:00 +0000". That text takes 25 characters and a terminator,
    // which fits the buffer.
    if (value.isDate()) {
        std::time_t seconds = static_cast<std::time_t>(value.dateValue().secondsSince1970);
        std::tm parts {};
        char text[40];
        ::gmtime_r(&seconds, &parts);
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
        return platform::Value(text);
    }
    if (value.isArray()) {
        std::vector<platform::Value> items;
        for (const platform::Value& item : value.arrayItems())
            items.push_back(plainValue(item));
        return platform::Value::array(std::move(items));
    }
    if (value.isDictionary()) {
        platform::Value plain = platform::Value::dictionary();
        for (const platform::Value::Entry& entry : value.dictionaryEntries())
            plain.set(entry.key, plainValue(entry.value));
        return plain;
    }
    if (!value.isObject())
        return value;
    const platform::Object& object = *value.objectValue();
    const platform::Class& cls = platform::classOf(object);
    std::vector<const platform::Property*> properties = cls.allProperties();
    if (properties.empty())
        return platform::Value(object.description());
    platform::Value plain = platform::Value::dictionary({ { "class", cls.name() } });
    for (const platform::Property* property : properties) {
        // A property without a getter cannot be read, so it is left out instead of being shown as
        // null.
        if (property->getter)
            plain.set(property->name, plainValue(property->getter(object)));
    }
    return plain;
}

// Prints an object as its class name and one line per readable property, with nested objects as
// JSON on that line. Anything that is not an object becomes a single line of JSON.
void printObject(const platform::Value& loaded)
{
    if (!loaded.isObject()) {
        std::cout << platform::toJSON(plainValue(loaded)) << "\n";
        return;
    }
    const platform::Object& object = *loaded.objectValue();
    const platform::Class& cls = platform::classOf(object);
    std::cout << cls.name() << "\n";
    for (const platform::Property* property : cls.allProperties()) {
        if (property->getter)
            std::cout << "  " << property->name << " = " << platform::toJSON(plainValue(property->getter(object)))
                      << "\n";
    }
}

// Loads FILE (one archive dictionary, or an array of them) as objects of CLASS,
// prints their properties and then every line the loading logged.
int loadFile(const Arguments& args)
{
    // Has to come before the lookup by name, which could not find the demo classes otherwise.
    registerDemoArchiveClasses();
    const platform::Class* cls = platform::Class::named(args[0]);
    if (!cls)
        return fail("no class named " + args[0] + " (try DemoStoreItem or DemoPrice)");
    platform::Expected<std::string> text = platform::readTextFile(args[1]);
    if (!text)
        return fail(text.error().localizedDescription());
    platform::Expected<platform::Value> archive = platform::parseJSON(*text);
    if (!archive)
        return fail(args[1] + ": " + archive.error().localizedDescription());

    std::vector<std::string> logLines;
    // The sink holds a reference to logLines and copies each line, since it receives only a view.
    // The previous sink is put back before anything is printed, so the list holds just the lines
    // logged while loading and no sink outlives the list.
    LTraceSink previous = LTraceSetSink([&](std::string_view line) { logLines.emplace_back(line); });
    // A single dictionary is treated as an array of one. An empty array loads nothing and still
    // exits with 0.
    std::vector<platform::Value> infos = archive->isArray() ? archive->arrayItems() : std::vector { *archive };
    std::vector<std::optional<platform::Value>> loaded;
    for (const platform::Value& info : infos)
        loaded.push_back(NSObject::objectWithArchiveInfo(*cls, info));
    LTraceSetSink(std::move(previous));

    bool refused = false;
    for (const std::optional<platform::Value>& value : loaded) {
        if (value)
            printObject(*value);
        else
            std::cout << "(refused)\n";
        // One refused entry makes the exit status 1, but the others are still printed, in the
        // order of the file.
        refused = refused || !value;
    }
    std::cout << "log (" << logLines.size() << (logLines.size() == 1 ? " line" : " lines") << ")\n";
    for (const std::string& line : logLines)
        std::cout << "  " << line << "\n";
    return refused ? 1 : 0;
}

// Built once and then returned by reference, so the indexes main uses for parsing and for running
// refer to the same entries.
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
        { "load", "load CLASS FILE", "load the JSON archive FILE as objects of CLASS; print them and the log lines", 2,
            loadFile },
    };
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app("Runs the game's own data services on files, so their output can be compared with standard tools.",
        kDataProgram);
    platform::CommandLine::addStandardFlags(app);
    app.require_subcommand(1);
    // Sized before the loop because each option keeps a reference to its element; growing the
    // vector later would leave those references dangling.
    std::vector<Arguments> arguments(commands().size());
    for (size_t i = 0; i < commands().size(); ++i) {
        const Command& command = commands()[i];
        CLI::App* sub = app.add_subcommand(std::string(command.name), std::string(command.summary));
        // The name and the space after it are cut from the usage text, so "gzip IN OUT" is shown
        // as "IN OUT" behind the subcommand. The exact count given to expected is what makes
        // indexing in the run functions valid.
        sub->add_option("ARGUMENTS", arguments[i], "usage: qv-data " + std::string(command.usage))
            ->option_text(std::string(command.usage.substr(command.name.size() + 1)))
            ->required()
            ->expected(int(command.argumentCount));
    }
    // A status here means that the run ends now, so no command is started.
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    for (size_t i = 0; i < commands().size(); ++i) {
        if (app.got_subcommand(std::string(commands()[i].name)))
            return commands()[i].run(arguments[i]);
    }
    return platform::CommandLine::usageError(app, "a command is required");
}
