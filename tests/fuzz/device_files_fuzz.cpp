// Fuzzes the readers of the files the device keeps under the data root, which anyone
// with the phone can edit: the store's payment queue (Library/Device/payment-queue.json),
// the device record (Library/Device/record.jsonl) and the settings file (settings.conf).
// The first byte picks the file, the rest is its content. Properties checked: reading
// never crashes; the payment queue keeps only transactions it can finish (an identifier
// and a product, a quantity of at least one); every record line read back is an object;
// a setting read from the file is never blank and the typed readers stay in range.

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/PaymentQueue.h"
#include "platform/services/StandInFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void quiet(platform::LogLevel, std::string_view, std::string_view)
{
}

// Each input starts from an empty device folder: a damaged file is set aside beside
// itself, and millions of those would fill the disk.
void clearDevice()
{
    std::error_code ignored;
    fs::remove_all(platform::standin::deviceFolder(), ignored);
}

// A plain write: the readers under test never see a half-written file here.
void write(const std::string& path, std::span<const uint8_t> bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    require(bool(out.flush()));
}

void paymentQueue(std::span<const uint8_t> bytes)
{
    clearDevice();
    write(platform::standin::devicePath("payment-queue.json"), bytes);
    Ref<platform::PaymentQueue> queue = makeRef<platform::PaymentQueue>();
    for (const platform::StoreTransaction& transaction : queue->transactions()) {
        require(!transaction.identifier.empty());
        require(!transaction.product.empty());
        require(transaction.quantity >= 1);
    }
}

void record(std::span<const uint8_t> bytes)
{
    clearDevice();
    write(platform::DeviceQueue::recordPath(), bytes);
    for (const platform::Value& line : platform::DeviceQueue::readRecord())
        require(line.isDictionary());
}

void settings(std::span<const uint8_t> bytes)
{
    write(platform::Settings::settingsFilePath(), bytes);
    for (const char* name :
        { "QUILLVALE_SERVER_URL", "QUILLVALE_CONNECT_TIMEOUT", "QUILLVALE_SIGNING_KEY", "A", "QUILLVALE_" }) {
        if (std::optional<std::string> text = platform::Settings::text(name))
            require(!text->empty());
        double seconds = platform::Settings::duration(name, 7);
        require(std::isfinite(seconds) && seconds > 0);
        platform::Settings::integer(name, 3);
        platform::Settings::boolean(name, false);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static std::string root
        = (fs::temp_directory_path() / ("qv-device-files-fuzz-" + std::to_string(::getpid()))).string();
    fs::create_directories(root);
    ::setenv("QUILLVALE_HOME", root.c_str(), 1);
    // The queue's own name for the environment: no key from the one running the fuzzer.
    ::unsetenv("QUILLVALE_SIGNING_KEY");
    ::unsetenv("QUILLVALE_SERVER_URL");
    ::unsetenv("QUILLVALE_CONNECT_TIMEOUT");
    platform::Paths::reset();
    // Every damaged file logs a line: nothing to see there.
    platform::setLogFunction(&quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::span<const uint8_t> bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        paymentQueue(bytes);
        break;
    case 1:
        record(bytes);
        break;
    default:
        settings(bytes);
        break;
    }
    return 0;
}
