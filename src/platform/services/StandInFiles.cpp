#include "platform/services/StandInFiles.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

namespace platform::standin {

std::string deviceFolder()
{
    std::string folder = Paths::join(Paths::libraryDirectory(), "Device");
    (void)createDirectories(folder);
    return folder;
}

std::string devicePath(std::string_view name)
{
    return Paths::join(deviceFolder(), std::string(name));
}

Value readKept(const std::string& path, Value::Type expected, std::string_view service)
{
    constexpr size_t kMaxBytes = 16 * 1024 * 1024;
    auto bytes = readFile(path, kMaxBytes);
    if (!bytes) {
        if (!isFileNotFound(bytes.error()))
            log(LogLevel::Error, service,
                path + " cannot be read (" + bytes.error().localizedDescription() + "); starting empty");
        return {};
    }
    Expected<Value> document = parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (document && document->type() == expected)
        return std::move(*document);
    auto aside = setAsideDamagedFile(path);
    log(LogLevel::Error, service,
        path + " is damaged; " + (aside ? "set aside as " + aside->string() : std::string("it could not be set aside"))
            + "; starting empty");
    return {};
}

bool writeKept(const std::string& path, const Value& document, std::string_view service)
{
    auto written = writeFileAtomically(path, toJSON(document, { .pretty = true }));
    if (!written)
        log(LogLevel::Error, service, path + " cannot be written: " + written.error().localizedDescription());
    return bool(written);
}

void later(double delay, std::function<void()> block)
{
    RunLoop::main().performAfterDelay(delay, std::move(block));
}

} // namespace platform::standin
