#pragma once

// Plays a run script over a headless screen probe: its touch lines go to the window, "png NAME"
// writes the director's frame as NAME.png in the output folder, "end" stops and every other
// line ("do STEP ...") is the probe's own step. Time is the shared clock's: a probe on a manual
// clock moves through the script a frame (1/60 s) at a time, running what it queued with
// later() on the frame it falls in.

#include "platform/foundation/CGGeometry.h"
#include "platform/foundation/RunScript.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CCDirectorIOS;
namespace platform {
class Window;
}

namespace toolsupport {

class ScriptPlayer {
public:
    ScriptPlayer(const char* program, CCDirectorIOS& director, platform::Window& window, std::string outDir);
    virtual ~ScriptPlayer() = default;
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    // The exit status: 0, or the first failure's.
    int run(const platform::RunScript& script);

protected:
    // A "do" line's text (the step's name and its arguments) and its line number.
    virtual void step(const std::string& text, size_t line) = 0;

    // Seconds since the player started.
    double seconds() const;
    // The time the player's lines are stamped with.
    virtual double scriptTime() const { return seconds(); }
    // Frames up to `time`, with the actions queued for them.
    virtual void advanceTo(double time);
    // Runs `action` `delay` seconds from now.
    virtual void later(double delay, std::function<void()> action);

    void touch(const std::string& verb, int finger, CGPoint point);
    void queueTouch(double delay, const char* verb, CGPoint point);
    void png(const std::string& name);
    void say(const std::string& line);
    // Ends the run with the program's failure status and message.
    void fail(const std::string& message);
    // "run script line N: no step NAME".
    void failNoStep(const std::string& name, size_t line);
    // Plays the "do" step `name` from the probe's table of steps (a name and the member that
    // plays it); a step not in it ends the run (failNoStep).
    template <typename Probe>
    void playStep(const std::map<std::string, void (Probe::*)()>& steps, const std::string& name, size_t line)
    {
        auto found = steps.find(name);
        if (found == steps.end())
            return failNoStep(name, line);
        (static_cast<Probe&>(*this).*(found->second))();
    }

    const char* m_program;
    double m_start;
    CCDirectorIOS& m_director;
    platform::Window& m_window;
    std::string m_outDir;
    int m_status = 0;

private:
    std::vector<std::pair<double, std::function<void()>>> m_pending;
};

} // namespace toolsupport
