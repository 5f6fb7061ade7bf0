/*
 * Runs one save as the game goes to the background and keeps the object doing it alive until it is
 * finished. A static list owns each started task. Starting one asks the host for background time,
 * writes the file, then begins the upload. The upload's finish handler and the expiry handler both
 * lead to the same ending, which takes the task off the list.
 */
#include "game/model/saved/QVSaveGameBackgroundTask.h"

#include "game/model/saved/QVSaveGame.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"

#include <algorithm>

namespace {

std::vector<Ref<QVSaveGameBackgroundTask>>& taskList()
{
    static auto* tasks = [] {
        auto* list = new std::vector<Ref<QVSaveGameBackgroundTask>>;
        list->reserve(16);
        return list;
    }();
    return *tasks;
}

} // namespace

Ref<QVSaveGameBackgroundTask> QVSaveGameBackgroundTask::startSaveGameBackgroundTask()
{
    Ref<QVSaveGameBackgroundTask> task
        = makeRef<QVSaveGameBackgroundTask>(platform::Services::get<QVBackgroundTaskHost>());
    // Listed before it starts: with no local saved game the task ends inside initWithApplication,
    // and adding it afterwards would leave a finished task listed.
    taskList().push_back(task);
    task->initWithApplication();
    return task;
}

void QVSaveGameBackgroundTask::saveGameTaskDidFinish(QVSaveGameBackgroundTask& task)
{
    std::erase_if(taskList(), [&](const Ref<QVSaveGameBackgroundTask>& item) { return item.get() == &task; });
}

const std::vector<Ref<QVSaveGameBackgroundTask>>& QVSaveGameBackgroundTask::runningTasks()
{
    return taskList();
}

QVSaveGameBackgroundTask::QVSaveGameBackgroundTask(Ref<QVBackgroundTaskHost> application)
    : m_application(std::move(application))
{
}

void QVSaveGameBackgroundTask::initWithApplication()
{
    m_activeTaskId = m_application->activeTaskId();
    // Weak, so a handler the host still holds neither keeps a finished task alive nor reaches a
    // destroyed one.
    Weak<QVSaveGameBackgroundTask> weak(this);
    m_bgTaskId = m_application->beginBackgroundTaskWithExpirationHandler([weak] {
        if (Ref<QVSaveGameBackgroundTask> task = weak.lock())
            task->forceEndBackgroundTask();
    });
    saveGame();
    Ref<QVSaveGame> saveGame = QVSaveGame::localSaveGame();
    if (!saveGame) {
        endBackgroundTask();
        return;
    }
    Ref<QVSaveGameBackgroundTask> protect { *this };
    saveGame->synchronizeToServer_didFinishHandler(false,
        [protect] { platform::RunLoop::main().performAfterDelay(0, [protect] { protect->endBackgroundTask(); }); });
}

void QVSaveGameBackgroundTask::saveGame()
{
    // Written whether or not the game changed; the dirty flag is left to the auto-persist.
    if (Ref<QVSaveGame> saveGame = QVSaveGame::localSaveGame())
        saveGame->serializeToDisk(QVSaveGame::kSaveFileName);
}

void QVSaveGameBackgroundTask::endBackgroundTask()
{
    if (m_finished)
        return;
    // Set before the host is called, so a second ending, from expiry or upload, returns above.
    m_finished = true;
    // Leaving the list may drop the last other reference; this one keeps the object valid until
    // return.
    Ref<QVSaveGameBackgroundTask> protect { *this };
    m_application->endBackgroundTask(m_bgTaskId);
    saveGameTaskDidFinish(*this);
}
