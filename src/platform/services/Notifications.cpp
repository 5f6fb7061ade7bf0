/*
 * Keeps the scheduled and delivered notifications and the badge in memory and writes them back to
 * one JSON file when they change. The scheduled list is ordered by fire date, so a single one-shot
 * timer, armed for its front entry, serves them all. When it fires, firePassed moves the due
 * entries out, either to the delivered list or to the local handler, depending on m_background.
 * Events of the device queue switch that flag, bring pushes and open delivered notifications. Code
 * that changes m_scheduled has to save and arm the timer again afterwards.
 */
#include "platform/services/Notifications.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/crypto/Digest.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/StandInFiles.h"

#include <algorithm>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kNotificationsService = "notifications";

// The keys here must match those read by notificationFrom, or a field is lost at the next start.
Value notificationValue(const LocalNotification& n)
{
    return Value::dictionary({ { "identifier", n.identifier }, { "fireDate", n.fireDate }, { "body", n.body },
        { "action", n.action }, { "sound", n.sound }, { "badge", n.badge }, { "userInfo", n.userInfo } });
}

LocalNotification notificationFrom(const Value& v)
{
    LocalNotification n;
    n.identifier = v["identifier"].stringValue();
    n.fireDate = v["fireDate"].doubleValue();
    n.body = v["body"].stringValue();
    n.action = v["action"].stringValue();
    n.sound = v["sound"].stringValue();
    n.badge = v["badge"].intValue();
    n.userInfo = v["userInfo"];
    return n;
}

std::vector<LocalNotification> notificationsFrom(const Value& list)
{
    std::vector<LocalNotification> out;
    for (const Value& item : list.arrayItems()) {
        LocalNotification n = notificationFrom(item);
        // The number check looks at the raw item, because n.fireDate is a plain double and cannot
        // show that the date was absent. The identifier is required since cancelling and opening
        // find a notification by it.
        if (n.identifier.empty() || !item["fireDate"].isNumber()) {
            log(LogLevel::Error, kNotificationsService,
                "a kept notification without identifier or fire date is dropped");
            continue;
        }
        out.push_back(std::move(n));
    }
    return out;
}

// The shorter form for the device record; the file gets all the fields from notificationValue.
Value recordOf(const LocalNotification& n)
{
    return Value::dictionary({ { "id", n.identifier }, { "body", n.body }, { "fireDate", n.fireDate } });
}

} // namespace

Notifications::Notifications()
{
    Value kept
        = standin::readKept(standin::devicePath("notifications.json"), Value::Type::Dictionary, kNotificationsService);
    // The list is not sorted again here: firePassed and armTimer rely on the order in which save
    // wrote it.
    m_scheduled = notificationsFrom(kept["scheduled"]);
    m_delivered = notificationsFrom(kept["delivered"]);
    m_badge = kept["badge"].intValue();
    Ref<DeviceQueue> device = DeviceQueue::shared();
    m_device = device;
    Weak<Notifications> weak(*this);
    m_listener = device->addListener([weak](const DeviceEvent& event) {
        if (Ref<Notifications> self = weak.lock())
            self->onDeviceEvent(event);
    });
    // Those whose time passed while the game was not running are in the notification centre.
    m_background = true;
    // No handler can be set yet during construction. Treated as active, these entries would be
    // recorded as fired and then lost, instead of waiting in m_delivered to be opened.
    firePassed();
    // From here the game counts as active until the queue reports "background".
    m_background = false;
    armTimer();
}

Notifications::~Notifications()
{
    if (m_timer)
        m_timer->invalidate();
    if (Ref<DeviceQueue> device = m_device.lock())
        device->removeListener(m_listener);
}

Ref<Notifications> Notifications::shared()
{
    return Services::get<Notifications>();
}

// An identifier is scheduled at most once: a second call with the same one replaces the first, and
// the record then shows a cancel followed by a schedule. A fire date already in the past is
// accepted and gets a timer delay of 0.
void Notifications::schedule(const LocalNotification& notification)
{
    cancel(notification.identifier);
    m_scheduled.push_back(notification);
    // The stable sort keeps entries with equal fire dates in the order they were scheduled.
    std::stable_sort(m_scheduled.begin(), m_scheduled.end(),
        [](const LocalNotification& a, const LocalNotification& b) { return a.fireDate < b.fireDate; });
    DeviceQueue::shared()->record(kNotificationsService, "schedule", recordOf(notification));
    save();
    armTimer();
}

// Touches only waiting notifications; one already delivered stays and can still be opened. An
// unknown identifier causes no record, no write and no new timer.
void Notifications::cancel(const std::string& identifier)
{
    auto removed = std::erase_if(m_scheduled, [&](const LocalNotification& n) { return n.identifier == identifier; });
    if (removed > 0) {
        DeviceQueue::shared()->record(kNotificationsService, "cancel", Value::dictionary({ { "id", identifier } }));
        save();
        armTimer();
    }
}

void Notifications::cancelAll()
{
    // Recorded before the list is cleared, since the count is read from it.
    DeviceQueue::shared()->record(
        kNotificationsService, "cancel-all", Value::dictionary({ { "count", int64_t(m_scheduled.size()) } }));
    m_scheduled.clear();
    save();
    armTimer();
}

void Notifications::setBadge(int badge)
{
    m_badge = badge;
    DeviceQueue::shared()->record(kNotificationsService, "badge", Value::dictionary({ { "badge", badge } }));
    save();
}

void Notifications::setHandlers(LocalHandler onLocal, RemoteHandler onRemote)
{
    m_onLocal = std::move(onLocal);
    m_onRemote = std::move(onRemote);
}

void Notifications::registerForRemoteNotifications(std::function<void(const std::string& token)> onToken)
{
    DeviceQueue::shared()->record(kNotificationsService, "register-remote");
    // The same device (this machine and data root) always gets the same token.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string identity = std::string(host) + "|" + Paths::dataRoot();
    // The span only points into the text. That holds for the temporary string below because it
    // lives until the hash call has returned.
    auto bytes
        = [](const std::string& text) { return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()); };
    SHA1Digest first = sha1Digest(bytes(identity));
    SHA1Digest second = sha1Digest(bytes(identity + "|push"));
    // A SHA-1 digest has 20 bytes, so the token is 40 hex digits from the first and 24 from 12
    // bytes of the second, 64 in all.
    std::string token = hexString(first) + hexString(std::span(second).first(12));
    Ref<Notifications> protect(*this);
    standin::later(0.1, [protect, token, onToken = std::move(onToken)] {
        DeviceQueue::shared()->record(kNotificationsService, "token", Value::dictionary({ { "token", token } }));
        onToken(token);
    });
}

void Notifications::onDeviceEvent(const DeviceEvent& event)
{
    Ref<DeviceQueue> device = DeviceQueue::shared();
    if (event.kind == DeviceEvent::Kind::Lifecycle) {
        // Other lifecycle verbs leave the flag as it is.
        if (event.verb == "background")
            m_background = true;
        else if (event.verb == "foreground" || event.verb == "activate")
            m_background = false;
        return;
    }
    if (event.kind == DeviceEvent::Kind::Push) {
        // Stored before the handler is called and even when there is none, so lastPush() can be
        // read later.
        m_lastPush = event.payload;
        device->record(kNotificationsService, "push-received", Value::dictionary({ { "handled", bool(m_onRemote) } }));
        if (m_onRemote)
            m_onRemote(event.payload);
        return;
    }
    if (event.kind == DeviceEvent::Kind::OpenNotification) {
        // The same identifier can be in the list twice if it was scheduled again after a delivery;
        // the one delivered first is opened.
        auto it = std::find_if(m_delivered.begin(), m_delivered.end(),
            [&](const LocalNotification& n) { return n.identifier == event.text; });
        if (it == m_delivered.end()) {
            device->record(kNotificationsService, "open-unknown", Value::dictionary({ { "id", event.text } }));
            log(LogLevel::Info, kNotificationsService, "no delivered notification \"" + event.text + "\" to open");
            return;
        }
        // Copied because erasing invalidates the iterator, while the record and the handler still
        // need the notification.
        LocalNotification opened = *it;
        m_delivered.erase(it);
        save();
        device->record(kNotificationsService, "opened", recordOf(opened));
        if (m_onLocal)
            m_onLocal(opened, true);
    }
}

// Handles entries from the front until one lies in the future. With fire dates 100, 105 and 200
// and the time at 110, the first two go and the third stays. This is correct only while the list
// is sorted.
void Notifications::firePassed()
{
    double now = Clock::shared().wallTime();
    // Due entries leave m_scheduled before any handler runs, so a handler may schedule or cancel
    // without disturbing the loop below.
    std::vector<LocalNotification> due;
    while (!m_scheduled.empty() && m_scheduled.front().fireDate <= now) {
        due.push_back(m_scheduled.front());
        m_scheduled.erase(m_scheduled.begin());
    }
    if (due.empty())
        return;
    Ref<DeviceQueue> device = DeviceQueue::shared();
    for (const LocalNotification& n : due) {
        if (m_background) {
            m_delivered.push_back(n);
            // A badge of 0 means no change: after one with badge 3, one with 0 leaves the badge at
            // 3. Firing while active does not touch the badge.
            if (n.badge > 0)
                m_badge = n.badge;
            device->record(kNotificationsService, "delivered", recordOf(n));
        } else {
            // A notification fired while active is not added to m_delivered, so without a handler
            // only the record remains.
            device->record(kNotificationsService, "fired-while-active", recordOf(n));
            if (m_onLocal)
                m_onLocal(n, false);
        }
    }
    save();
}

void Notifications::armTimer()
{
    // The old timer goes first, so at most one is pending, and none when nothing is scheduled.
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
    if (m_scheduled.empty())
        return;
    double delay = std::max(0.0, m_scheduled.front().fireDate - Clock::shared().wallTime());
    Weak<Notifications> weak(*this);
    m_timer = RunLoop::main().scheduleOnce(delay, [weak] {
        if (Ref<Notifications> self = weak.lock()) {
            // Firing comes before arming, or the timer would be armed again for the entry that is
            // due now. Should the timer run slightly early, firePassed finds nothing and armTimer
            // waits for the remainder.
            self->firePassed();
            self->armTimer();
        }
    });
}

// Writes the whole state each time. The background flag, the last push and the handlers are not
// kept across runs.
void Notifications::save() const
{
    Value scheduled = Value::array(), delivered = Value::array();
    for (const LocalNotification& n : m_scheduled)
        scheduled.append(notificationValue(n));
    for (const LocalNotification& n : m_delivered)
        delivered.append(notificationValue(n));
    standin::writeKept(standin::devicePath("notifications.json"),
        Value::dictionary({ { "scheduled", scheduled }, { "delivered", delivered }, { "badge", m_badge } }),
        kNotificationsService);
}

} // namespace platform
