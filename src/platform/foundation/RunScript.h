#pragma once

// The run script: what the outside world does to the device during a headless run, one
// timed line each. The game (`quillvale --headless --script FILE`) and every probe read
// this one format; `#` starts a comment, blank lines are skipped, times are seconds since
// launch in the main loop's (virtual) time and never go back.
//
//   0.5  down 1 120 80          a touch: down|move|up|cancel FINGER X Y, in window points
//   0.6  key Pip                typing into the field being edited (also: type TEXT)
//   0.7  key return             or backspace
//   0.8  alert OK               press the front alert's button with that title
//   1    background             resign|activate|background|foreground|memory-warning|terminate
//   2    location 51.5 -0.12 30 the location service's next fix (accuracy in metres, optional)
//   2    location-denied        or location-fail
//   3    push {"aps":{"alert":"Hi"}}   a remote notification arrives (a JSON object)
//   3    open-notification ID   the person opens a delivered local notification
//   3    open-url qv://town/pet/pip   the person opens a link to the game (one word)
//   4    purchase gems_1 failed the store's answer to the next payment of that product (ok|failed|cancelled)
//   4    identity ok            the answer to the next sign-in of the local player (ok|failed)
//   5    movie-skip             the person taps the movie's done button
//   6    png town               write the current frame as town.png in the output folder
//   9    end                    stop the run
//
// A probe may take verbs of its own: pass them to parse(); such a line becomes a Custom
// event with the rest of the line as its text (list them in the probe's --help).
//
// How a probe uses it: parse once, then hand the events to a platform::DeviceQueue (its queue
// delivers them on the main loop at their times, touches to the window, answers to the
// service stand-ins), or walk events() itself:
//
//   Expected<RunScript> script = RunScript::readFile(path, { "zoom" });
//   if (!script) { print script.error().localizedDescription(); return 2; }
//   platform::DeviceQueue::shared()->schedule(*script);
//
// A script is outside data: a line that cannot be read is an error naming the file and the
// line ("run script a.run, line 4: ..."), found before anything runs.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* RunScriptErrorDomain = "RunScriptErrorDomain";

struct DeviceEvent {
    enum class Kind {
        Touch, // verb down|move|up|cancel; finger, x, y
        Type, // text typed into the field being edited
        Key, // text "return" or "backspace"
        Alert, // text: the button's title
        Lifecycle, // verb resign|activate|background|foreground|memory-warning|terminate
        Location, // latitude, longitude, accuracy (< 0: not given)
        LocationDenied,
        LocationFailed,
        Push, // payload: a JSON object
        OpenNotification, // text: the notification's identifier
        OpenURL, // text: the link
        Purchase, // text: product identifier; answer ok|failed|cancelled
        Identity, // answer ok|failed
        MovieSkip,
        Png, // text: the file's name without ".png"
        End,
        Custom, // a probe's own verb; text: the rest of the line
    };

    double time = 0;
    Kind kind = Kind::Custom;
    std::string verb; // as written ("down", "background", "purchase", ...)
    int finger = 0;
    double x = 0;
    double y = 0;
    double latitude = 0;
    double longitude = 0;
    double accuracy = -1;
    std::string text;
    std::string answer;
    Value payload;
    size_t line = 0; // in the script; 0 for events posted by code

    // The event as the record writes it: {"verb": ..., and what it carries}.
    Value recordFields() const;
};

class RunScript {
public:
    static constexpr size_t kMaxEvents = 100000;
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

    static Expected<RunScript> parse(
        std::string_view text, const std::string& name, const std::vector<std::string>& extraVerbs = {});
    static Expected<RunScript> readFile(const std::string& path, const std::vector<std::string>& extraVerbs = {});

    const std::vector<DeviceEvent>& events() const { return m_events; }
    // The time of the last event (0 for an empty script).
    double duration() const { return m_events.empty() ? 0 : m_events.back().time; }

private:
    std::vector<DeviceEvent> m_events;
};

} // namespace platform
