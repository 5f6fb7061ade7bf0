/*
 * Collects usage events and gets them to the server, with a file on disk as the safety copy. A
 * recorded event goes into the default batch; a flush stamps the batch, writes it through
 * cacheEvents and uploads it, and the upload's callback deletes the file. Files still there at a
 * later session start are sent again. A nonzero sequence number marks a session as running, so the
 * order in which it is set, used and cleared matters.
 */
#include "base/core/LAnalytics.h"

#include "base/core/LAnalyticsUploadServices.h"
#include "base/core/LLogMacro.h"
#include "base/core/LSharedKeychain.h"
#include "base/core/UIDeviceHelpers.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/FolderContents.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

// Bounds the search for a free file name in cacheEvents: 1000 steps of 0.0001 reach about a tenth
// of a second past the flush time.
constexpr int kMaxNameAttempts = 1000;

std::mutex& LAnalyticsSharedLock()
{
    static std::mutex lock;
    return lock;
}

Ref<LAnalytics>& LAnalyticsSharedSlot()
{
    // The process's: the client lives until the process ends, so the events waiting in its
    // batch when the data is reset go out at the next session start.
    static platform::SharedSlot<Ref<LAnalytics>> shared(platform::SharedSlotScope::Process);
    return shared.value();
}

} // namespace

Ref<LAnalytics> LAnalytics::sharedInstance()
{
    std::lock_guard lock(LAnalyticsSharedLock());
    return LAnalyticsSharedSlot();
}

void LAnalytics::installShared(Ref<LAnalytics> analytics)
{
    std::lock_guard lock(LAnalyticsSharedLock());
    if (!LAnalyticsSharedSlot())
        LAnalyticsSharedSlot() = std::move(analytics);
}

void LAnalytics::assertSharedClass(bool matches)
{
    QV_ASSERT(matches, "the shared analytics client is of another class");
}

// A subclass installed earlier passes the cast and is returned here. Once this call has made a
// plain LAnalytics, though, sharedAnalyticsAs for a subclass asserts, so the subclass has to be
// asked for first.
Ref<LAnalytics> LAnalytics::sharedAnalytics()
{
    return sharedAnalyticsAs<LAnalytics>();
}

void LAnalytics::resetSharedAnalytics()
{
    std::lock_guard lock(LAnalyticsSharedLock());
    LAnalyticsSharedSlot() = {};
}

LAnalytics::LAnalytics()
    : m_deviceId(UIDevice::lorvexUniqueDeviceId())
    , m_cacheDirectory(platform::Paths::join(platform::Paths::cachesDirectory(), kFolderName))
    , m_timeBlock([] { return uint32_t(platform::Clock::shared().wallTime()); })
{
    m_defaultBatch = LAnalyticsBatch::initWithAnalytics(*this);
    // Without the folder batch files are only lost copies; uploads still go out.
    if (platform::Expected<void> made = platform::createDirectories(m_cacheDirectory); !made)
        LLOG_ERROR(
            LogGroup::Analytics, "Could not create the analytics folder: %@", made.error().localizedDescription());
}

void LAnalytics::startSession()
{
    m_sessionId = LSharedKeychain::makeUUIDString();
    // Numbering starts at 1 because 0 means no session. Id and number must be set before the flush
    // below, which also stamps them on events recorded before the start.
    m_sequenceId = 1;
    m_sessionStartTime = platform::wallTimeSinceReferenceDate();
    // Old files go first: the flush writes a new file, and listing the folder after it would send
    // that batch twice.
    submitCachedEvents();
    submitPendingEvents();
}

void LAnalytics::stopSession()
{
    // Flush while the id and number still stand: the batch asserts a session id and stamps both on
    // its events.
    submitPendingEvents();
    m_sessionId.clear();
    m_sequenceId = 0;
    m_sessionStartTime = 0;
}

double LAnalytics::sessionDuration() const
{
    if (!isSessionInProgress())
        return 0;
    return platform::wallTimeSinceReferenceDate() - m_sessionStartTime;
}

void LAnalytics::recordEvent_action_name_value_status_type_ident_source(const std::string& category,
    const std::string& action, const platform::Value& name, const platform::Value& value, const platform::Value& status,
    const platform::Value& type, const platform::Value& ident, const platform::Value& source)
{
    m_defaultBatch->addEvent_action_name_value_status_type_ident_source(
        category, action, name, value, status, type, ident, source);
    // Outside a session events wait for the next start, however many there are.
    if (!isSessionInProgress())
        return;
    // With the default limit of 20 the twentieth waiting event triggers the flush. A realtime
    // event takes the whole batch with it, not just itself.
    if (m_defaultBatch->count() >= m_maxPendingEvents || m_realtimeEvents.contains(category + "." + action))
        m_defaultBatch->flush();
}

void LAnalytics::recordEvent_action_name_value(
    const std::string& category, const std::string& action, const platform::Value& name, const platform::Value& value)
{
    recordEvent_action_name_value_status_type_ident_source(category, action, name, value, {}, {}, {}, {});
}

void LAnalytics::recordEvent_action_name_status(
    const std::string& category, const std::string& action, const platform::Value& name, const platform::Value& status)
{
    recordEvent_action_name_value_status_type_ident_source(category, action, name, {}, status, {}, {}, {});
}

// The caller has to flush this batch: recording, session start and session stop flush the default
// batch alone. Its events draw from the same sequence numbers.
Ref<LAnalyticsBatch> LAnalytics::newBatch()
{
    return LAnalyticsBatch::initWithAnalytics(*this);
}

// The enabled list wins over the disabled list, and both win over the general switch: a name in
// both lists is recorded, and with m_enabled false only names in the enabled list are.
bool LAnalytics::willRecordEventNamed(std::string_view name) const
{
    if (m_enabledEvents.contains(name))
        return true;
    if (m_disabledEvents.contains(name))
        return false;
    return m_enabled;
}

LAnalytics::EventNameSet LAnalytics::setFromAnalyticsControlArray(const platform::Value& entries)
{
    EventNameSet names;
    for (const platform::Value& entry : entries.arrayItems()) {
        const platform::Value& category = entry["cat"];
        const platform::Value& action = entry["act"];
        if (category.isString() && action.isString())
            names.insert(category.stringValue() + "." + action.stringValue());
    }
    return names;
}

void LAnalytics::submitPendingEvents()
{
    m_defaultBatch->flush();
}

std::vector<std::string> LAnalytics::keptBatchNames()
{
    platform::Expected<std::vector<std::string>> names = platform::listFolderFiles(m_cacheDirectory);
    if (!names) {
        LLOG_ERROR(LogGroup::Analytics, "Could not list cached analytics: %@", names.error().localizedDescription());
        return {};
    }
    // A batch's name is the time it was flushed ("%.4f.json"), so the number orders them.
    std::vector<std::pair<double, std::string>> stamped;
    stamped.reserve(names->size());
    // strtod stops at the second point, so "812.5000.json" gives 812.5; a name that does not start
    // with a number gives 0 and is dropped early. std::move is only a cast, so the name is still
    // whole when strtod reads it.
    for (std::string& name : *names)
        stamped.emplace_back(std::strtod(name.c_str(), nullptr), std::move(name));
    std::sort(stamped.begin(), stamped.end());
    if (stamped.size() > kMaxCachedBatches) {
        const size_t dropped = stamped.size() - kMaxCachedBatches;
        if (!m_saidDroppingBatches) {
            m_saidDroppingBatches = true;
            LLOG_ERROR(LogGroup::Analytics,
                "%lu analytics batches wait for the server, more than %lu: the oldest are dropped", stamped.size(),
                kMaxCachedBatches);
        }
        // With 103 files the first 3 go; one that cannot be deleted is found again by the next
        // call.
        for (size_t i = 0; i < dropped; ++i)
            removeBatchFile(platform::Paths::join(m_cacheDirectory, stamped[i].second));
        stamped.erase(stamped.begin(), stamped.begin() + std::ptrdiff_t(dropped));
    }
    std::vector<std::string> kept;
    kept.reserve(stamped.size());
    for (auto& [stamp, name] : stamped)
        kept.push_back(std::move(name));
    return kept;
}

void LAnalytics::submitCachedEvents()
{
    std::vector<std::string> names = keptBatchNames();
    if (names.size() > kMaxCachedBatchesSentPerStart)
        names.resize(kMaxCachedBatchesSentPerStart);
    for (const std::string& name : names) {
        std::string path = platform::Paths::join(m_cacheDirectory, name);
        platform::Expected<std::string> text = platform::readTextFile(path, platform::kMaxDocumentFileBytes);
        // A file that cannot be read, or is empty, becomes a null value here, so the array test
        // below deletes it just as it does bad JSON.
        platform::Expected<platform::Value> events = text && !text->empty()
            ? platform::parseJSON(*text)
            : platform::Expected<platform::Value>(platform::Value());
        if (!events || !events->isArray() || events->empty()) {
            LLOG_INFO(LogGroup::Analytics, "Deleting unreadable analytics batch %@", name);
            removeBatchFile(path);
            continue;
        }
        // These events keep the session id and sequence numbers from their flush. The file stays
        // until the callback runs, so an upload that does not report back can be repeated at a
        // later start.
        sendEvents_finished(*events, [path] { removeBatchFile(path); });
    }
}

std::string LAnalytics::cacheEvents(const platform::Value& events)
{
    // Two batches flushed within the same ten-thousandth of a second would share a name, and the
    // second would overwrite the first (whose upload would then delete the second's file): take
    // the next free name instead.
    double stamp = platform::wallTimeSinceReferenceDate();
    std::string path;
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt, stamp += 0.0001) {
        path = platform::Paths::join(m_cacheDirectory, platform::stringWithFormat("%.4f.json", stamp));
        if (!platform::pathExists(path))
            break;
    }
    platform::Expected<void> written = platform::writeFileAtomically(path, platform::toJSON(events));
    if (!written) {
        LLOG_ERROR(
            LogGroup::Analytics, "Could not keep an analytics batch: %@", written.error().localizedDescription());
        // The path goes back all the same: flush uploads the events from memory and needs no file.
        return path;
    }
    platform::excludeFromBackup(path);
    // Called for its trimming, the names are not used: a 101st file makes the oldest one go.
    keptBatchNames();
    return path;
}

void LAnalytics::sendEvents_finished(const platform::Value& events, std::function<void()> finished)
{
    platform::Services::get<LAnalyticsUploadServices>()->sendEvents_finished(events, std::move(finished));
}

// Static, so the upload callbacks hold just a path and do not depend on the client still being
// there.
void LAnalytics::removeBatchFile(const std::string& path)
{
    if (platform::Expected<void> removed = platform::removeFile(path); !removed)
        LLOG_ERROR(
            LogGroup::Analytics, "Could not delete an analytics batch: %@", removed.error().localizedDescription());
}
