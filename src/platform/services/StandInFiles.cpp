#include "platform/services/StandInFiles.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

#include <mutex>
#include <set>

namespace platform::standin {

std::string deviceFolder()
{
    // Created on each call, with failure ignored here; it shows up when a file in the folder is
    // written.
    std::string folder = Paths::join(Paths::libraryDirectory(), "Device");
    (void)createDirectories(folder);
    return folder;
}

std::string devicePath(std::string_view name)
{
    return Paths::join(deviceFolder(), std::string(name));
}

namespace {

// Kept files this run could not read for a reason of its own (no memory): they are not
// damaged, so they stay where they are, and a write from a stand-in that started
// without them must not replace them (a paid transaction in the payment queue would be
// lost).
std::mutex& unreadMutex()
{
    // A local static is constructed on first use, so it is ready even when called during the
    // start-up of other static objects.
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& unreadFiles()
{
    static std::set<std::string> files;
    return files;
}

} // namespace

Value readKept(const std::string& path, Value::Type expected, std::string_view service)
{
    auto bytes = readFile(path, kMaxDocumentFileBytes);
    if (!bytes) {
        // A missing file is the normal state before the first write and is not logged.
        if (!isFileNotFound(bytes.error()))
            log(LogLevel::Error, service,
                path + " cannot be read (" + bytes.error().localizedDescription() + "); starting empty");
        if (isOutOfMemory(bytes.error())) {
            std::lock_guard lock(unreadMutex());
            unreadFiles().insert(path);
        }
        return {};
    }
    Expected<Value> document = parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (document && document->type() == expected)
        return std::move(*document);
    // The parser failed for a reason other than the content, so the file is neither moved nor open
    // to writing in this run.
    if (!document && !isDamagedJSON(document.error())) {
        log(LogLevel::Error, service,
            path + " cannot be read now (" + document.error().localizedDescription()
                + "); it is kept as it is and starting empty");
        std::lock_guard lock(unreadMutex());
        unreadFiles().insert(path);
        return {};
    }
    std::string reason = document ? "not the expected kind of document" : document.error().localizedDescription();
    // Installed files are never moved away, as nothing here could put them back.
    if (isInsideBundle(path)) {
        log(LogLevel::Error, service,
            path + " is damaged (" + reason + "); it is part of the installed game and left as it is; starting empty");
        return {};
    }
    // Moving the damaged file aside keeps its content for inspection and frees the path for the
    // next write.
    auto aside = setAsideDamagedFile(path);
    log(LogLevel::Error, service,
        path + " is damaged (" + reason + "); "
            + (aside ? "set aside as " + aside->string()
                     : "it could not be set aside (" + aside.error().localizedDescription() + ")")
            + "; starting empty");
    return {};
}

bool writeKept(const std::string& path, const Value& document, std::string_view service)
{
    {
        // The lock covers only the lookup and is released before the slower file write.
        std::lock_guard lock(unreadMutex());
        if (unreadFiles().contains(path)) {
            log(LogLevel::Error, service, path + " is not written: it could not be read in this run and is kept");
            return false;
        }
    }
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
