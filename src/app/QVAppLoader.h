#pragma once

// The game's loader: the thirteen start-up steps, a status text and a progress value
// for the loading screen, load-time diagnostics for the server log, and a guard that
// lets only the loading screen's current loader act, on the main thread.
//
//   Ref<QVAppLoader> loader = QVAppLoader::create();
//   loader->setDelegate(this);             // not kept alive: clear it before letting go
//   loader->loadApp();
//   ... loader->loadStatus(), loader->loadProgress() ...
//   loader->cancelAppLoad(); loader->setDelegate(nullptr);   // before dropping it
//
// Steps, in order: Login, Manifest, BuildInfo, Strings, Definitions, RigModels, StoreData,
// Animations, UIAssets, Textures, Audio, GameModel, Finalize. The delegate hears of every
// step change (the error step included), the end of loading, a failure, and downloads.

#include "app/LAppLoader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class LNetworkFault;
class LNetworkRequest;
class QVAppLoader;

class QVAppLoaderDelegate {
public:
    virtual ~QVAppLoaderDelegate() = default;

    virtual void appLoaderDidChangeState(QVAppLoader& loader) = 0;
    virtual void appLoaderDidFinish(QVAppLoader& loader) = 0;
    virtual void appLoaderDidEncounterError_error(QVAppLoader& loader, const platform::Error& error) = 0;
    // Optional: a download's progress.
    virtual void appLoader_loadingFile_receivedBytes_totalBytes(
        QVAppLoader& loader, const std::string& name, uint32_t received, uint32_t total)
    {
        (void)loader, (void)name, (void)received, (void)total;
    }
};

// One step's time, in device absolute seconds (0 until set).
class QVAppLoadDiagnostic final : public platform::Object {
public:
    explicit QVAppLoadDiagnostic(std::string desc)
        : m_desc(std::move(desc))
    {
    }
    const std::string& desc() const { return m_desc; }
    double loadStartTimestamp() const { return m_loadStartTimestamp; }
    void setLoadStartTimestamp(double time) { m_loadStartTimestamp = time; }
    double loadCompleteTimestamp() const { return m_loadCompleteTimestamp; }
    void setLoadCompleteTimestamp(double time) { m_loadCompleteTimestamp = time; }

private:
    std::string m_desc;
    double m_loadStartTimestamp = 0;
    double m_loadCompleteTimestamp = 0;
};

class QVAppLoader : public LAppLoader {
public:
    // A loader after init.
    static Ref<QVAppLoader> create();
    // A loader that goes away while loading cancels first.
    ~QVAppLoader() override;

    void init() override;
    std::vector<LAppLoaderStateClass> getStateClasses() const override;
    Ref<LAppLoaderStateError> createErrorStateWithError(const platform::Error& error) override;

    // The guard: false (quietly) when cancelled; raises "InvalidAppLoaderException" for a
    // loader that is not the loading screen's, or a call off the main thread.
    bool isValidAppLoader() const;

    // Loading
    void loadApp();
    void cancelAppLoad() override;
    float loadProgress() const { return appLoadStepProgress(); }
    // The current step's text; none when the guard refuses.
    std::optional<std::string> loadStatus() const;
    double startLoadTimestamp() const { return m_startLoadTimestamp; }

    // How the GameModel step chose the saved game ("local file", "server copy", "new game"),
    // for load reports; empty before that step.
    const std::string& saveGameChoice() const { return m_saveGameChoice; }
    void setSaveGameChoice(std::string choice) { m_saveGameChoice = std::move(choice); }

    QVAppLoaderDelegate* delegate() const { return m_delegate; }
    void setDelegate(QVAppLoaderDelegate* delegate) { m_delegate = delegate; }

    // Server faults and connection failures of "data/get", which the GameModel step handles itself.
    bool shouldIgnoreFault_fromRequest(const LNetworkFault& fault, const LNetworkRequest& request) const;
    bool shouldIgnoreNetworkError(const platform::Error& error) const;

    // Starts location tracking and the nearby place search (after loading, when enabled).
    static void initLocationManagers();

    // Hooks of the machine
    void willStartStep(LAppLoaderState& state) override;
    void didFinishLoading() override;
    void appLoaderState_didEncounterError(LAppLoaderState& state, const platform::Error& error) override;

    // Diagnostics: one event per step, from its entry to its exit.
    void startNewDiagnosticEvent(const std::string& desc);
    void completeCurrentDiagnosticEvent();
    void errorDiagnosticEvent(const std::string& desc);
    // Writes the batch to the system log; posts it to the server log too when a step took
    // the threshold or longer, or when forced. The batch then starts empty.
    void sendLoadDiagnostics(bool force);
    const std::vector<Ref<QVAppLoadDiagnostic>>& diagnostics() const { return m_diagnostics; }
    // The text of a batch: "<desc>:<seconds>\n" a step, and whether any took `threshold` or longer.
    static std::string diagnosticsText(
        const std::vector<Ref<QVAppLoadDiagnostic>>& batch, double threshold, bool& slow);
    // 30 seconds, or the gameplay definition's "loadTimeDiagThreshold".
    static double diagnosticsThreshold();

    static constexpr const char* kInvalidAppLoaderException = "InvalidAppLoaderException";
    static constexpr double kDefaultDiagnosticsThresholdSeconds = 30.0;

private:
    QVAppLoaderDelegate* m_delegate = nullptr;
    double m_startLoadTimestamp = 0;
    std::vector<Ref<QVAppLoadDiagnostic>> m_diagnostics;
    Ref<QVAppLoadDiagnostic> m_currentDiagnostic;
    std::string m_saveGameChoice;
};

// Base of the thirteen steps: the status text and a diagnostic event per step.
class QVAppLoaderState : public LAppLoaderState {
public:
    // The loader as the game's loader; none once it went away.
    Ref<QVAppLoader> qvAppLoader() const;
    // The text for the loading screen, fixed per step class.
    virtual std::string status() const;
    void enterState() override;
    void exitState() override;

    // The fixed text of a step class; empty (after a log line) for an unknown class.
    static std::string statusForClassName(const std::string& className);
};

class QVAppLoaderStateError final : public LAppLoaderStateError {
public:
    std::string className() const override { return "QVAppLoaderStateError"; }
    std::string status() const { return "Error"; }
    void executeState() override;
};
