/*
 * Turns timed script text into DeviceEvent values and checks both the values and the errors. Text
 * enters through parse, with a name for messages, or through readFile, with a path; the result
 * tests false on failure, so events() or error() is read only after an assertion. The first test
 * reads one long script, the second puts single bad lines into an otherwise good one, and the
 * third compares files read from disk with the same lines parsed in memory.
 */
#include "platform/foundation/RunScript.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using platform::DeviceEvent;
using platform::RunScript;

TEST(Foundation_RunScript, ReadsEveryKindOfLine)
{
    auto script = RunScript::parse(R"(# a walk through the town
0     down 1 120 80.5
0     down 2 10 10
0.1   move 1 130 85   # the finger slides
0.2   up 1 130 85
0.3   key Pip # the name
0.3   type Tansy and Pip
0.4   key return
0.5   alert OK
1     background
1.5   memory-warning
2     location 51.5 -0.12 30
2.1   location 40 2
2.2   location-denied
2.3   location-fail
3     push {"aps":{"alert":"Hi #1"},"lxp_url":"qv://x"}
3.1   open-notification n7
3.2   open-url qv://town/pet/pip # the pet's panel
4     purchase gems_1 cancelled
4     identity failed
5     movie-skip
6     png town
7     zoom 2 in
9     end
)",
        "walk.run", { "zoom" });
    ASSERT_TRUE(script) << script.error().localizedDescription();
    const auto& e = script->events();
    ASSERT_EQ(e.size(), 23u);
    EXPECT_EQ(e[0].kind, DeviceEvent::Kind::Touch);
    EXPECT_EQ(e[0].verb, "down");
    EXPECT_EQ(e[0].y, 80.5);
    EXPECT_EQ(e[1].finger, 2);
    EXPECT_EQ(e[2].line, 4u);
    // The key verb gives two kinds: "key Pip" types text just as the type verb does, while "key
    // return" at e[6] is a Key event.
    EXPECT_EQ(e[4].kind, DeviceEvent::Kind::Type);
    EXPECT_EQ(e[4].text, "Pip") << "a comment after typed text is not typed";
    EXPECT_EQ(e[5].text, "Tansy and Pip");
    EXPECT_EQ(e[6].kind, DeviceEvent::Kind::Key);
    EXPECT_EQ(e[7].kind, DeviceEvent::Kind::Alert);
    EXPECT_EQ(e[8].kind, DeviceEvent::Kind::Lifecycle);
    EXPECT_EQ(e[9].verb, "memory-warning");
    EXPECT_EQ(e[10].accuracy, 30);
    // A negative accuracy marks one that was left out, which is why a script may not write one
    // itself: the next test refuses "location 1 2 -5".
    EXPECT_LT(e[11].accuracy, 0) << "accuracy not given";
    EXPECT_EQ(e[12].kind, DeviceEvent::Kind::LocationDenied);
    EXPECT_EQ(e[13].kind, DeviceEvent::Kind::LocationFailed);
    // This # follows a blank, the same shape that starts a comment after typed text or a link, so
    // a push's text cannot be cut there.
    EXPECT_EQ(e[14].payload["aps"]["alert"].stringValue(), "Hi #1") << "a push's JSON may hold '#'";
    EXPECT_EQ(e[15].text, "n7");
    EXPECT_EQ(e[16].kind, DeviceEvent::Kind::OpenURL);
    EXPECT_EQ(e[16].text, "qv://town/pet/pip") << "a comment after a link is not the link's";
    EXPECT_EQ(e[17].text, "gems_1");
    EXPECT_EQ(e[17].answer, "cancelled");
    EXPECT_EQ(e[18].answer, "failed");
    EXPECT_EQ(e[19].kind, DeviceEvent::Kind::MovieSkip);
    EXPECT_EQ(e[20].text, "town");
    EXPECT_EQ(e[21].kind, DeviceEvent::Kind::Custom);
    // A custom event's arguments stay as one unparsed text, here everything after "zoom".
    EXPECT_EQ(e[21].text, "2 in");
    EXPECT_EQ(e[22].kind, DeviceEvent::Kind::End);
    // The end line's time, the latest in the script.
    EXPECT_EQ(script->duration(), 9);
}

TEST(Foundation_RunScript, RefusesABadLineNamingIt)
{
    struct Case {
        const char* line;
        const char* problem;
    };
    // Some refusals are easy to lose: "inf" is a number to strtod but no usable time, an alert
    // followed only by blanks has no text, and a png name may not contain a path.
    const Case cases[] = {
        { "x down 1 2 3", "time" },
        { "-1 background", "time" },
        { "inf background", "time" },
        { "1", "what happens" },
        { "1 down 1 2", "finger x y" },
        { "1 down one 2 3", "finger x y" },
        { "1 up 1 2 3 4", "unexpected" },
        { "1 key", "needs its text" },
        { "1 alert   ", "needs its text" },
        { "1 background now", "unexpected" },
        { "1 location 91 0", "latitude" },
        { "1 location 10", "latitude longitude" },
        { "1 location 1 2 -5", "accuracy" },
        { "1 push [1,2]", "JSON object" },
        { "1 push {\"a\":", "JSON object" },
        { "1 purchase gems_1 maybe", "ok|failed|cancelled" },
        { "1 purchase", "ok|failed|cancelled" },
        { "1 identity yes", "ok|failed" },
        { "1 png ../../etc/x", "plain file name" },
        { "1 png", "needs a name" },
        { "1 open-url", "needs a link" },
        { "1 open-url qv://a b", "unexpected" },
        { "1 end now", "unexpected" },
        { "1 zoom 2", "unknown event" },
    };
    for (const Case& c : cases) {
        std::string text = "0 activate\n\n" + std::string(c.line) + "\n2 end\n";
        auto script = RunScript::parse(text, "bad.run");
        ASSERT_FALSE(script) << c.line;
        std::string message = script.error().localizedDescription();
        EXPECT_NE(message.find("bad.run, line 3"), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << c.line << ": " << message;
        EXPECT_EQ(script.error().userInfo["line"].intValue(), 3);
    }
    // The error names the line that steps back, not the one before it. Equal times are allowed, as
    // the two touches at 0 in the first test show.
    auto backwards = RunScript::parse("2 activate\n1 resign\n", "back.run");
    ASSERT_FALSE(backwards);
    EXPECT_NE(backwards.error().localizedDescription().find("line 2: lines go back in time"), std::string::npos);

    auto missing = RunScript::readFile("/nonexistent/run.script");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().localizedDescription().find("/nonexistent/run.script"), std::string::npos);
}

// A script saved by an editor that writes a byte-order mark or CRLF line ends reads as the
// same script, line numbers included.
TEST(Foundation_RunScript, AByteOrderMarkAndCRLFLineEndsReadAsThePlainScript)
{
    const std::string lines[] = { "# saved elsewhere", "0.5 type Tansy and Pip  # the name", "", "1 alert OK",
        "2 push {\"aps\":{\"alert\":\"Hi\"}}", "3 png town", "4 end" };
    auto joined = [&](const std::string& prefix, const std::string& end) {
        std::string text = prefix;
        for (const std::string& line : lines)
            text += line + end;
        return text;
    };
    auto plain = RunScript::parse(joined("", "\n"), "plain.run");
    ASSERT_TRUE(plain) << plain.error().localizedDescription();
    ASSERT_EQ(plain->events().size(), 5u);

    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        { "CRLF", joined("", "\r\n") },
        { "byte-order mark", joined("\xEF\xBB\xBF", "\n") },
        { "byte-order mark and CRLF", joined("\xEF\xBB\xBF", "\r\n") },
    };
    testsupport::TemporaryFolder folder("run-script");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (folder / "saved.run").string();
        // Binary mode keeps the line ends exactly as joined, and trunc replaces the previous
        // case's file at the same path. The temporary stream closes at the end of this statement,
        // before readFile opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        auto read = RunScript::readFile(path);
        ASSERT_TRUE(read) << read.error().localizedDescription();
        // Asserted, because the loop uses one index for both lists.
        ASSERT_EQ(read->events().size(), plain->events().size());
        for (size_t i = 0; i < read->events().size(); ++i) {
            const DeviceEvent& got = read->events()[i];
            const DeviceEvent& want = plain->events()[i];
            EXPECT_EQ(got.line, want.line);
            EXPECT_EQ(got.time, want.time);
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(platform::toJSON(got.recordFields()), platform::toJSON(want.recordFields()));
        }
    }
}

} // namespace
