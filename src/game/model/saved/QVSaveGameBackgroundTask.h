#pragma once

// The save made when the application leaves the foreground: the file is written at
// once (dirty or not), the game is sent to the server, and the platform's background
// time is given back exactly once, after the upload or when the time runs out.

#include "platform/foundation/Object.h"

#include <cstdint>
#include <functional>
#include <vector>

// The application's side: background time and its entry counter. The application shell
// registers it with platform::Services; without it there is no background time to ask
// for (task 0) and the save still runs.
class QVBackgroundTaskHost : public platform::Object {
public:
    // Begins background time; the handler runs if the platform takes it back first.
    virtual uint32_t beginBackgroundTaskWithExpirationHandler(std::function<void()> expirationHandler)
    {
        (void)expirationHandler;
        return 0;
    }
    virtual void endBackgroundTask(uint32_t taskId) { (void)taskId; }
    // The application delegate's background-entry counter.
    virtual int32_t activeTaskId() const { return 0; }
};

class QVSaveGameBackgroundTask : public platform::Object {
public:
    // Starts the save with the registered application.
    static Ref<QVSaveGameBackgroundTask> startSaveGameBackgroundTask();
    static void saveGameTaskDidFinish(QVSaveGameBackgroundTask& task);
    // The tasks still running.
    static const std::vector<Ref<QVSaveGameBackgroundTask>>& runningTasks();

    explicit QVSaveGameBackgroundTask(Ref<QVBackgroundTaskHost> application);
    void initWithApplication();

    void saveGame();
    void endBackgroundTask();
    void forceEndBackgroundTask() { endBackgroundTask(); }

    uint32_t bgTaskId() const { return m_bgTaskId; }
    int32_t activeTaskId() const { return m_activeTaskId; }
    bool finished() const { return m_finished; }

private:
    Ref<QVBackgroundTaskHost> m_application;
    uint32_t m_bgTaskId = 0;
    int32_t m_activeTaskId = 0;
    bool m_finished = false;
};
