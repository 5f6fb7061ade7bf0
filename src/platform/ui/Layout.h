#pragma once

// Layout files: the view trees of screens and cells as JSON in the bundle's
// "layouts" folder, with a "~iPad" variant preferred on the tablet profile.
//
//   { "root": { "class": "View", "frame": [0, 0, 480, 320], "subviews": [ ... ] },
//     "actions": [ { "sender": "okButton", "event": "touchUpInside", "action": "okPressed" } ] }
//
// A view: "class" (a registered view class), "frame" [x, y, width, height], "tag",
// "alpha", "hidden", "opaque", "clipsToBounds", "userInteractionEnabled",
// "multipleTouchEnabled", "exclusiveTouch", "cornerRadius", "backgroundColor"
// ([r, g, b, a] from 0 to 1, or "#RRGGBBAA"), "contentMode" ("scaleToFill",
// "scaleAspectFit", ...), "autoresizingMask" (a list of "flexibleLeftMargin",
// "flexibleWidth", ...), "transform" ([a, b, c, d, tx, ty] about the centre), "outlet" (the owner's property it is
// bound to), "properties" (the class's declared properties by name) and "subviews". Unknown keys are refused, so a
// misspelt key never passes silently.
//
// The root may be a "Window" (a main window's layout): it alone may name a
// "rootViewController" { "class": a registered controller class, "layout": the layout
// its view loads from (optional), "outlet": the owner's property it is bound to
// (optional) }; the controller becomes the window's root view controller.
//
// A layout is bundle data: a bad one is an error naming the file and the key
// ("root.subviews[1].frame"), never a crash. What a layout may ask is bounded: frames
// of at most kMaxFrameSide points a side within kMaxFrameOffset of their superview,
// and a page control of at most kMaxPages pages.

#include "platform/foundation/Class.h"
#include "platform/foundation/Error.h"
#include "platform/ui/View.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* LayoutErrorDomain = "LayoutErrorDomain";
enum LayoutError : int64_t {
    LayoutErrorUnreadable = 1, // no such file, or not JSON
    LayoutErrorBadValue = 2, // a key missing, unknown or of the wrong kind
    LayoutErrorUnknownClass = 3,
    LayoutErrorUnknownOutlet = 4, // the owner declares no such outlet
    LayoutErrorTooLarge = 5,
    LayoutErrorUnknownAction = 6, // the owner has no such action, or the sender is no control
};

class Control;

// An owner whose operations layout files wire to control events: it answers the
// operation of an action's name, or an empty function when it has none.
class LayoutActionOwner {
public:
    virtual ~LayoutActionOwner() = default;
    virtual std::function<void(Control& sender)> layoutActionNamed(std::string_view name) = 0;
};

struct LayoutAction {
    std::string sender; // an outlet of the layout
    std::string event; // "touchDown", "touchUpInside", "valueChanged", ... (controlEventNamed)
    std::string action; // the owner's operation
};

struct LoadedLayout {
    Ref<View> root;
    std::map<std::string, Ref<View>> outlets;
    std::vector<LayoutAction> actions;
};

class LayoutLoader {
public:
    static constexpr size_t kMaxDepth = 32;
    static constexpr size_t kMaxViews = 4096;
    static constexpr float kMaxFrameSide = 4096; // points: 8192 pixels at scale 2
    static constexpr float kMaxFrameOffset = 65536;
    static constexpr int64_t kMaxPages = 1000;

    // Registers the view classes layouts name (idempotent).
    static void registerViewClasses();

    // By name from the bundle. With an owner, each outlet is set through the owner's
    // declared property of that name once the whole layout has loaded (a layout that
    // fails sets none), and each action is added to its sender control
    // for its event, calling the owner's operation (the owner must be a
    // LayoutActionOwner that has it; the owner is not kept alive by the control).
    static Expected<LoadedLayout> loadNamed(const std::string& name, Object* owner);
    static Expected<LoadedLayout> loadFile(const std::string& path, Object* owner);
    static Expected<LoadedLayout> loadText(std::string_view text, const std::string& fileName, Object* owner);

    // Builds the layout and checks every outlet against the properties the owner's
    // class declares (an object property, writable).
    static Expected<void> validate(const std::string& path, const Class& ownerClass);
};

} // namespace platform
