/*
 * Holds timed events in one sorted vector and keeps a single main-loop timer armed for the front
 * one. Posting an event or moving the launch time arms the timer again; when it fires,
 * deliverDue() hands out what is due and arms it for the rest. Touches go straight to the touch
 * handler in groups, while other events pass through deliver(), which records them, keeps answers
 * for takeAnswer() and picks the window or the listeners. The record has its own state under
 * m_recordLock, apart from the queue, which takes no lock.
 */
#include "platform/services/DeviceQueue.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

bool isSecretField(std::string_view key)
{
    return key == "signature" || key == "sessionKey" || key == "password" || key == "token";
}

// Builds a new value and leaves the caller's untouched. Whatever stands under a secret name is
// replaced whole, at any depth: {"a": {"token": "x", "n": 1}} becomes {"a": {"token": "<cut>",
// "n": 1}}. Names must match exactly, case included.
Value withSecretsCut(const Value& value)
{
    if (value.isDictionary()) {
        Value cut = Value::dictionary();
        for (const auto& entry : value.dictionaryEntries())
            cut.set(entry.key, isSecretField(entry.key) ? Value("<cut>") : withSecretsCut(entry.value));
        return cut;
    }
    if (value.isArray()) {
        Value cut = Value::array();
        for (const Value& item : value.arrayItems())
            cut.append(withSecretsCut(item));
        return cut;
    }
    return value;
}

bool isAnswer(DeviceEvent::Kind kind)
{
    using K = DeviceEvent::Kind;
    return kind == K::Location || kind == K::LocationDenied || kind == K::LocationFailed || kind == K::Purchase
        || kind == K::Identity;
}

// The three location kinds count as one family: a request for any of them accepts whichever is
// kept, and a new one drops the old. Purchase and identity answers pile up in order instead.
bool isLocationAnswer(DeviceEvent::Kind kind)
{
    using K = DeviceEvent::Kind;
    return kind == K::Location || kind == K::LocationDenied || kind == K::LocationFailed;
}

bool goesToWindow(DeviceEvent::Kind kind)
{
    using K = DeviceEvent::Kind;
    return kind == K::Touch || kind == K::Type || kind == K::Key || kind == K::Alert;
}

} // namespace

DeviceQueue::DeviceQueue()
    : m_launchTime(RunLoop::main().now())
{
}

DeviceQueue::~DeviceQueue()
{
    if (m_timer)
        m_timer->invalidate();
    if (m_recordFile)
        std::fclose(m_recordFile);
}

Ref<DeviceQueue> DeviceQueue::shared()
{
    return Services::get<DeviceQueue>();
}

void DeviceQueue::setLaunchTime(double mainLoopTime)
{
    m_launchTime = mainLoopTime;
    // Event times count from launch, so the armed delay is stale now: an event at 5 s was due at
    // loop time 105 with launch at 100, and is due at 107 once launch moves to 102.
    armTimer();
}

double DeviceQueue::secondsSinceLaunch() const
{
    return RunLoop::main().now() - m_launchTime;
}

void DeviceQueue::schedule(const RunScript& script)
{
    for (const DeviceEvent& event : script.events())
        post(event);
}

void DeviceQueue::post(DeviceEvent event)
{
    // After every queued event of the same time, so equal times keep their order.
    auto at = std::upper_bound(m_queue.begin(), m_queue.end(), event.time,
        [](double time, const DeviceEvent& queued) { return time < queued.time; });
    m_queue.insert(at, std::move(event));
    armTimer();
}

void DeviceQueue::postNow(DeviceEvent event)
{
    event.time = secondsSinceLaunch();
    post(std::move(event));
}

double DeviceQueue::lastEventTime() const
{
    return m_queue.empty() ? m_lastDelivered : m_queue.back().time;
}

double DeviceQueue::nextEventTime() const
{
    return m_queue.empty() ? std::numeric_limits<double>::infinity() : m_queue.front().time;
}

uint64_t DeviceQueue::addListener(Listener listener)
{
    uint64_t token = m_nextListener++;
    m_listeners.emplace(token, std::move(listener));
    return token;
}

void DeviceQueue::removeListener(uint64_t token)
{
    m_listeners.erase(token);
}

std::optional<DeviceEvent> DeviceQueue::takeAnswer(DeviceEvent::Kind kind, std::string_view product)
{
    // Asking for Location can therefore return LocationFailed, and the product is ignored for that
    // family. For other kinds an empty product matches any text.
    auto found = std::find_if(m_answers.begin(), m_answers.end(), [&](const DeviceEvent& answer) {
        if (isLocationAnswer(kind))
            return isLocationAnswer(answer.kind);
        return answer.kind == kind && (product.empty() || answer.text == product);
    });
    if (found == m_answers.end())
        return std::nullopt;
    DeviceEvent answer = std::move(*found);
    m_answers.erase(found);
    return answer;
}

void DeviceQueue::armTimer()
{
    // The old timer is cancelled even when the queue is empty, so no more than one is ever
    // pending.
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
    if (m_queue.empty())
        return;
    // With launch at 100, the front event at 2.5 and the loop at 101, the delay is 1.5 s. At 104
    // it would be -1.5, so it is raised to 0 and the overdue event still comes through the timer,
    // not inside the caller's post().
    double delay = std::max(0.0, m_launchTime + m_queue.front().time - RunLoop::main().now());
    Weak<DeviceQueue> weak(*this);
    m_timer = RunLoop::main().scheduleOnce(delay, [weak] {
        if (Ref<DeviceQueue> device = weak.lock())
            device->deliverDue();
    });
}

void DeviceQueue::deliverDue()
{
    // A handler may drop the last other reference to the queue, for instance through the data
    // reset, while this loop still uses its members.
    Ref<DeviceQueue> protect(*this);
    if (m_clockKeeper)
        m_clockKeeper();
    // Read after the clock keeper, which may have moved the launch time. The 1e-9 margin absorbs
    // rounding when launch time is added and subtracted again, so an event is not missed by a hair
    // when its own timer fires.
    double now = secondsSinceLaunch();
    while (!m_queue.empty() && m_queue.front().time <= now + 1e-9) {
        // The touches of one moment go to the window together.
        if (m_queue.front().kind == DeviceEvent::Kind::Touch) {
            std::vector<DeviceEvent> fingers;
            double moment = m_queue.front().time;
            // Times are compared exactly, and just the touches at the front are taken: another
            // kind of event queued between two touches of one moment splits them into two calls.
            while (!m_queue.empty() && m_queue.front().kind == DeviceEvent::Kind::Touch
                && m_queue.front().time == moment) {
                fingers.push_back(std::move(m_queue.front()));
                m_queue.erase(m_queue.begin());
            }
            m_lastDelivered = moment;
            if (m_touchHandler)
                m_touchHandler(fingers);
            continue;
        }
        // Taken out of the queue before anyone is called, because a handler may post events and so
        // move the vector's elements.
        DeviceEvent event = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        m_lastDelivered = event.time;
        deliver(event);
    }
    armTimer();
}

void DeviceQueue::deliver(const DeviceEvent& event)
{
    Value fields = event.recordFields();
    fields.remove("verb"); // the call's name already
    // Recorded before it is handed on, so the event's line precedes those of calls that listeners
    // make in reply.
    record("device", event.verb, fields);
    if (event.kind == DeviceEvent::Kind::End)
        m_ended = true;
    // Kept before the listeners run, so a listener can take the answer at once.
    if (isAnswer(event.kind)) {
        // A newer location answer replaces one nobody took: the service reports the latest.
        if (isLocationAnswer(event.kind))
            std::erase_if(m_answers, [](const DeviceEvent& kept) { return isLocationAnswer(kept.kind); });
        m_answers.push_back(event);
    }
    // These kinds end here and do not reach the listeners, even when no window takes them.
    if (goesToWindow(event.kind)) {
        if (m_touchHandler)
            m_touchHandler(std::span<const DeviceEvent>(&event, 1));
        else
            log(LogLevel::Info, LogGroup::Device,
                "at " + std::to_string(event.time) + " s no window took \"" + event.verb + "\"; skipped");
        return;
    }
    // Copied: a listener may add or remove listeners.
    std::vector<Listener> listeners;
    for (const auto& entry : m_listeners)
        listeners.push_back(entry.second);
    for (const Listener& listener : listeners)
        listener(event);
}

std::string DeviceQueue::recordPath()
{
    return Paths::join(Paths::join(Paths::libraryDirectory(), "Device"), "record.jsonl");
}

void DeviceQueue::record(std::string_view service, std::string_view call, const Value& fields)
{
    // Rounded to milliseconds: 1.23456 s is written as 1.235.
    double t = std::round(secondsSinceLaunch() * 1000) / 1000;
    Value line = Value::dictionary({ { "t", t }, { "service", service }, { "call", call } });
    Value carried = withSecretsCut(fields);
    // The carried fields share the top level with "t", "service" and "call", so a field with one
    // of those names would replace it.
    for (const auto& entry : carried.dictionaryEntries())
        line.set(entry.key, entry.value);
    std::string text = toJSON(line) + "\n";

    // The line is built beforehand; the lock covers the file state and keeps lines from different
    // threads whole.
    std::lock_guard lock(m_recordLock);
    if (!m_recordStarted) {
        // Set before the file is opened, so a failure is logged once and not tried again for each
        // line.
        m_recordStarted = true;
        std::string path = recordPath();
        auto made = createDirectories(std::filesystem::path(path).parent_path());
        // Each device starts its record afresh: the record is one launch's story.
        std::error_code ignored;
        std::filesystem::remove(previousRecordPath(), ignored);
        m_recordFile = made ? std::fopen(path.c_str(), "w") : nullptr;
        if (!m_recordFile)
            log(LogLevel::Error, LogGroup::Device, "the record " + path + " cannot be written; it is kept nowhere");
    }
    // The check comes before writing: at 8388600 bytes, a 20-byte line would pass the limit of
    // 8388608 and goes to a new file. An empty file is not rotated, so one oversized line is still
    // written.
    if (m_recordFile && m_recordBytes + text.size() > kMaxRecordBytes && m_recordBytes > 0) {
        std::fclose(m_recordFile);
        std::error_code failed;
        std::filesystem::rename(recordPath(), previousRecordPath(), failed);
        m_recordFile = std::fopen(recordPath().c_str(), "w");
        m_recordBytes = 0;
        if (!m_recordFile)
            log(LogLevel::Error, LogGroup::Device,
                "the record " + recordPath() + " cannot be started anew; it is kept nowhere");
    }
    if (m_recordFile) {
        std::fwrite(text.data(), 1, text.size(), m_recordFile);
        // Flushed at each line so that readRecord(), which opens the file separately, sees it.
        std::fflush(m_recordFile);
        m_recordBytes += text.size();
    }
    if (m_trace) {
        std::fwrite(text.data(), 1, text.size(), m_trace);
        std::fflush(m_trace);
    }
}

// A last line without a newline is still parsed; blank lines and JSON that is not an object are
// dropped.
static void appendRecordLines(std::string_view text, std::vector<Value>& lines)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (auto value = parseJSON(text.substr(start, end - start)); value && value->isDictionary())
            lines.push_back(std::move(*value));
        start = end + 1;
    }
}

std::string DeviceQueue::previousRecordPath()
{
    return Paths::join(Paths::join(Paths::libraryDirectory(), "Device"), "record.1.jsonl");
}

std::vector<Value> DeviceQueue::readRecord()
{
    std::vector<Value> lines;
    for (const std::string& path : { previousRecordPath(), recordPath() }) {
        auto text = readTextFile(path, kMaxDocumentFileBytes);
        if (text)
            appendRecordLines(*text, lines);
    }
    return lines;
}

// The caller keeps ownership: the queue does not close this file, so it must stay open until
// another, or nullptr, is set.
void DeviceQueue::setTraceFile(std::FILE* file)
{
    std::lock_guard lock(m_recordLock);
    m_trace = file;
}

} // namespace platform
