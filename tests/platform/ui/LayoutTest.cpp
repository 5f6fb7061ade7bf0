/*
 * Checks how a JSON layout becomes a view tree wired to an owner. The loader makes views by class
 * name, hands those with an outlet to the owner's declared property of that name, and binds
 * actions to functions the owner supplies. The owners here declare such properties, and the cases
 * compare the resulting tree, or the error's code, file and key, with what is expected. Later
 * cases read layouts from a temporary bundle, where the device profile picks the file and a
 * controller makes its view from its layout.
 */
#include "platform/ui/Layout.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

// An owner with two outlets, any view and a pass-through view, and one action.
class LayoutTestOwner : public Object, public LayoutActionOwner {
    QV_DECLARE_CLASS(LayoutTestOwner)
public:
    std::function<void(Control&)> layoutActionNamed(std::string_view name) override
    {
        // Returning an empty function is how an owner says that it has no such action; the loader
        // then refuses the layout with LayoutErrorUnknownAction.
        if (name != "titlePressed")
            return nullptr;
        // Captures the owner without retaining it, so a bound button does not keep its owner
        // alive.
        return [this](Control& sender) { pressedBy = &sender; };
    }
    Control* pressedBy = nullptr;

    Ref<View> title() const { return m_title; }
    void setTitle(Ref<View> view) { m_title = std::move(view); }
    // The property's type limits what the outlet accepts: a plain View offered as "glass" is
    // refused, while "title" takes any view, a button included.
    Ref<PassThroughView> glass() const { return m_glass; }
    void setGlass(Ref<PassThroughView> view) { m_glass = std::move(view); }

private:
    Ref<View> m_title;
    Ref<PassThroughView> m_glass;
};

QV_DEFINE_CLASS(LayoutTestOwner, platform::Object, builder)
{
    // The names given here are what a layout's "outlet" values are matched against, so renaming
    // one breaks the layouts that use it.
    builder.property("title", &LayoutTestOwner::title, &LayoutTestOwner::setTitle);
    builder.property("glass", &LayoutTestOwner::glass, &LayoutTestOwner::setGlass);
}

// A screen's controller: its layout makes its view and binds its two outlets.
class LayoutTestShopController : public ViewController {
    QV_DECLARE_CLASS(LayoutTestShopController)
public:
    LayoutTestShopController()
        : ViewController("Shop")
    {
    }
    Ref<Label> price() const { return m_price; }
    void setPrice(Ref<Label> label) { m_price = std::move(label); }
    Ref<Button> buy() const { return m_buy; }
    void setBuy(Ref<Button> button) { m_buy = std::move(button); }

private:
    Ref<Label> m_price;
    Ref<Button> m_buy;
};

QV_DEFINE_CLASS(LayoutTestShopController, platform::ViewController, builder)
{
    builder.property("price", &LayoutTestShopController::price, &LayoutTestShopController::setPrice);
    builder.property("buy", &LayoutTestShopController::buy, &LayoutTestShopController::setBuy);
}

// The application delegate's part in a main window's layout.
class LayoutTestAppOwner : public Object {
    QV_DECLARE_CLASS(LayoutTestAppOwner)
public:
    // Typed as the base controller, so the window case has to cast to reach the shop's own
    // outlets.
    Ref<ViewController> shop() const { return m_shop; }
    void setShop(Ref<ViewController> controller) { m_shop = std::move(controller); }

private:
    Ref<ViewController> m_shop;
};

QV_DEFINE_CLASS(LayoutTestAppOwner, platform::Object, builder)
{
    builder.property("shop", &LayoutTestAppOwner::shop, &LayoutTestAppOwner::setShop);
}

namespace {

// The action's sender is an outlet name, not a class or a tag, so a button needs an outlet before
// an action can refer to it.
constexpr const char* kMenu = R"({
  "root": { "class": "View", "frame": [0, 0, 480, 320], "backgroundColor": "#336699FF",
    "autoresizingMask": ["flexibleWidth", "flexibleHeight"],
    "subviews": [
      { "class": "Button", "frame": [10, 10, 200, 40], "tag": 3, "outlet": "title", "alpha": 0.5,
        "properties": { "title": "Play" } },
      { "class": "PassThroughView", "frame": [0, 0, 480, 320], "outlet": "glass", "clipsToBounds": true,
        "contentMode": "center", "subviews": [ { "class": "GLSceneView", "frame": [0, 0, 10, 10] } ] }
    ] },
  "actions": [ { "sender": "title", "event": "touchUpInside", "action": "titlePressed" } ]
})";

TEST(Layout, BuildsTheTreeAndBindsOutlets)
{
    auto owner = makeRef<LayoutTestOwner>();
    auto layout = LayoutLoader::loadText(kMenu, "Menu.json", owner.get());
    ASSERT_TRUE(layout) << layout.error().description();
    View& root = *layout->root;
    EXPECT_EQ(root.frame(), Rect::make(0, 0, 480, 320));
    EXPECT_EQ(root.autoresizingMask(), uint32_t(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight));
    // The second colour byte is 66 in hexadecimal, 102 of 255, which makes 0.4.
    EXPECT_NEAR(root.backgroundColor()->green, 0.4f, 1e-6);
    ASSERT_EQ(root.subviews().size(), 2u);
    // The same view has to be reached by its outlet and by its tag, so the outlet holds the view
    // in the tree and not a second one.
    EXPECT_EQ(owner->title(), root.viewWithTag(3));
    EXPECT_EQ(owner->title()->alpha(), 0.5f);
    EXPECT_EQ(owner->glass(), root.subviews()[1]);
    EXPECT_EQ(owner->glass()->contentMode(), ViewContentMode::Center);
    EXPECT_STREQ(owner->glass()->subviews()[0]->objectClass()->name().c_str(), "GLSceneView");
    ASSERT_EQ(layout->actions.size(), 1u);
    EXPECT_EQ(layout->actions[0].action, "titlePressed");
    // The action is bound: the button calls its owner, and holds it only weakly.
    auto* button = dynamic_cast<Button*>(owner->title().get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->currentTitle(), "Play");
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(owner->pressedBy, button);
    // The test's own reference is the sole one left; neither the layout nor the button's action
    // has retained the owner.
    EXPECT_EQ(owner->retainCount(), 1u);
}

struct BadLayoutCase {
    const char* name;
    const char* text;
    // The path of the offending entry from the top of the JSON, with list positions counted from
    // 0: the second subview's frame is "root.subviews[1].frame".
    const char* key;
    int64_t code;
};

class BadLayouts : public testing::TestWithParam<BadLayoutCase> { };

TEST_P(BadLayouts, AreRefusedNamingFileAndKey)
{
    const BadLayoutCase& c = GetParam();
    auto owner = makeRef<LayoutTestOwner>();
    auto layout = LayoutLoader::loadText(c.text, "Shop.json", owner.get());
    ASSERT_FALSE(layout) << c.name;
    EXPECT_EQ(layout.error().domain, LayoutErrorDomain);
    EXPECT_EQ(layout.error().code, c.code) << c.name;
    EXPECT_EQ(layout.error().userInfo["file"].stringValue(), "Shop.json");
    EXPECT_EQ(layout.error().userInfo["key"].stringValue(), c.key) << c.name;
    // The readable text is checked as well as the structured fields, since a layout's author needs
    // both the file and the entry from a log line.
    std::string text = layout.error().description();
    EXPECT_NE(text.find("Shop.json"), std::string::npos) << text;
    EXPECT_NE(text.find(c.key), std::string::npos) << text;
    // Matters most for the row whose root has a valid "title" outlet and whose subview then fails:
    // outlets may be set just when the whole layout has been accepted.
    EXPECT_FALSE(owner->title()) << c.name << ": a layout that fails leaves the owner's outlets as they were";
}

// The rows cover unreadable text, wrong keys and values, unknown classes, outlets and actions, and
// numbers beyond the loader's limits. Where a fault sits inside a list or a nested object, the
// expected key pins it to that entry, so a row fails if the loader stops at a parent or at a
// different entry. The two glass and footer rows differ: one outlet is declared with another type,
// the other is not declared at all, and both give LayoutErrorUnknownOutlet.
INSTANTIATE_TEST_SUITE_P(Layout, BadLayouts,
    testing::Values(BadLayoutCase { "not JSON", "{ root", "", LayoutErrorUnreadable },
        BadLayoutCase { "no root", R"({ "actions": [] })", "root", LayoutErrorBadValue },
        BadLayoutCase { "misspelt key", R"({ "root": { "class": "View", "fame": [0, 0, 1, 1] } })", "root.fame",
            LayoutErrorBadValue },
        BadLayoutCase { "short frame",
            R"({ "root": { "class": "View", "subviews": [ { "class": "View" }, { "class": "View", "frame": [1, 2] } ] } })",
            "root.subviews[1].frame", LayoutErrorBadValue },
        BadLayoutCase {
            "unknown class", R"({ "root": { "class": "Toaster" } })", "root.class", LayoutErrorUnknownClass },
        BadLayoutCase { "not a view class", R"({ "root": { "class": "LayoutTestOwner" } })", "root.class",
            LayoutErrorUnknownClass },
        BadLayoutCase { "undeclared outlet", R"({ "root": { "class": "View", "outlet": "footer" } })", "root.outlet",
            LayoutErrorUnknownOutlet },
        BadLayoutCase { "outlet of the wrong class", R"({ "root": { "class": "View", "outlet": "glass" } })",
            "root.outlet", LayoutErrorUnknownOutlet },
        BadLayoutCase {
            "alpha beyond one", R"({ "root": { "class": "View", "alpha": 2 } })", "root.alpha", LayoutErrorBadValue },
        BadLayoutCase { "bad colour", R"({ "root": { "class": "View", "backgroundColor": "#12" } })",
            "root.backgroundColor", LayoutErrorBadValue },
        BadLayoutCase { "bad autoresizing flag",
            R"({ "root": { "class": "View", "autoresizingMask": ["flexibleWidth", "wobbly"] } })",
            "root.autoresizingMask[1]", LayoutErrorBadValue },
        BadLayoutCase { "outlet before a bad subview",
            R"({ "root": { "class": "View", "outlet": "title", "subviews": [ { "class": "View", "tag": 0.5 } ] } })",
            "root.subviews[0].tag", LayoutErrorBadValue },
        BadLayoutCase { "action the owner lacks",
            R"({ "root": { "class": "Button", "outlet": "title" },
                 "actions": [ { "sender": "title", "event": "touchDown", "action": "explode" } ] })",
            "actions[0].action", LayoutErrorUnknownAction },
        BadLayoutCase { "action from a view that is no control",
            R"({ "root": { "class": "View", "outlet": "title" },
                 "actions": [ { "sender": "title", "event": "touchDown", "action": "titlePressed" } ] })",
            "actions[0].sender", LayoutErrorUnknownAction },
        BadLayoutCase { "a frame of 100,000 points",
            R"({ "root": { "class": "View", "subviews": [ { "class": "Label", "frame": [0, 0, 100000, 20] } ] } })",
            "root.subviews[0].frame", LayoutErrorTooLarge },
        BadLayoutCase { "a frame of 3e38 points", R"({ "root": { "class": "View", "frame": [0, 0, 3e38, 3e38] } })",
            "root.frame", LayoutErrorTooLarge },
        BadLayoutCase { "a frame placed far away", R"({ "root": { "class": "View", "frame": [-1e9, 0, 10, 10] } })",
            "root.frame", LayoutErrorTooLarge },
        BadLayoutCase { "2,147,483,647 pages",
            R"({ "root": { "class": "PageControl", "properties": { "numberOfPages": 2147483647 } } })",
            "root.properties.numberOfPages", LayoutErrorTooLarge },
        BadLayoutCase { "a window inside a view",
            R"({ "root": { "class": "View", "subviews": [ { "class": "Window" } ] } })", "root.subviews[0].class",
            LayoutErrorBadValue },
        BadLayoutCase { "a root controller on a plain view",
            R"({ "root": { "class": "View", "rootViewController": { "class": "ViewController" } } })",
            "root.rootViewController", LayoutErrorBadValue },
        BadLayoutCase { "a root controller of no controller class",
            R"({ "root": { "class": "Window", "rootViewController": { "class": "View" } } })",
            "root.rootViewController.class", LayoutErrorUnknownClass },
        BadLayoutCase { "action from no outlet",
            R"({ "root": { "class": "View" }, "actions": [ { "sender": "x", "event": "touchDown", "action": "a" } ] })",
            "actions[0].sender", LayoutErrorBadValue }),
    [](const testing::TestParamInfo<BadLayoutCase>& info) {
        // Test names may hold just letters, digits and underscores, so "not JSON" becomes
        // "not_JSON". Two rows whose names differ merely in punctuation would clash.
        std::string name = info.param.name;
        for (char& ch : name) {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

TEST(Layout, NestingAndSizeAreBounded)
{
    std::string deep;
    // Counting from 0 up to and including kMaxDepth + 1 opens kMaxDepth + 2 views, and the
    // innermost adds one more, so the limit is passed. The second loop has to close exactly as
    // many.
    for (size_t i = 0; i <= LayoutLoader::kMaxDepth + 1; ++i)
        deep += R"({ "class": "View", "subviews": [ )";
    deep += R"({ "class": "View" })";
    for (size_t i = 0; i <= LayoutLoader::kMaxDepth + 1; ++i)
        deep += " ] }";
    auto layout = LayoutLoader::loadText(R"({ "root": )" + deep + " }", "Deep.json", nullptr);
    ASSERT_FALSE(layout);
    EXPECT_EQ(layout.error().code, LayoutErrorTooLarge);
}

TEST(Layout, NamedLayoutsPreferTheTabletFileAndValidateAgainstTheirOwner)
{
    testsupport::ScopedBundle bundle("ui-layouts");
    std::filesystem::create_directories(bundle.path() / "layouts");
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the loader reads it.
    std::ofstream(bundle.path() / "layouts" / "Menu.json") << kMenu;
    std::ofstream(bundle.path() / "layouts" / "Menu~iPad.json")
        << R"({ "root": { "class": "View", "frame": [0, 0, 1024, 768], "subviews": [ { "class": "View", "outlet": "footer" } ] } })";

    // Fixes which device the lookup assumes: the phone gets Menu.json, 480 wide, and the tablet
    // Menu~iPad.json, 1024 wide.
    DeviceProfile::pin(DeviceProfile::phone());
    auto phone = LayoutLoader::loadNamed("Menu", nullptr);
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->root->frame().size.width, 480);
    // Validation needs just the owner's class, not an instance, to check the outlets a layout
    // names.
    EXPECT_TRUE(LayoutLoader::validate(Bundle::pathForLayout("Menu"), *LayoutTestOwner::staticClass()));

    DeviceProfile::pin(DeviceProfile::tablet());
    auto tablet = LayoutLoader::loadNamed("Menu", nullptr); // no owner: outlets are only collected
    ASSERT_TRUE(tablet);
    EXPECT_EQ(tablet->root->frame().size.width, 1024);
    // The same file that loaded without an owner fails here, because the class declares no
    // "footer"; the error names the tablet file that was really read.
    auto checked = LayoutLoader::validate(Bundle::pathForLayout("Menu"), *LayoutTestOwner::staticClass());
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().userInfo["key"].stringValue(), "root.subviews[0].outlet");
    EXPECT_NE(checked.error().userInfo["file"].stringValue().find("Menu~iPad.json"), std::string::npos);
    // The pinned profile outlasts the test body, so it is undone for the cases that follow.
    DeviceProfile::reset();
}

TEST(Layout, MakesAControllersViewWithOutletsAndAMainWindow)
{
    testsupport::ScopedBundle bundle("ui-controller-layouts");
    std::filesystem::create_directories(bundle.path() / "layouts");
    std::ofstream(bundle.path() / "layouts" / "Shop.json") << R"({
      "root": { "class": "View", "frame": [0, 0, 480, 320], "subviews": [
        { "class": "Label", "frame": [10, 10, 100, 20], "outlet": "price", "properties": { "text": "120" } },
        { "class": "Button", "frame": [10, 40, 100, 40], "outlet": "buy" } ] } })";
    std::ofstream(bundle.path() / "layouts" / "MainWindow.json") << R"({
      "root": { "class": "Window", "frame": [0, 0, 480, 320],
        "rootViewController": { "class": "LayoutTestShopController", "layout": "Shop", "outlet": "shop" } } })";
    // The main window's layout names this controller's class as text, so the class is registered
    // before that layout is loaded.
    registerClasses<LayoutTestShopController>();

    auto shop = makeRef<LayoutTestShopController>();
    // The first request for the view loads the layout with the controller as owner, which is what
    // fills price and buy.
    View* view = shop->view();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->subviews().size(), 2u);
    EXPECT_EQ(shop->price(), view->subviews()[0]);
    EXPECT_EQ(shop->price()->text(), "120");
    EXPECT_EQ(shop->buy(), view->subviews()[1]);
    EXPECT_EQ(view->nextResponder(), shop.get());

    auto owner = makeRef<LayoutTestAppOwner>();
    auto main = LayoutLoader::loadNamed("MainWindow", owner.get());
    ASSERT_TRUE(main) << main.error().description();
    auto* window = dynamic_cast<Window*>(main->root.get());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(owner->shop(), nullptr);
    // The controller made for the window and the one in the owner's outlet have to be the same
    // object.
    EXPECT_EQ(window->rootViewController(), owner->shop().get());
    // A different instance from the shop made above, so its outlets come from a load of its own.
    auto* windowShop = dynamic_cast<LayoutTestShopController*>(owner->shop().get());
    ASSERT_NE(windowShop, nullptr);
    EXPECT_EQ(windowShop->nibName(), "Shop");
    ASSERT_TRUE(windowShop->isViewLoaded()) << "the window shows its root controller's view";
    // The controller's view has been loaded and put into the window without the test asking for
    // it.
    EXPECT_EQ(windowShop->view()->superview(), window);
    EXPECT_EQ(windowShop->buy(), windowShop->view()->subviews()[1]);
}

} // namespace
