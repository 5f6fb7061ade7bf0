#pragma once

// The start-up loading machine: a fixed list of load steps run one after the other.
// Each step is an object of its own class (a subclass of LAppLoaderState) that does its
// work, usually asynchronously, and then reports success or an error. The game's loader
// names the step classes and the error step; the machine knows nothing of the game.
//
//   class MyLoader : public LAppLoader {
//       std::vector<LAppLoaderStateClass> getStateClasses() const override
//       {
//           return { LAppLoaderStateClass::of<StepA>("StepA"), LAppLoaderStateClass::of<StepB>("StepB") };
//       }
//       Ref<LAppLoaderStateError> createErrorStateWithError(const platform::Error& error) override;
//   };
//   Ref<MyLoader> loader = makeRef<MyLoader>();
//   loader->init();
//   loader->executeAppLoad();
//
// Main thread only. A step that succeeds inside its own executeState has its advance
// deferred to the run loop, so advances never nest more than one level deep. A step
// holds its loader weakly: the loader's owner keeps the loader, the loader its current
// step, and a step whose loader went away finishes into nothing.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class LAppLoader;
class LAppLoaderState;
class LAppLoaderStateError;

// A step class: its name (for traces and diagnostics) and how to make one for a loader.
struct LAppLoaderStateClass {
    std::string name;
    std::function<Ref<LAppLoaderState>(LAppLoader&)> make;

    template <typename T> static LAppLoaderStateClass of(std::string className)
    {
        return { std::move(className), [](LAppLoader& loader) -> Ref<LAppLoaderState> {
                    Ref<T> state = makeRef<T>();
                    state->initWithAppLoader(loader);
                    return state;
                } };
    }
};

class LAppLoader : public platform::Object {
public:
    enum Progress : int32_t { Idle = 0, Loading = 1, Loaded = 2, Failed = 3, Cancelled = 4 };

    LAppLoader() = default;
    ~LAppLoader() override;

    // Creation: asks getStateClasses once and keeps the list.
    virtual void init();

    // What a game loader supplies.
    // The step classes in run order. The base raises the assertion "Sub class must implement this".
    virtual std::vector<LAppLoaderStateClass> getStateClasses() const;
    // A new error step carrying the error. The base raises "Sub class must implement!".
    virtual Ref<LAppLoaderStateError> createErrorStateWithError(const platform::Error& error);

    // Hooks, empty here.
    virtual void willStartStep(LAppLoaderState& state) { (void)state; }
    virtual void didFinishStep(LAppLoaderState& state) { (void)state; }
    virtual void didFinishLoading() { }

    // Running
    void executeAppLoad();
    void advanceToNextStep();
    virtual void appLoaderState_didEncounterError(LAppLoaderState& state, const platform::Error& error);
    // Only while loading: progress becomes Cancelled and the current step is cancelled.
    virtual void cancelAppLoad();
    void cancelCurrentState();
    // Back to idle, so that executeAppLoad may run again.
    void reset();

    // State
    bool isLoaded() const { return m_progress == Loaded; }
    bool isLoading() const { return m_progress == Loading; }
    int32_t progress() const { return m_progress; }
    int32_t stepIndex() const { return m_stepIndex; }
    const std::vector<LAppLoaderStateClass>& stateClasses() const { return m_stateClasses; }
    LAppLoaderState* currentState() const { return m_currentState.get(); }
    // The share of steps done: 1 when loaded, else the step index over the step count.
    float appLoadStepProgress() const;

    std::string description() const override;

protected:
    void startCurrentStep();
    void finishCurrentStep();

private:
    std::vector<LAppLoaderStateClass> m_stateClasses;
    Ref<LAppLoaderState> m_currentState;
    int32_t m_progress = Idle;
    int32_t m_stepIndex = 0;
};

class LAppLoaderState : public platform::Object {
public:
    enum Progress : int32_t { New = 0, Entered = 1, Executing = 2, Exited = 3 };

    LAppLoaderState() = default;

    virtual void initWithAppLoader(LAppLoader& loader);
    // The step's class name, for traces and diagnostics.
    virtual std::string className() const { return "LAppLoaderState"; }

    // Lifecycle: each checks the progress it expects and raises
    // "LAppLoaderStateProgressException" ("Progress is %d, expected %d") otherwise. A step
    // overriding one of them calls the base first.
    virtual void enterState();
    virtual void executeState();
    virtual void exitState();

    // Sets the flag only: work in flight runs on and its completion finds the flag.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    int32_t progress() const { return m_progress; }
    // None once the loader went away.
    Ref<LAppLoader> appLoader() const { return m_appLoader.lock(); }

    // Endings
    void executeDidFinish();
    void executeDidFinishWithError(const platform::Error& error);

    // Downloaded resources: the cache's batch fetch answers a table of the names that arrived.
    using PathTable = std::map<std::string, std::string>;
    static bool validateResources_paths(const std::vector<std::string>& names, const PathTable& paths);
    static std::vector<std::string> getFailedResources_paths(
        const std::vector<std::string>& names, const PathTable& paths);
    // Ends the step with "ResourceDownloadFailed" 0, {"failedResources": the missing names}.
    void executeDidFailToDownloadResources_paths(const std::vector<std::string>& names, const PathTable& paths);
    // The JSON object (dictionary or array) in the data. A cancelled step gets none and no
    // error; no data gives "NoFileDataError" 0 {"file": name}; bad JSON the reader's error.
    platform::Expected<std::optional<platform::Value>> objectFromJSONData_withName(
        const std::optional<std::vector<uint8_t>>& data, const std::string& name);

    std::string description() const override;

    static constexpr const char* kResourceDownloadFailedDomain = "ResourceDownloadFailed";
    static constexpr const char* kNoFileDataErrorDomain = "NoFileDataError";
    static constexpr const char* kProgressExceptionName = "LAppLoaderStateProgressException";

private:
    void advanceProgress(int32_t expected);

    platform::Weak<LAppLoader> m_appLoader;
    bool m_cancelled = false;
    int32_t m_progress = New;
};

// The step that takes a failed step's place; it stays current until reset.
class LAppLoaderStateError : public LAppLoaderState {
public:
    std::string className() const override { return "LAppLoaderStateError"; }
    const platform::Error& error() const { return m_error; }
    void setError(platform::Error error) { m_error = std::move(error); }

private:
    platform::Error m_error;
};
