#pragma once

// What a game-timer listener answers: called with the seconds accumulated since its
// last call once they reach its interval (see LGameTimer). Listeners are
// platform::Object subclasses that also derive from this.

class LGameTimerListener {
public:
    virtual void timerFired(float elapsedSeconds) { (void)elapsedSeconds; }

protected:
    ~LGameTimerListener() = default;
};
