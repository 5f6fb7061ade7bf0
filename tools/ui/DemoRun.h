#pragma once

// What qv-ui's scripted screens share: the printed call lines, a controller that
// prints its lifecycle, and the headless frame loop that writes the chosen frames.

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <functional>
#include <string>
#include <vector>

// Prints one call as "<seconds> <who> <call>", the seconds counted on the platform
// clock from the screen's start (setDemoStartTime).
void printDemoCall(const std::string& who, const std::string& call);
void setDemoStartTime(double seconds);

// A screen controller that prints its lifecycle calls under its name.
class TracedController : public platform::ViewController {
public:
    explicit TracedController(std::string name)
        : m_name(std::move(name))
    {
    }
    const std::string& name() const { return m_name; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    void say(const std::string& call) const { printDemoCall(m_name, call); }

private:
    std::string m_name;
};

// Plays `frameCount` frames at 60 a second headless: `advance(seconds)` moves the
// screen to each frame's time (touches, run loop), then the window is drawn, and the
// frames at `pngTimes` are written as <outDir>/<prefix>-<seconds>.png. Returns the
// exit status (1 when GL or a PNG fails, the reason on standard error).
int playDemoFrames(platform::Window& window, double endSeconds, const std::vector<double>& pngTimes,
    const std::string& outDir, const std::string& prefix, const std::function<void(double)>& advance);
