/*
 * Drives the shared Application and the objects around it (windows, device profile, bundle lookup)
 * through their public calls and checks the state and callbacks that come back. Application and
 * DeviceProfile are process-wide, so the fixture resets both after a test. Lifecycle tests compare
 * one string written by a delegate; the touch test reads counters in a view. Profile and bundle
 * tests pin a profile before they look anything up, because the answers depend on it.
 */
#include "platform/ui/Application.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace platform;

namespace {

class ApplicationTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Runs after the test body has returned, so the body's own windows and delegates are
        // already gone. Without the resets a pinned profile could carry over into the next test.
        Application::reset();
        DeviceProfile::reset();
    }
};

// Callbacks append a word and a trailing space to trace, so a single comparison checks order,
// number of calls and arguments together. Expected strings therefore end in a space.
class TraceDelegate : public ApplicationDelegate {
public:
    bool application_didFinishLaunchingWithOptions(Application&, const Value& options) override
    {
        trace += "launch(" + options["url"].stringValue() + ") ";
        return true;
    }
    void applicationWillResignActive(Application&) override { trace += "resign "; }
    void applicationDidBecomeActive(Application&) override { trace += "active "; }
    void applicationDidEnterBackground(Application&) override { trace += "background "; }
    void applicationWillEnterForeground(Application&) override { trace += "foreground "; }
    void applicationWillTerminate(Application&) override { trace += "terminate "; }
    void applicationDidReceiveMemoryWarning(Application&) override { trace += "memory "; }
    bool application_openURL(Application&, const std::string& url) override
    {
        trace += "open(" + url + ") ";
        return true;
    }
    std::string trace;
};

TEST_F(ApplicationTest, DelegateHearsEachLifecycleStepOnce)
{
    auto delegate = makeRef<TraceDelegate>();
    Application& app = Application::sharedApplication();
    app.setDelegate(delegate.get());
    EXPECT_TRUE(app.launchWithOptions(Value::dictionary({ { "url", "quillvale://gift" } })));
    EXPECT_FALSE(app.launchWithOptions(Value::dictionary()));
    app.becomeActive(); // already active
    app.enterBackground();
    EXPECT_EQ(app.applicationState(), ApplicationState::Background);
    app.becomeActive(); // comes to the foreground on the way
    app.receiveMemoryWarning();
    EXPECT_TRUE(app.openURL("quillvale://town"));
    app.terminate();
    // Neither this call nor the second terminate may add a word, so the expected trace ends at its
    // single terminate.
    app.becomeActive();
    app.terminate();
    // Traced: the first launch gives launch and active, the refused second launch and the repeated
    // becomeActive nothing, enterBackground gives resign and background, and becomeActive from
    // there gives foreground and active.
    EXPECT_EQ(delegate->trace,
        "launch(quillvale://gift) active resign background foreground active memory open(quillvale://town) terminate ");
}

// As on the phone: the delegate hears the memory warning first, then the notification goes to
// everyone listening (pools and caches), with the application as sender.
TEST_F(ApplicationTest, AMemoryWarningTellsTheDelegateThenPostsTheNotification)
{
    auto delegate = makeRef<TraceDelegate>();
    Application& app = Application::sharedApplication();
    app.setDelegate(delegate.get());
    const Object* sender = nullptr;
    Ref<Object> token = NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        ApplicationDidReceiveMemoryWarningNotification, nullptr, [&](Notification& notification) {
            delegate->trace += "notification ";
            sender = notification.object().get();
        });
    app.receiveMemoryWarning();
    // The block holds sender and delegate by reference, so the observer has to go before these
    // locals do; a later memory warning would otherwise write through dead references.
    NotificationCenter::defaultCenter().removeObserver(*token);
    EXPECT_EQ(delegate->trace, "memory notification ");
    EXPECT_EQ(sender, &app);
}

TEST_F(ApplicationTest, DelegateIsNotKeptAlive)
{
    Application& app = Application::sharedApplication();
    {
        // This is the last reference, so the delegate dies at the closing brace. The application
        // must then report null rather than a stale pointer, and whoever calls setDelegate has to
        // hold the delegate.
        auto delegate = makeRef<TraceDelegate>();
        app.setDelegate(delegate.get());
    }
    EXPECT_EQ(app.delegate(), nullptr);
    EXPECT_TRUE(app.launchWithOptions(Value::dictionary()));
}

// A view that counts the touches it began and ended.
class TapCounter : public View {
public:
    using View::View;
    void touchesBegan_withEvent(const TouchSet& touches, Event*) override { began += int(touches.size()); }
    void touchesEnded_withEvent(const TouchSet& touches, Event*) override { ended += int(touches.size()); }
    int began = 0;
    int ended = 0;
};

TEST_F(ApplicationTest, IgnoringInteractionIsCountedAndComesBackToZero)
{
    Application& app = Application::sharedApplication();
    auto window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    auto view = makeRef<TapCounter>(Rect::make(0, 0, 480, 320));
    window->addSubview(*view);
    window->makeKeyAndVisible();

    window->handleFingers({ { 1, TouchPhase::Began, { 10, 10 } } }, 0); // down before the lock
    app.beginIgnoringInteractionEvents();
    app.beginIgnoringInteractionEvents();
    window->handleFingers({ { 2, TouchPhase::Began, { 20, 20 } } }, 0); // refused
    app.endIgnoringInteractionEvents();
    // Two begins and one end leave a count of 1, so interaction is still ignored; a plain flag
    // would have been cleared here.
    EXPECT_TRUE(app.isIgnoringInteractionEvents());
    // Both fingers lift while the count is 1. Finger 2 was refused at its start, so its end does
    // not reach the view and ended rises by 1, not 2.
    window->handleFingers({ { 1, TouchPhase::Ended, { 10, 10 } }, { 2, TouchPhase::Ended, { 20, 20 } } }, 1);
    EXPECT_EQ(view->began, 1);
    EXPECT_EQ(view->ended, 1); // the finger down before the lock still ends in its view

    app.endIgnoringInteractionEvents();
    // The count goes from 1 to 0 and stays there; at -1 the next begin would merely bring it back
    // to 0 and lock nothing.
    app.endIgnoringInteractionEvents(); // one too many: a logged no-op
    EXPECT_EQ(app.ignoringInteractionCount(), 0);
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
    // A stray end never leaves credit behind: the next begin locks at once.
    app.beginIgnoringInteractionEvents();
    EXPECT_TRUE(app.isIgnoringInteractionEvents());
    app.endIgnoringInteractionEvents();
    window->handleFingers({ { 3, TouchPhase::Began, { 30, 30 } } }, 2);
    EXPECT_EQ(view->began, 2);
    EXPECT_EQ(app.ignoringInteractionCount(), 0);
}

TEST_F(ApplicationTest, KeyWindowAndWindowList)
{
    Application& app = Application::sharedApplication();
    auto first = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    first->setHidden(true);
    first->makeKeyAndVisible();
    EXPECT_TRUE(first->isKeyWindow());
    EXPECT_FALSE(first->isHidden());
    {
        // A window joins the application's list on creation, without becoming key, and leaves it
        // when its last reference goes at the closing brace: 2 inside the block, 1 after it. The
        // list does not keep its windows alive.
        auto second = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
        EXPECT_EQ(app.windows().size(), 2u);
        EXPECT_FALSE(second->isKeyWindow());
    }
    EXPECT_EQ(app.windows().size(), 1u);
    EXPECT_EQ(app.keyWindow(), first.get());
}

struct ProfileCase {
    const char* name;
    DeviceProfile (*make)();
    UserInterfaceIdiom idiom;
    Rect landscape;
    float scale;
};

class ScreenProfiles : public ApplicationTest, public testing::WithParamInterface<ProfileCase> { };

TEST_P(ScreenProfiles, ScreenAndDeviceFollowTheProfile)
{
    DeviceProfile::pin(GetParam().make());
    Screen screen = Screen::mainScreen();
    EXPECT_EQ(screen.landscapeBounds(), GetParam().landscape);
    EXPECT_LT(screen.bounds().size.width, screen.bounds().size.height); // reported portrait
    EXPECT_EQ(screen.scale(), GetParam().scale);
    Device device = Device::currentDevice();
    EXPECT_EQ(device.userInterfaceIdiom(), GetParam().idiom);
    EXPECT_TRUE(Device::isLandscape(device.orientation()));
    EXPECT_FALSE(device.systemName().empty());
}

// The case name becomes part of the test's name, where GoogleTest accepts letters, digits and
// underscores, so a new case needs a unique name without spaces.
INSTANTIATE_TEST_SUITE_P(Application, ScreenProfiles,
    testing::Values(
        ProfileCase { "phone", DeviceProfile::phone, UserInterfaceIdiom::Phone, Rect::make(0, 0, 480, 320), 2 },
        ProfileCase { "tablet", DeviceProfile::tablet, UserInterfaceIdiom::Pad, Rect::make(0, 0, 1024, 768), 1 }),
    [](const testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

TEST_F(ApplicationTest, BundleFindsLayoutsWithTheTabletVariant)
{
    testsupport::ScopedBundle bundle("ui-bundle");
    std::filesystem::create_directories(bundle.path() / "layouts");
    std::ofstream(bundle.path() / "layouts" / "Menu.json") << "{}";
    std::ofstream(bundle.path() / "layouts" / "Menu~iPad.json") << "{}";
    std::ofstream(bundle.path() / "layouts" / "Shop.json") << "{}";
    // Lies directly above layouts, so ../secret from there would name a real file: the lookup
    // below has to turn the name down, not merely miss the file.
    std::ofstream(bundle.path() / "secret.txt") << "x";

    DeviceProfile::pin(DeviceProfile::phone());
    EXPECT_EQ(Bundle::pathForLayout("Menu"), (bundle.path() / "layouts" / "Menu.json").string());
    DeviceProfile::pin(DeviceProfile::tablet());
    // On the tablet the ~iPad file wins over the plain one. Shop has no such file, so its lookup
    // falls back to Shop.json.
    EXPECT_EQ(Bundle::pathForLayout("Menu"), (bundle.path() / "layouts" / "Menu~iPad.json").string());
    EXPECT_EQ(Bundle::pathForLayout("Shop"), (bundle.path() / "layouts" / "Shop.json").string());
    EXPECT_EQ(Bundle::pathForLayout("Missing"), "");

    EXPECT_EQ(Bundle::pathForResource_ofType("secret", "txt"), (bundle.path() / "secret.txt").string());
    EXPECT_EQ(Bundle::pathForResource_ofType("secret.txt", "txt"), (bundle.path() / "secret.txt").string());
    // Names never climb out of the bundle.
    EXPECT_EQ(Bundle::pathForResource_ofType("../secret", "txt", "layouts"), "");
    EXPECT_EQ(Bundle::pathForResource_ofType((bundle.path() / "secret").string(), "txt"), "");
    EXPECT_EQ(Bundle::infoDictionary()["CFBundleExecutable"].stringValue(), "platform_ui_tests");
}

} // namespace
