/*
 * Drives a loader through scripted steps and checks the order of its calls, its progress, and how
 * it fails, cancels and resets. A test sets an ending for each step's class name, builds a loader
 * from a string of letters and starts it; the steps and the loader's hooks then write to one
 * shared journal that the test compares. A step told to hold parks itself in a shared slot, from
 * which the test ends it, misuses it or calls its helpers. Deferred work moves only when the test
 * turns the main run loop. The fixture clears the shared state before each test.
 */
#include "app/LAppLoader.h"

#include "support/TraceCapture.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What happened, in order: "enter A", "execute A", "exit A", "start A", "finish A", "loaded", "error X".
std::vector<std::string> journal;

// Succeed is the zero value, so a class name missing from the outcomes table, which operator[]
// adds as zero, ends in success.
enum class StepEnding { Succeed, SucceedLater, Fail, Hold };

// Steps whose ending is set per class name before the load.
std::map<std::string, StepEnding> outcomes;
// The step left holding (StepEnding::Hold), so a test can end it late.
Ref<LAppLoaderState> heldStep;

// Each letter makes a distinct type with its own class name, and that name is the key to its
// outcome and its label in the journal.
template <char Letter> class StepOf final : public LAppLoaderState {
public:
    std::string className() const override { return std::string("Step") + Letter; }
    void enterState() override
    {
        // The base call goes first because it throws when the step's progress is wrong; a refused
        // entry then leaves no line in the journal.
        LAppLoaderState::enterState();
        journal.push_back("enter " + className());
    }
    void executeState() override
    {
        LAppLoaderState::executeState();
        journal.push_back("execute " + className());
        switch (outcomes[className()]) {
        case StepEnding::Succeed:
            executeDidFinish();
            break;
        case StepEnding::SucceedLater: {
            // The captured reference keeps the step alive until the loop runs the block. By then
            // the load may have been cancelled, hence the check before finishing.
            Ref<LAppLoaderState> self { *this };
            platform::RunLoop::main().perform([self] {
                if (!self->isCancelled())
                    self->executeDidFinish();
            });
            break;
        }
        case StepEnding::Fail:
            executeDidFinishWithError(platform::Error("StepFailed", 7));
            break;
        case StepEnding::Hold:
            // Returns without reporting an ending, so the loader stays on this step until the test
            // acts through heldStep.
            heldStep = Ref<LAppLoaderState>(*this);
            break;
        }
    }
    void exitState() override
    {
        LAppLoaderState::exitState();
        journal.push_back("exit " + className());
    }
};

class JournalErrorState final : public LAppLoaderStateError {
public:
    void executeState() override
    {
        // Journals the error's domain, not the class name. Entering and exiting are not overridden
        // here, so the error step adds no "enter" or "exit" line.
        LAppLoaderStateError::executeState();
        journal.push_back("error " + error().domain);
    }
};

// Takes its step list from the test and turns the loader's hooks into journal lines, so the hooks'
// place among the steps' own calls can be compared.
class TestLoader final : public LAppLoader {
public:
    explicit TestLoader(std::vector<LAppLoaderStateClass> classes)
        : m_classes(std::move(classes))
    {
    }
    std::vector<LAppLoaderStateClass> getStateClasses() const override { return m_classes; }
    Ref<LAppLoaderStateError> createErrorStateWithError(const platform::Error& error) override
    {
        Ref<JournalErrorState> state = makeRef<JournalErrorState>();
        state->initWithAppLoader(*this);
        // The error must be set before the state is returned, since executeState reads its domain
        // for the journal.
        state->setError(error);
        return state;
    }
    void willStartStep(LAppLoaderState& state) override { journal.push_back("start " + state.className()); }
    void didFinishStep(LAppLoaderState& state) override { journal.push_back("finish " + state.className()); }
    void didFinishLoading() override { journal.push_back("loaded"); }

private:
    std::vector<LAppLoaderStateClass> m_classes;
};

LAppLoaderStateClass stepClass(char letter)
{
    // A template argument must be known at compile time, so the letter is mapped to its type by
    // hand. Any letter other than A, B or C gives StepD.
    switch (letter) {
    case 'A':
        return LAppLoaderStateClass::of<StepOf<'A'>>("StepA");
    case 'B':
        return LAppLoaderStateClass::of<StepOf<'B'>>("StepB");
    case 'C':
        return LAppLoaderStateClass::of<StepOf<'C'>>("StepC");
    default:
        return LAppLoaderStateClass::of<StepOf<'D'>>("StepD");
    }
}

class App_LAppLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These live at file scope and outlast a single test, so leftovers from the previous one
        // would spoil the comparisons.
        journal.clear();
        outcomes.clear();
        heldStep = nullptr;
    }
    void TearDown() override { heldStep = nullptr; }

    static Ref<TestLoader> loaderOf(const std::string& letters)
    {
        std::vector<LAppLoaderStateClass> classes;
        for (char letter : letters)
            classes.push_back(stepClass(letter));
        Ref<TestLoader> loader = makeRef<TestLoader>(std::move(classes));
        loader->init();
        return loader;
    }
    // Turns the main loop until nothing is left to do.
    void drain()
    {
        // A fixed number of turns, not a check for an empty loop: a load must settle within twenty
        // turns for the checks after it to hold.
        for (int pass = 0; pass < 20; ++pass)
            platform::RunLoop::main().runOnce();
    }

    platform::ManualClock m_clock;
    // Declared after the clock it refers to. Members are destroyed in reverse order, so the
    // override ends while the clock still exists.
    platform::Clock::ScopedOverride m_useClock { m_clock };
};

} // namespace

TEST_F(App_LAppLoader, AnEmptyListFinishesAtOnce)
{
    Ref<TestLoader> loader = loaderOf("");
    // With no steps the share would be 0/0. The loader answers 0 before the load and 1 once it has
    // finished.
    EXPECT_EQ(loader->appLoadStepProgress(), 0.0f);
    loader->executeAppLoad();
    EXPECT_EQ(loader->progress(), LAppLoader::Loaded);
    EXPECT_TRUE(loader->isLoaded());
    EXPECT_FALSE(loader->isLoading());
    EXPECT_EQ(loader->appLoadStepProgress(), 1.0f);
    EXPECT_EQ(journal, std::vector<std::string>({ "loaded" }));
    EXPECT_EQ(loader->currentState(), nullptr);
}

TEST_F(App_LAppLoader, SynchronousSuccessesAreDeferredToTheRunLoopAndEveryStepRunsOnceInOrder)
{
    outcomes = { { "StepA", StepEnding::Succeed }, { "StepB", StepEnding::Succeed }, { "StepC", StepEnding::Succeed } };
    Ref<TestLoader> loader = loaderOf("ABC");
    loader->executeAppLoad();
    // A's success advanced at once; B started inside that advance, so its own success waits.
    EXPECT_EQ(journal,
        std::vector<std::string>({ "start StepA", "enter StepA", "execute StepA", "finish StepA", "exit StepA",
            "start StepB", "enter StepB", "execute StepB" }));
    // The index counts from zero, so 1 means StepB is the running step.
    EXPECT_EQ(loader->stepIndex(), 1);
    EXPECT_TRUE(loader->isLoading());
    // One turn delivers B's waiting success and starts C inside that advance, so C's success has
    // to wait for another turn.
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(loader->stepIndex(), 2);
    EXPECT_EQ(journal.back(), "execute StepC");
    drain();
    EXPECT_EQ(journal,
        std::vector<std::string>({ "start StepA", "enter StepA", "execute StepA", "finish StepA", "exit StepA",
            "start StepB", "enter StepB", "execute StepB", "finish StepB", "exit StepB", "start StepC", "enter StepC",
            "execute StepC", "finish StepC", "exit StepC", "loaded" }));
    EXPECT_TRUE(loader->isLoaded());
    EXPECT_EQ(loader->appLoadStepProgress(), 1.0f);
}

TEST_F(App_LAppLoader, ProgressIsTheShareOfStepsBeforeTheRunningOneAndStaysThereAfterAFailure)
{
    // Thirteen steps, the sixth (index 5) holding: 5/13 while it runs.
    std::string letters = "AAAAABAAAAAAA";
    // Outcomes go by class name, so one entry covers all twelve A steps. The five before B each
    // finish from the run loop, and the seven after it never start.
    outcomes = { { "StepA", StepEnding::SucceedLater }, { "StepB", StepEnding::Hold } };
    Ref<TestLoader> loader = loaderOf(letters);
    loader->executeAppLoad();
    drain();
    ASSERT_EQ(loader->stepIndex(), 5);
    EXPECT_NEAR(loader->appLoadStepProgress(), 5.0f / 13.0f, 1e-6);
    // Capturing starts only now, so the single line expected below comes from the failure and not
    // from the steps before it.
    testsupport::TraceCapture traces;
    heldStep->executeDidFinishWithError(platform::Error("StepFailed", 3));
    EXPECT_EQ(loader->progress(), LAppLoader::Failed);
    EXPECT_EQ(loader->stepIndex(), 5);
    // The failed step does not count as done: the share stays 5/13, about 0.385, just as while it
    // was running.
    EXPECT_NEAR(loader->appLoadStepProgress(), 5.0f / 13.0f, 1e-6);
    // The failed step exited normally; the error step took its place and stays current.
    std::vector<std::string> tail(journal.end() - 4, journal.end());
    EXPECT_EQ(tail,
        std::vector<std::string>({ "finish StepB", "exit StepB", "start LAppLoaderStateError", "error StepFailed" }));
    ASSERT_NE(loader->currentState(), nullptr);
    EXPECT_EQ(loader->currentState()->className(), "LAppLoaderStateError");
    ASSERT_EQ(traces.lines().size(), 1u);
    EXPECT_NE(traces.lines()[0].find("StepB"), std::string::npos);
    EXPECT_NE(traces.lines()[0].find("Encountered error in state:"), std::string::npos);
    // Cancelling a failed load does nothing: the error step stays.
    loader->cancelAppLoad();
    EXPECT_EQ(loader->progress(), LAppLoader::Failed);
    EXPECT_EQ(loader->currentState()->className(), "LAppLoaderStateError");
}

TEST_F(App_LAppLoader, ACancelledStepsLateCompletionIsIgnored)
{
    outcomes = { { "StepA", StepEnding::Hold } };
    Ref<TestLoader> loader = loaderOf("AB");
    loader->executeAppLoad();
    ASSERT_TRUE(heldStep);
    loader->cancelAppLoad();
    EXPECT_EQ(loader->progress(), LAppLoader::Cancelled);
    EXPECT_FALSE(loader->isLoading());
    EXPECT_FALSE(loader->isLoaded());
    EXPECT_EQ(loader->currentState(), nullptr);
    EXPECT_TRUE(heldStep->isCancelled());
    // Taken after the cancellation, so the late completion, the loop's turns and the second cancel
    // must together add no line. StepB therefore never starts.
    size_t before = journal.size();
    heldStep->executeDidFinish();
    drain();
    loader->cancelAppLoad();
    EXPECT_EQ(journal.size(), before);
    EXPECT_EQ(loader->progress(), LAppLoader::Cancelled);
    // A cancelled step is never exited.
    EXPECT_EQ(heldStep->progress(), LAppLoaderState::Executing);
}

TEST_F(App_LAppLoader, ResetLetsTheLoaderRunAgain)
{
    outcomes = { { "StepA", StepEnding::Fail } };
    Ref<TestLoader> loader = loaderOf("A");
    // A failure writes a trace line, as the progress test checks; here the capture only takes it
    // in.
    testsupport::TraceCapture quiet;
    loader->executeAppLoad();
    ASSERT_EQ(loader->progress(), LAppLoader::Failed);
    loader->reset();
    EXPECT_EQ(loader->progress(), LAppLoader::Idle);
    EXPECT_EQ(loader->stepIndex(), 0);
    EXPECT_EQ(loader->currentState(), nullptr);
    // The ending is looked up when the step executes, so changing the table between two loads is
    // enough to turn the same step from failure to success.
    outcomes["StepA"] = StepEnding::Succeed;
    loader->executeAppLoad();
    EXPECT_TRUE(loader->isLoaded());
}

TEST_F(App_LAppLoader, MisuseIsRefused)
{
    Ref<TestLoader> loader = loaderOf("A");
    outcomes = { { "StepA", StepEnding::Hold } };
    loader->executeAppLoad();
    EXPECT_THROW(loader->executeAppLoad(), platform::AssertionFailedException);
    // A step out of order names the progress it found and the one it expected.
    try {
        // The held step has already been entered and is executing, which is progress 2, while
        // entering expects 0. The exception comes from the base call, before the journal is
        // touched.
        heldStep->enterState();
        FAIL() << "entered twice";
    } catch (const platform::NamedException& exception) {
        EXPECT_EQ(exception.name(), "LAppLoaderStateProgressException");
        EXPECT_EQ(exception.reason(), "Progress is 2, expected 0");
    }
    // The plain base class can be constructed but not initialised; the loaders in the other tests
    // are initialised through a subclass that supplies the step list.
    Ref<LAppLoader> base = makeRef<LAppLoader>();
    EXPECT_THROW(base->init(), platform::AssertionFailedException);
    loader->cancelAppLoad();
}

TEST_F(App_LAppLoader, DownloadChecksListTheMissingNamesInRequestOrder)
{
    std::vector<std::string> names = { "a.json", "b.json", "c.json" };
    // Only b.json has a path, so a.json and c.json count as failed, in the order they were asked
    // for. An empty request is valid whatever was delivered.
    LAppLoaderState::PathTable delivered = { { "b.json", "/cache/b" } };
    EXPECT_FALSE(LAppLoaderState::validateResources_paths(names, delivered));
    EXPECT_TRUE(LAppLoaderState::validateResources_paths({}, delivered));
    EXPECT_EQ(
        LAppLoaderState::getFailedResources_paths(names, delivered), std::vector<std::string>({ "a.json", "c.json" }));

    outcomes = { { "StepA", StepEnding::Hold } };
    Ref<TestLoader> loader = loaderOf("A");
    loader->executeAppLoad();
    testsupport::TraceCapture quiet;
    heldStep->executeDidFailToDownloadResources_paths(names, delivered);
    // The cast gives null both when there is no current step and when it is of another type, so
    // the assertion below covers either case.
    auto* errorStep = dynamic_cast<LAppLoaderStateError*>(loader->currentState());
    ASSERT_NE(errorStep, nullptr);
    EXPECT_EQ(errorStep->error().domain, "ResourceDownloadFailed");
    EXPECT_EQ(errorStep->error().code, 0);
    const platform::Value& failed = errorStep->error().userInfo["failedResources"];
    ASSERT_EQ(failed.arrayItems().size(), 2u);
    EXPECT_EQ(failed[0].stringValue(), "a.json");
    EXPECT_EQ(failed[1].stringValue(), "c.json");
}

TEST_F(App_LAppLoader, JSONFromFileDataNamesWhatWentWrong)
{
    outcomes = { { "StepA", StepEnding::Hold } };
    Ref<TestLoader> loader = loaderOf("A");
    loader->executeAppLoad();
    auto bytes = [](std::string_view text) {
        // Builds the vector inside the optional from the text's two ends, turning each character
        // into a byte. An empty optional, used further down, means there was no file data at all.
        return std::optional<std::vector<uint8_t>>(std::in_place, text.begin(), text.end());
    };

    platform::Expected<std::optional<platform::Value>> parsed
        = heldStep->objectFromJSONData_withName(bytes("[1, 2]"), "list.json");
    ASSERT_TRUE(parsed);
    // Two layers are checked: the outer one tells whether there was an error, the inner one
    // whether there is a value. A cancelled step gives success outside and nothing inside.
    ASSERT_TRUE(*parsed);
    EXPECT_EQ((*parsed)->arrayItems().size(), 2u);

    platform::Expected<std::optional<platform::Value>> missing
        = heldStep->objectFromJSONData_withName(std::nullopt, "gone.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().domain, "NoFileDataError");
    EXPECT_EQ(missing.error().userInfo["file"].stringValue(), "gone.json");

    testsupport::TraceCapture traces;
    EXPECT_FALSE(heldStep->objectFromJSONData_withName(bytes("{"), "bad.json"));
    ASSERT_EQ(traces.lines().size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; the text after the line break is left open.
    EXPECT_EQ(traces.lines()[0].rfind("JSON Parse error of file 'bad.json':\n", 0), 0u);

    // A cancelled step gets nothing and no error, whatever the data.
    heldStep->cancel();
    platform::Expected<std::optional<platform::Value>> cancelled
        = heldStep->objectFromJSONData_withName(std::nullopt, "gone.json");
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(*cancelled);
    loader->cancelAppLoad();
}
