/*
 * Turns the text of a run script into a list of timed device events, and turns a single event back
 * into a dictionary for the record. readFile() loads the bytes and passes them to parse(), which
 * takes each line apart from the front: time, verb, then the arguments that verb asks for. The
 * first bad line ends the parse with an error carrying the file name and line number, so the
 * caller never receives a partly read script.
 */
#include "platform/foundation/RunScript.h"

#include "platform/foundation/FileUtil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace platform {

namespace {

Error scriptError(const std::string& name, size_t line, const std::string& problem)
{
    std::string text = line > 0 ? "run script " + name + ", line " + std::to_string(line) + ": " + problem
                                : "run script " + name + ": " + problem;
    return Error(RunScriptErrorDomain, 1,
        Value::dictionary({ { "file", name }, { "line", int64_t(line) }, { "NSLocalizedDescription", text } }));
}

// Returns a view into the caller's text, not a copy; text made only of blanks gives an empty view.
std::string_view trimmedLine(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The next blank-separated word of `rest`, taken off its front.
std::string_view takeScriptWord(std::string_view& rest)
{
    rest = trimmedLine(rest);
    size_t end = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, end);
    // From "1 120 80" this takes "1" and leaves "120 80". Once `rest` is used up, further calls
    // give empty words, which is how parse() notices missing arguments.
    rest = end == std::string_view::npos ? std::string_view() : trimmedLine(rest.substr(end));
    return word;
}

// The whole word must be a number: "1.5s" stops before the "s" and is refused. from_chars also
// reads "inf" and "nan", hence the isfinite() test; it ignores the locale, so the decimal
// separator is always a point.
bool readScriptNumber(std::string_view word, double& out)
{
    if (word.empty())
        return false;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

// A fraction such as "1.5" is refused because reading stops at the point, and a value too large
// for an int is refused through `ec`. Negative numbers pass.
bool readScriptInt(std::string_view word, int& out)
{
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return !word.empty() && ec == std::errc() && end == word.data() + word.size();
}

// All of these share Kind::Lifecycle, so only the event's verb tells them apart afterwards.
const char* lifecycleVerbs[] = { "resign", "activate", "background", "foreground", "memory-warning", "terminate" };

} // namespace

// Writes the verb plus the fields that belong to the kind; the time and the script line are not
// included.
Value DeviceEvent::recordFields() const
{
    Value fields = Value::dictionary({ { "verb", verb } });
    switch (kind) {
    case Kind::Touch:
        fields.set("finger", finger);
        fields.set("x", x);
        fields.set("y", y);
        break;
    case Kind::Location:
        fields.set("latitude", latitude);
        fields.set("longitude", longitude);
        // A negative accuracy means the script gave none, so the field is left out rather than
        // recorded as -1.
        if (accuracy >= 0)
            fields.set("accuracy", accuracy);
        break;
    case Kind::Push:
        fields.set("payload", payload);
        break;
    case Kind::Purchase:
        fields.set("product", text);
        fields.set("answer", answer);
        break;
    case Kind::Identity:
        fields.set("answer", answer);
        break;
    case Kind::Type:
    case Kind::Key:
    case Kind::Alert:
    case Kind::OpenNotification:
    case Kind::OpenURL:
    case Kind::Png:
    case Kind::Custom:
        // Can be empty for a custom verb that stood alone on its line.
        if (!text.empty())
            fields.set("text", text);
        break;
    case Kind::Lifecycle:
    case Kind::LocationDenied:
    case Kind::LocationFailed:
    case Kind::MovieSkip:
    case Kind::End:
        break;
    }
    return fields;
}

Expected<RunScript> RunScript::parse(
    std::string_view text, const std::string& name, const std::vector<std::string>& extraVerbs)
{
    RunScript script;
    // Editors on other systems save with a byte-order mark and CRLF line ends: both are
    // only how the text was stored.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Must go before the first line is split: trimming does not remove these bytes, so they would
    // stick to the first time word and make it unreadable as a number.
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    size_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t newline = text.find('\n', start);
        std::string_view rest = text.substr(start, newline == std::string_view::npos ? newline : newline - start);
        // A last line without a newline is still read; `start` then reaches the end of the text
        // and stops the loop.
        start = newline == std::string_view::npos ? text.size() : newline + 1;
        if (rest.ends_with('\r'))
            rest.remove_suffix(1);
        // Counted before blank and comment lines are skipped, so that error messages give the line
        // an editor shows.
        ++number;

        std::string_view timeWord = takeScriptWord(rest);
        if (timeWord.empty() || timeWord.front() == '#')
            continue;
        DeviceEvent event;
        event.line = number;
        if (!readScriptNumber(timeWord, event.time) || event.time < 0)
            return scriptError(name, number, "a line starts with its time in seconds (finite, not negative)");
        std::string_view verb = takeScriptWord(rest);
        // A comment does not replace the verb: "5 # note" is an error, not an empty event.
        if (verb.empty() || verb.front() == '#')
            return scriptError(name, number, "the time is followed by what happens");
        event.verb = std::string(verb);
        // A push's JSON may hold '#'; on every other line it starts a comment.
        if (verb != "push") {
            // "type Pip # name" leaves "Pip". Typed text, button titles and links therefore end at
            // the first '#'.
            if (size_t hash = rest.find('#'); hash != std::string_view::npos)
                rest = trimmedLine(rest.substr(0, hash));
        }
        // Looks at `rest` by reference, so it has to be called after the verb has taken its
        // arguments; whatever remains then is an error, as in "end now".
        auto noMore = [&]() -> Expected<void> {
            if (!rest.empty())
                return scriptError(
                    name, number, "unexpected \"" + std::string(rest) + "\" after \"" + event.verb + "\"");
            return {};
        };

        if (verb == "down" || verb == "move" || verb == "up" || verb == "cancel") {
            event.kind = DeviceEvent::Kind::Touch;
            // The || operands run from left to right, which is what makes the words come off in
            // the order finger, x, y. A missing word is empty and fails its read.
            if (!readScriptInt(takeScriptWord(rest), event.finger) || !readScriptNumber(takeScriptWord(rest), event.x)
                || !readScriptNumber(takeScriptWord(rest), event.y))
                return scriptError(name, number, "expected: seconds " + event.verb + " finger x y");
            QV_TRY(noMore());
        } else if (verb == "type" || verb == "key" || verb == "alert") {
            event.text = std::string(rest);
            if (event.text.empty())
                return scriptError(name, number, "\"" + event.verb + "\" needs its text");
            // "key return" becomes a Key event, but "key Pip" becomes Type, and "type return"
            // types the word itself. The event's verb stays as written.
            if (verb == "alert")
                event.kind = DeviceEvent::Kind::Alert;
            else if (verb == "key" && (event.text == "return" || event.text == "backspace"))
                event.kind = DeviceEvent::Kind::Key;
            else
                event.kind = DeviceEvent::Kind::Type;
        } else if (std::find(std::begin(lifecycleVerbs), std::end(lifecycleVerbs), verb) != std::end(lifecycleVerbs)) {
            event.kind = DeviceEvent::Kind::Lifecycle;
            QV_TRY(noMore());
        } else if (verb == "location") {
            event.kind = DeviceEvent::Kind::Location;
            if (!readScriptNumber(takeScriptWord(rest), event.latitude)
                || !readScriptNumber(takeScriptWord(rest), event.longitude))
                return scriptError(name, number, "expected: seconds location latitude longitude [accuracy]");
            // The limits themselves are allowed: 90 and -180 pass, 90.5 does not.
            if (std::fabs(event.latitude) > 90 || std::fabs(event.longitude) > 180)
                return scriptError(name, number, "a latitude is within +-90 and a longitude within +-180 degrees");
            // When nothing follows the longitude, the accuracy keeps its default of -1.
            if (!rest.empty()) {
                if (!readScriptNumber(takeScriptWord(rest), event.accuracy) || event.accuracy < 0)
                    return scriptError(name, number, "an accuracy is metres, not negative");
            }
            QV_TRY(noMore());
        } else if (verb == "location-denied" || verb == "location-fail") {
            event.kind
                = verb == "location-denied" ? DeviceEvent::Kind::LocationDenied : DeviceEvent::Kind::LocationFailed;
            QV_TRY(noMore());
        } else if (verb == "push") {
            event.kind = DeviceEvent::Kind::Push;
            // The whole rest is tried first, since a '#' may stand inside a JSON string. Only if
            // that fails is the text cut at its last '#' and tried again, so that a trailing
            // comment can follow the object.
            Expected<Value> payload = parseJSON(rest);
            if (size_t hash = rest.rfind('#'); !payload && hash != std::string_view::npos)
                payload = parseJSON(trimmedLine(rest.substr(0, hash)));
            // Valid JSON of another type, such as an array or a number, is refused too.
            if (!payload || !payload->isDictionary())
                return scriptError(name, number, "a push carries a JSON object");
            event.payload = std::move(*payload);
        } else if (verb == "open-notification" || verb == "png") {
            event.kind = verb == "png" ? DeviceEvent::Kind::Png : DeviceEvent::Kind::OpenNotification;
            // Only one word is taken, so a name with a blank in it fails in noMore().
            event.text = std::string(takeScriptWord(rest));
            if (event.text.empty())
                return scriptError(name, number, "\"" + event.verb + "\" needs a name");
            QV_TRY(noMore());
            // A picture's name becomes a file in the output folder: a plain name only.
            if (verb == "png" && (event.text.find('/') != std::string::npos || event.text == "." || event.text == ".."))
                return scriptError(name, number, "a picture's name is a plain file name");
        } else if (verb == "open-url") {
            event.kind = DeviceEvent::Kind::OpenURL;
            event.text = std::string(takeScriptWord(rest));
            if (event.text.empty())
                return scriptError(name, number, "\"open-url\" needs a link");
            QV_TRY(noMore());
        } else if (verb == "purchase") {
            event.kind = DeviceEvent::Kind::Purchase;
            event.text = std::string(takeScriptWord(rest));
            event.answer = std::string(takeScriptWord(rest));
            // A missing answer is an empty string and matches none of the three words.
            if (event.text.empty() || (event.answer != "ok" && event.answer != "failed" && event.answer != "cancelled"))
                return scriptError(name, number, "expected: seconds purchase PRODUCT ok|failed|cancelled");
            QV_TRY(noMore());
        } else if (verb == "identity") {
            event.kind = DeviceEvent::Kind::Identity;
            event.answer = std::string(takeScriptWord(rest));
            // Unlike a purchase, this takes no "cancelled".
            if (event.answer != "ok" && event.answer != "failed")
                return scriptError(name, number, "expected: seconds identity ok|failed");
            QV_TRY(noMore());
        } else if (verb == "movie-skip" || verb == "end") {
            event.kind = verb == "end" ? DeviceEvent::Kind::End : DeviceEvent::Kind::MovieSkip;
            QV_TRY(noMore());
        } else if (std::find(extraVerbs.begin(), extraVerbs.end(), verb) != extraVerbs.end()) {
            event.kind = DeviceEvent::Kind::Custom;
            event.text = std::string(rest);
        } else {
            return scriptError(name, number, "unknown event \"" + event.verb + "\"");
        }

        // Comparing with the last event is enough to keep the whole list sorted, which duration()
        // relies on. Equal times are allowed and keep their order in the script.
        if (!script.m_events.empty() && event.time < script.m_events.back().time)
            return scriptError(name, number, "lines go back in time");
        // Counts events, not lines: blank and comment lines do not use up the limit.
        if (script.m_events.size() >= kMaxEvents)
            return scriptError(name, number, "too many lines");
        script.m_events.push_back(std::move(event));
    }
    // A text with no events gives an empty script, not an error.
    return script;
}

Expected<RunScript> RunScript::readFile(const std::string& path, const std::vector<std::string>& extraVerbs)
{
    // The qualifier is needed: a plain readFile would find this member function instead of the one
    // in the namespace.
    auto bytes = platform::readFile(path, kMaxFileBytes);
    if (!bytes)
        return scriptError(path, 0, "cannot be read (" + bytes.error().localizedDescription() + ")");
    // The path also serves as the script's name in error messages.
    return parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path, extraVerbs);
}

} // namespace platform
