/*
 * Turns the game's reports into analytics events and sends them along two paths: the recording
 * inherited from LAnalytics, and the outside service for events the whitelist lets through. The
 * shorter addEvent forms and the button and error helpers all end in the eight-field form, which
 * serves both paths. Session figures go another way, in a batch of their own that is flushed at
 * once and does not consult the whitelist. registerServices installs the objects through which the
 * server connection, the saved game and the page views report here.
 */
#include "game/model/analytics/QVAnalyticsManager.h"

#include "base/core/LSharedKeychain.h"
#include "base/core/LSynchronizedDate.h"
#include "base/core/NSBundleVersion.h"
#include "base/core/UIDeviceHelpers.h"
#include "base/core/expression/LXExpression.h"
#include "base/network/LAnalyticsHTTPUpload.h"
#include "base/network/QVNetworkRequests.h"
#include "game/model/analytics/QVAnalyticsManagerConnection.h"
#include "game/model/analytics/QVAnalyticsManagerModelEvents.h"
#include "game/model/analytics/QVAnalyticsManagerPageViews.h"
#include "game/model/analytics/QVCheckInFiguresServices.h"
#include "game/model/analytics/QVCourierMissionFiguresServices.h"
#include "game/model/analytics/QVStableFiguresServices.h"
#include "game/model/analytics/QVTownFiguresServices.h"
#include "game/model/definitions/QVApsalarEventsWhitelist.h"
#include "game/model/saved/QVPlayerModel.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Services.h"
#include "platform/services/OutsideAnalytics.h"

namespace {

// The check-in status of a pet that is at the place now, as numPetsForCheckinStatus counts it.
constexpr int32_t kCheckinStatusCheckedIn = 2;

// The forwarded parameters: each field's text, the empty text when it was not given.
std::string fieldText(const platform::Value& field)
{
    if (field.isNull())
        return {};
    // Strings pass unchanged; description() turns other values into text, such as the whole
    // seconds of "Time"/"Inactive".
    if (field.isString())
        return field.stringValue();
    return field.description();
}

std::string timeZoneAbbreviation()
{
    // The pattern zzz gives the short zone name, such as GMT. The date matters, as the
    // abbreviation can change with daylight saving time.
    platform::DateFormatter formatter("zzz");
    return formatter.stringFromDate(platform::Date { LSynchronizedDate::sharedDate().timeIntervalSince1970() });
}

} // namespace

Ref<QVAnalyticsManager> QVAnalyticsManager::getInstance()
{
    // Must be asked before sharedAnalyticsAs, which makes the object on the first call; asked
    // afterwards, it would no longer show that this call was the first, and the services would not
    // be registered.
    bool first = !LAnalytics::isSharedAnalyticsMade();
    Ref<QVAnalyticsManager> manager = LAnalytics::sharedAnalyticsAs<QVAnalyticsManager>();
    if (first)
        registerServices();
    return manager;
}

void QVAnalyticsManager::registerServices()
{
    LAnalyticsHTTPUpload::install();
    platform::Services::set<QVAnalyticsConnectionServices>(makeRef<QVAnalyticsManagerConnection>());
    platform::Services::set<QVModelAnalyticsServices>(makeRef<QVAnalyticsManagerModelEvents>());
    platform::Services::set<LPageViewServices>(makeRef<QVAnalyticsManagerPageViews>());
}

QVAnalyticsManager::QVAnalyticsManager()
{
    setAppName(QVNetworkRequests::kAppName);
}

void QVAnalyticsManager::addEvent_action_name_value_status_type_ident_source(const std::string& category,
    const std::string& action, const platform::Value& name, const platform::Value& value, const platform::Value& status,
    const platform::Value& type, const platform::Value& ident, const platform::Value& source)
{
    recordEvent_action_name_value_status_type_ident_source(category, action, name, value, status, type, ident, source);
    // Forwarding does not look at the outcome of the recording; the whitelist alone decides it.
    forwardIfWhitelisted(category, action, name, value, status, type, ident, source);
}

void QVAnalyticsManager::forwardIfWhitelisted(const std::string& category, const std::string& action,
    const platform::Value& name, const platform::Value& value, const platform::Value& status,
    const platform::Value& type, const platform::Value& ident, const platform::Value& source)
{
    Ref<QVApsalarEventsWhitelist> whitelist = QVApsalarEventsWhitelist::getInstance();
    if (!whitelist)
        return;
    const platform::Value& entry = whitelist->getEvent_action(category, action);
    // No entry for this category and action means the event stays with the game's own recording.
    if (entry.isNull())
        return;
    // All eight keys are filled, with empty text for null fields, so a condition can refer to a
    // field that this event did not give.
    platform::OutsideAnalytics::Parameters parameters = {
        { "category", category },
        { "action", action },
        { "name", fieldText(name) },
        { "value", fieldText(value) },
        { "status", fieldText(status) },
        { "type", fieldText(type) },
        { "ident", fieldText(ident) },
        { "source", fieldText(source) },
    };
    // An entry whose expression is not a string has no condition and is forwarded at once.
    // Otherwise the condition must come out true: when no expression object can be made from the
    // text the event is held back, and false is the default for the evaluation.
    const platform::Value& condition = entry["expression"];
    if (condition.isString()) {
        platform::Value dataSource = platform::Value::dictionary();
        // The condition sees the same texts that are sent, so a numeric value of 30 reaches it as
        // text and not as a number.
        for (const auto& [key, text] : parameters)
            dataSource.set(key, text);
        Ref<LXExpression> expression = LXExpression::expressionWithExpressionString(condition.stringValue());
        if (!expression || !expression->boolValueWithDefault_dataSource(false, dataSource))
            return;
    }
    // The outside service gets one joined name: "Button" and "Click" become "Button.Click".
    platform::OutsideAnalytics::logEvent_withParameters(category + "." + action, parameters);
}

void QVAnalyticsManager::addEvent_action_name_value(
    const std::string& category, const std::string& action, const platform::Value& name, const platform::Value& value)
{
    // Each {} is a null Value: the recording leaves that field out, while the outside service gets
    // it as empty text.
    addEvent_action_name_value_status_type_ident_source(category, action, name, value, {}, {}, {}, {});
}

void QVAnalyticsManager::addEvent_action_name_status(
    const std::string& category, const std::string& action, const platform::Value& name, const platform::Value& status)
{
    addEvent_action_name_value_status_type_ident_source(category, action, name, {}, status, {}, {}, {});
}

void QVAnalyticsManager::addEvent_action_name_value_status(const std::string& category, const std::string& action,
    const platform::Value& name, const platform::Value& value, const platform::Value& status)
{
    addEvent_action_name_value_status_type_ident_source(category, action, name, value, status, {}, {}, {});
}

void QVAnalyticsManager::addButtonClick_fromPage(const std::string& button, const std::string& page)
{
    // The button goes in the name field and the page in the source field: "Play" on "Town" gives
    // "Button"/"Click" with name "Play" and source "Town".
    addEvent_action_name_value_status_type_ident_source("Button", "Click", button, {}, {}, {}, {}, page);
}

void QVAnalyticsManager::addApplicationError_type(const std::string& message, const std::string& type)
{
    // The message travels in the value field; the name stays null.
    addEvent_action_name_value_status_type_ident_source("Application", "Error", {}, message, {}, type, {}, {});
}

void QVAnalyticsManager::startSession()
{
    // A second start during a session does nothing, so the start figures are not reported twice.
    if (isSessionInProgress())
        return;
    LAnalytics::startSession();
    recordSessionStartEvents();
    platform::OutsideAnalytics::logEvent("Session.Start");
}

void QVAnalyticsManager::stopSession()
{
    if (!isSessionInProgress())
        return;
    platform::OutsideAnalytics::logEvent("Session.End");
    // Must come before LAnalytics::stopSession, because the duration is added only while the
    // session is in progress.
    recordSessionStopEvents();
    LAnalytics::stopSession();
}

void QVAnalyticsManager::recordSessionStartEvents()
{
    Ref<LAnalyticsBatch> batch = newBatch();
    // Each pair becomes one "Session"/"Start" event, with the figure's label as the event name.
    // The test and group ids are read here, so they must be set before the session starts; until
    // then they are empty texts.
    const std::pair<const char*, std::string> figures[] = {
        { "Locale", platform::Locale::currentIdentifier() },
        { "DeviceType", "IOS" },
        { "DeviceModel", UIDevice::machineString() },
        { "DeviceSystemVersion", UIDevice::systemVersion() },
        { "AppVersion", NSBundle::longVersionNumber() },
        { "AppBuildNumber", kAppBuildNumber },
        { "TestId", m_testId },
        { "GroupId", m_groupId },
        { "Timezone", timeZoneAbbreviation() },
        { "ClientGuid", LSharedKeychain::sharedKeychain()->lorvexUUID() },
    };
    for (const auto& [name, value] : figures)
        batch->addEvent_action_name_value("Session", "Start", name, value);
    // Sends the figures now rather than leaving them in the batch.
    batch->flush();
}

void QVAnalyticsManager::recordSessionStopEvents()
{
    Ref<LAnalyticsBatch> batch = newBatch();
    auto add = [&batch](const char* name, const std::string& value) {
        batch->addEvent_action_name_value("Session", "End", name, value);
    };
    // This method can also be called on its own, when there may be no session to measure. The %g
    // format keeps six significant digits: 1234.567 seconds become "1234.57".
    if (isSessionInProgress())
        add("Duration", platform::stringWithFormat("%g", sessionDuration()));

    // There may be no local player. The figures are still sent then, as 0, except for the level,
    // which is 1.
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    // Taken once, so that Field3 and Field4 come from the same count.
    QVTownFiguresServices::BuildingCounts buildings
        = platform::Services::get<QVTownFiguresServices>()->buildingCounts();
    Ref<QVCheckInFiguresServices> checkIns = platform::Services::get<QVCheckInFiguresServices>();
    add("XP", std::to_string(player ? player->xp() : 0));
    // The reported level is one above level(): a stored 4 is sent as 5.
    add("Level", std::to_string(player ? player->level() + 1 : 1));
    add("HardCash", std::to_string(player ? player->hardCash() : 0));
    add("SoftCash", std::to_string(player ? player->softCash() : 0));
    add("Field1", std::to_string(platform::Services::get<QVStableFiguresServices>()->petCount()));
    add("Field2",
        std::to_string(platform::Services::get<QVCourierMissionFiguresServices>()->petsOnCourierMissionsCount()));
    add("Field8", std::to_string(int(checkIns->numPetsForCheckinStatus(kCheckinStatusCheckedIn))));
    add("Field3", std::to_string(buildings.businesses));
    add("Field4", std::to_string(buildings.decorations));
    add("Field5", std::to_string(checkIns->numberOfAvailableCheckIns()));
    add("FirstPurchaseTier", std::to_string(player ? player->firstPurchaseTier() : 0));
    batch->flush();
}

void QVAnalyticsManager::sendInactiveTimeAnalytic()
{
    if (!m_inactiveTime)
        return;
    // Uses the synchronised clock because the stored moment is server time; the device's own clock
    // could be off from it. The cast below drops the fraction, so 90.7 seconds are reported as 90.
    double seconds = LSynchronizedDate::sharedDate().timeIntervalSince1970() - *m_inactiveTime;
    addEvent_action_name_value("Time", "Inactive", {}, int64_t(seconds));
}
