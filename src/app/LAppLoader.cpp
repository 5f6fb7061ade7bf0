/*
 * Runs an app's loading as a list of steps, one state object at a time. The loader makes a state
 * from its class entry, enters and executes it; the state later reports success or an error back,
 * which moves the loader to the next step or to an error state. Each state counts its own phases
 * and throws when they come out of order. Subclasses supply the step list and the error state, and
 * init() has to fetch that list before loading starts.
 */
#include "app/LAppLoader.h"

#include "base/core/LTrace.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"

namespace {

// One for the process: only one loader runs at a time, and an advance reached from
// inside another (a step that finished within its own executeState) is deferred.
bool advanceRunning = false;

} // namespace

// LAppLoader

LAppLoader::~LAppLoader() = default;

void LAppLoader::init()
{
    m_stateClasses = getStateClasses();
    m_progress = Idle;
    m_stepIndex = 0;
    m_currentState = nullptr;
}

std::vector<LAppLoaderStateClass> LAppLoader::getStateClasses() const
{
    QV_ASSERT(false, "Sub class must implement this");
    return {};
}

Ref<LAppLoaderStateError> LAppLoader::createErrorStateWithError(const platform::Error& error)
{
    (void)error;
    QV_ASSERT(false, "Sub class must implement!");
    return {};
}

void LAppLoader::executeAppLoad()
{
    QV_ASSERT(m_progress == Idle, "Invalid progress in executeAppLoader (%d)", m_progress);
    QV_ASSERT(m_stepIndex == 0, "Invalid step index in executeAppLoader (%d)", m_stepIndex);
    QV_ASSERT(!m_currentState, "Invalid current state in executeAppLoader (%@)", m_currentState);
    m_progress = Loading;
    startCurrentStep();
}

// Running past the last index is what ends the load, so an empty step list goes straight to
// Loaded.
void LAppLoader::startCurrentStep()
{
    QV_ASSERT(m_progress == Loading, "Invalid progress in startCurrentStep (%d)", m_progress);
    QV_ASSERT(!m_currentState, "Starting state but we already have a state (%@)", m_currentState);
    // The hooks and the state's code run from here may drop the last outside reference to the
    // loader.
    Ref<LAppLoader> protect { *this };
    if (m_stepIndex >= int32_t(m_stateClasses.size())) {
        m_progress = Loaded;
        didFinishLoading();
        return;
    }
    // The local reference keeps the state alive if it finishes inside executeState(), which clears
    // m_currentState while its method is still on the stack.
    Ref<LAppLoaderState> state = m_stateClasses[size_t(m_stepIndex)].make(*this);
    m_currentState = state;
    willStartStep(*state);
    state->enterState();
    state->executeState();
}

// didFinishStep() runs while the state is still current and not yet exited. Clearing the member
// last meets the assertion in startCurrentStep().
void LAppLoader::finishCurrentStep()
{
    QV_ASSERT(m_currentState, "finishCurrentStep expected non-nil state");
    Ref<LAppLoaderState> state = m_currentState;
    didFinishStep(*state);
    state->exitState();
    m_currentState = nullptr;
}

// Outside Loading this does nothing, so a late finish after a cancel or failure is ignored.
void LAppLoader::advanceToNextStep()
{
    if (m_progress != Loading)
        return;
    // If step 0 finishes inside its executeState(), it advances directly and starts step 1 with
    // the flag set; if step 1 also finishes at once, its advance waits for the run loop. This
    // keeps a chain of instant steps from nesting ever deeper, and progress is checked again when
    // the deferred call runs.
    if (advanceRunning) {
        Ref<LAppLoader> loader { *this };
        platform::RunLoop::main().performAfterDelay(0, [loader] { loader->advanceToNextStep(); });
        return;
    }
    Ref<LAppLoader> protect { *this };
    advanceRunning = true;
    // A destructor clears the flag because advanceProgress() can throw; a flag left set would
    // defer every later advance forever.
    struct ClearFlag {
        ~ClearFlag() { advanceRunning = false; }
    } clearFlag;
    finishCurrentStep();
    ++m_stepIndex;
    startCurrentStep();
}

// The step index stays at the failed step, so the reported progress freezes there. Failed is set
// before the error state runs, so that state's own finish cannot advance the load.
void LAppLoader::appLoaderState_didEncounterError(LAppLoaderState& state, const platform::Error& error)
{
    (void)state;
    Ref<LAppLoader> protect { *this };
    finishCurrentStep();
    QV_ASSERT(!m_currentState, "Starting state but we already have a state (%@)", m_currentState);
    Ref<LAppLoaderStateError> errorState = createErrorStateWithError(error);
    m_progress = Failed;
    m_currentState = errorState;
    willStartStep(*errorState);
    errorState->enterState();
    errorState->executeState();
}

void LAppLoader::cancelAppLoad()
{
    if (m_progress != Loading)
        return;
    // Set before the state is told, so an advance made from within cancel() returns early.
    m_progress = Cancelled;
    cancelCurrentState();
}

// A cancelled state gets cancel() instead of exitState(), and didFinishStep() is not called for
// it.
void LAppLoader::cancelCurrentState()
{
    if (Ref<LAppLoaderState> state = std::move(m_currentState))
        state->cancel();
}

// The step list is kept, so executeAppLoad() can run again without another init().
void LAppLoader::reset()
{
    cancelCurrentState();
    m_progress = Idle;
    m_stepIndex = 0;
}

// Counts finished steps only: with four steps and index 1 it gives 0.25. The Loaded case matters
// for an empty list, which would otherwise report 0.
float LAppLoader::appLoadStepProgress() const
{
    if (m_progress == Loaded)
        return 1.0f;
    if (m_stateClasses.empty())
        return 0.0f;
    return float(m_stepIndex) / float(m_stateClasses.size());
}

std::string LAppLoader::description() const
{
    return platform::stringWithFormat(
        "<LAppLoader progress %d step %d of %d>", m_progress, m_stepIndex, int32_t(m_stateClasses.size()));
}

// LAppLoaderState

void LAppLoaderState::initWithAppLoader(LAppLoader& loader)
{
    m_appLoader = loader;
}

// Each phase is accepted once and in order; entering twice, or exiting before executing, throws.
void LAppLoaderState::advanceProgress(int32_t expected)
{
    if (m_progress != expected)
        throw platform::NamedException(
            kProgressExceptionName, platform::stringWithFormat("Progress is %d, expected %d", m_progress, expected));
    m_progress = expected + 1;
}

void LAppLoaderState::enterState()
{
    advanceProgress(New);
}

void LAppLoaderState::executeState()
{
    advanceProgress(Entered);
}

void LAppLoaderState::exitState()
{
    advanceProgress(Executing);
}

void LAppLoaderState::executeDidFinish()
{
    if (Ref<LAppLoader> loader = appLoader())
        loader->advanceToNextStep();
}

void LAppLoaderState::executeDidFinishWithError(const platform::Error& error)
{
    LTraceClassImpl(className(), "Encountered error in state: %@", error);
    if (Ref<LAppLoader> loader = appLoader())
        loader->appLoaderState_didEncounterError(*this, error);
}

bool LAppLoaderState::validateResources_paths(const std::vector<std::string>& names, const PathTable& paths)
{
    for (const std::string& name : names) {
        if (!paths.contains(name))
            return false;
    }
    return true;
}

// Keeps the order of the names, and repeats a missing name as often as it is listed.
std::vector<std::string> LAppLoaderState::getFailedResources_paths(
    const std::vector<std::string>& names, const PathTable& paths)
{
    std::vector<std::string> failed;
    for (const std::string& name : names) {
        if (!paths.contains(name))
            failed.push_back(name);
    }
    return failed;
}

void LAppLoaderState::executeDidFailToDownloadResources_paths(
    const std::vector<std::string>& names, const PathTable& paths)
{
    std::vector<platform::Value> failed;
    for (const std::string& name : getFailedResources_paths(names, paths))
        failed.emplace_back(name);
    executeDidFinishWithError(platform::Error(kResourceDownloadFailedDomain, 0,
        platform::Value::dictionary({ { "failedResources", platform::Value::array(std::move(failed)) } })));
}

// Gives an empty optional, not an error, once the state is cancelled, so callers must check for a
// value as well as for success. Absent data is an error, while present but zero-length data goes
// on to the parser.
platform::Expected<std::optional<platform::Value>> LAppLoaderState::objectFromJSONData_withName(
    const std::optional<std::vector<uint8_t>>& data, const std::string& name)
{
    if (m_cancelled)
        return std::optional<platform::Value>();
    if (!data)
        return platform::Error(kNoFileDataErrorDomain, 0, platform::Value::dictionary({ { "file", name } }));
    platform::Expected<platform::Value> parsed
        = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (!parsed) {
        LTrace("JSON Parse error of file '%@':\n%@", name, parsed.error());
        return parsed.error();
    }
    return std::optional<platform::Value>(std::move(*parsed));
}

std::string LAppLoaderState::description() const
{
    return platform::stringWithFormat("<%@ progress %d%s>", className(), m_progress, m_cancelled ? " cancelled" : "");
}
