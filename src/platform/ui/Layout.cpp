/*
 * Turns a JSON layout into a tree of views and connects it to an owner object. The loader goes
 * from name to path to text; buildLayout parses the text, builds the tree depth first, then reads
 * the actions. One LayoutBuild is shared by these steps and carries the view count, the named
 * outlets and the assignments still to be made on the owner. The first bad value ends the load
 * with an error giving file and key path. The owner's properties are set after tree and actions
 * have succeeded, and awakeFromNib comes last. Validation runs the same build with an owner class
 * but no owner.
 */
#include "platform/ui/Layout.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace platform {

namespace {

// An empty key means that the problem concerns the whole document, and the text then leaves the
// key out. With a key it reads like "layout a.json: root.frame: [x, y, width, height]". The parts
// also go into the error's dictionary separately, so a caller need not take the text apart.
Error layoutError(LayoutError code, const std::string& file, const std::string& key, const std::string& problem)
{
    std::string text = key.empty() ? stringWithFormat("layout %@: %@", file, problem)
                                   : stringWithFormat("layout %@: %@: %@", file, key, problem);
    return Error(LayoutErrorDomain, code,
        Value::dictionary({ { "file", file }, { "key", key }, { "NSLocalizedDescription", text } }));
}

// The state of one load, passed by reference through the recursion. It has three modes: class and
// owner set (a normal load), class alone (outlets are checked but nothing is recorded for
// setting), and neither (outlets are just collected by name).
struct LayoutBuild {
    std::string file;
    const Class* ownerClass = nullptr;
    Object* owner = nullptr;
    // Counted over the whole tree and not per level, so a wide layout meets the limit just as a
    // deep one does.
    size_t views = 0;
    LoadedLayout result;
    // The owner's outlets, set only once the whole layout has loaded: a layout that
    // fails leaves the owner as it was.
    std::vector<std::pair<const Property*, Ref<View>>> outletsToSet;
    // Holds a reference to the controller until the owner's setter has run.
    std::vector<std::pair<const Property*, Ref<ViewController>>> controllersToSet;
};

// The keys buildLayoutView accepts. A key it learns to read must be added here too, or layouts
// that use it are refused as unknown.
const std::set<std::string, std::less<>>& knownViewKeys()
{
    static const std::set<std::string, std::less<>> keys { "class", "frame", "tag", "alpha", "hidden", "opaque",
        "clipsToBounds", "userInteractionEnabled", "multipleTouchEnabled", "exclusiveTouch", "cornerRadius",
        "backgroundColor", "contentMode", "autoresizingMask", "transform", "outlet", "properties", "subviews",
        "rootViewController" };
    return keys;
}

// Booleans are ruled out so that true cannot stand in for 1, and infinities and NaN so that the
// range comparisons made by the callers mean something.
bool finiteNumber(const Value& v)
{
    return v.isNumber() && !v.isBool() && std::isfinite(v.doubleValue());
}

// Accepts two spellings, an array of four numbers or a string of '#' and eight hex digits. Alpha
// is required in both: "#FF8000" has seven characters instead of nine and falls through to the
// last error.
Expected<Color> layoutColor(const Value& v, LayoutBuild& build, const std::string& key)
{
    if (v.isArray() && v.size() == 4) {
        float c[4];
        for (size_t i = 0; i < 4; ++i) {
            if (!finiteNumber(v[i]) || v[i].doubleValue() < 0 || v[i].doubleValue() > 1)
                return layoutError(LayoutErrorBadValue, build.file, key, "colour components run from 0 to 1");
            c[i] = float(v[i].doubleValue());
        }
        return Color { c[0], c[1], c[2], c[3] };
    }
    if (v.isString() && v.stringValue().size() == 9 && v.stringValue()[0] == '#') {
        uint32_t packed = 0;
        for (char ch : v.stringValue().substr(1)) {
            // The cast matters because isdigit is undefined for a negative char, which a byte of
            // UTF-8 text can be.
            int digit = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                : (ch >= 'a' && ch <= 'f')                           ? ch - 'a' + 10
                : (ch >= 'A' && ch <= 'F')                           ? ch - 'A' + 10
                                                                     : -1;
            if (digit < 0)
                return layoutError(LayoutErrorBadValue, build.file, key, "not a colour");
            // Each digit pushes the earlier ones up four bits. The length check above guarantees
            // eight digits, which fill the 32 bits exactly.
            packed = packed << 4 | uint32_t(digit);
        }
        // Red sits in the top byte and alpha in the lowest. "#FF800040" packs to 0xFF800040 and
        // gives 255/255 = 1, 128/255 = about 0.50, 0, and 64/255 = about 0.25.
        return Color { float(packed >> 24) / 255, float((packed >> 16) & 0xff) / 255, float((packed >> 8) & 0xff) / 255,
            float(packed & 0xff) / 255 };
    }
    return layoutError(LayoutErrorBadValue, build.file, key, "a colour is [r, g, b, a] or \"#RRGGBBAA\"");
}

// Combines the named flags into one mask. An empty list is valid and gives 0, and a name listed
// twice changes nothing because the bits are joined with OR.
Expected<uint32_t> layoutAutoresizing(const Value& v, LayoutBuild& build, const std::string& key)
{
    static const std::pair<const char*, uint32_t> kNames[] = {
        { "flexibleLeftMargin", ViewAutoresizingFlexibleLeftMargin },
        { "flexibleWidth", ViewAutoresizingFlexibleWidth },
        { "flexibleRightMargin", ViewAutoresizingFlexibleRightMargin },
        { "flexibleTopMargin", ViewAutoresizingFlexibleTopMargin },
        { "flexibleHeight", ViewAutoresizingFlexibleHeight },
        { "flexibleBottomMargin", ViewAutoresizingFlexibleBottomMargin },
    };
    if (!v.isArray())
        return layoutError(LayoutErrorBadValue, build.file, key, "a list of flexible edges and sizes");
    uint32_t mask = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        auto found = std::find_if(std::begin(kNames), std::end(kNames),
            [&](const auto& entry) { return v[i].isString() && v[i].stringValue() == entry.first; });
        // The error names the element, not just the list: a bad second entry is reported as
        // "...autoresizingMask[1]".
        if (found == std::end(kNames))
            return layoutError(
                LayoutErrorBadValue, build.file, stringWithFormat("%@[%d]", key, int(i)), "not an autoresizing flag");
        mask |= found->second;
    }
    return mask;
}

Expected<ViewContentMode> layoutContentMode(const Value& v, LayoutBuild& build, const std::string& key)
{
    // The position in this table becomes the enum value, so the order must match the enumerators
    // of ViewContentMode. "topLeft" is at index 9 and returns ViewContentMode(9); inserting a name
    // in the middle would shift the ones after it.
    static const char* const kModes[] = { "scaleToFill", "scaleAspectFit", "scaleAspectFill", "redraw", "center", "top",
        "bottom", "left", "right", "topLeft", "topRight", "bottomLeft", "bottomRight" };
    for (size_t i = 0; i < std::size(kModes); ++i) {
        if (v.isString() && v.stringValue() == kModes[i])
            return ViewContentMode(i);
    }
    return layoutError(LayoutErrorBadValue, build.file, key, "not a content mode");
}

// Properties whose values decide how much a view does: a number of things drawn.
Expected<void> checkLayoutPropertyBounds(
    const Class& cls, const std::string& name, const Value& value, LayoutBuild& build, const std::string& key)
{
    // Subclasses of PageControl are held to the same limit. With kMaxPages at 1000, 1000 passes
    // and 1001 is refused, as are negative numbers and values that are not integers. Other
    // properties pass through unchecked here.
    if (cls.isSubclassOf("PageControl") && name == "numberOfPages"
        && (!value.isInteger() || value.longLongValue() < 0 || value.longLongValue() > LayoutLoader::kMaxPages))
        return layoutError(LayoutErrorTooLarge, build.file, key + ".properties." + name,
            stringWithFormat("the %@ shows 0 to %d pages", cls.name(), int(LayoutLoader::kMaxPages)));
    return {};
}

// Outlets go through the owner's declared object properties.
Expected<void> bindLayoutOutlet(LayoutBuild& build, const std::string& name, View& view, const std::string& key)
{
    // Without an owner class there are no declarations to check against, so any outlet name is
    // accepted.
    if (!build.ownerClass)
        return {};
    const Property* property = build.ownerClass->propertyNamed(name);
    // An outlet must be a single writable object property: read-only properties, other type codes
    // and arrays are turned down with the same error as a name that does not exist.
    if (!property || property->readOnly || property->typeCode != '@' || property->isArray)
        return layoutError(LayoutErrorUnknownOutlet, build.file, key,
            stringWithFormat("%@ declares no outlet %@", build.ownerClass->name(), name));
    // A property that names no class takes any view. Otherwise the view's own class must be that
    // class or derive from it, so a property declared as Label refuses a plain View.
    if (const Class* wanted = property->objectClass(); wanted && !view.objectClass()->isSubclassOf(*wanted))
        return layoutError(LayoutErrorUnknownOutlet, build.file, key,
            stringWithFormat("outlet %@ takes a %@, not a %@", name, wanted->name(), view.objectClass()->name()));
    // Recorded, not set. When validating there is no owner and the checks above are the whole
    // result.
    if (build.owner)
        build.outletsToSet.emplace_back(property, Ref<View>(view));
    return {};
}

// A main window's controller: made by class, given its layout, bound to the owner.
// Its view loads when first asked for, as any controller's does.
Expected<void> buildLayoutRootController(const Value& node, Window& window, LayoutBuild& build, const std::string& at)
{
    // Errors from here on extend the window's key path, for example
    // "root.rootViewController.class".
    std::string key = at + ".rootViewController";
    if (!node.isDictionary())
        return layoutError(LayoutErrorBadValue, build.file, key, "{ \"class\", \"layout\", \"outlet\" }");
    for (const std::string& k : node.keys()) {
        if (k != "class" && k != "layout" && k != "outlet")
            return layoutError(LayoutErrorBadValue, build.file, key + "." + k, "unknown key");
    }
    // A class that is missing or not a string leaves cls null and ends in the unknown-class error
    // with an empty name.
    const Value& className = node["class"];
    const Class* cls = className.isString() ? Class::named(className.stringValue()) : nullptr;
    if (!cls || !cls->isSubclassOf("ViewController") || !cls->canCreate())
        return layoutError(LayoutErrorUnknownClass, build.file, key + ".class",
            stringWithFormat("no view controller class %@", className.isString() ? className.stringValue() : ""));
    if (node.contains("layout") && (!node["layout"].isString() || node["layout"].stringValue().empty()))
        return layoutError(LayoutErrorBadValue, build.file, key + ".layout", "a layout name");
    // The class test above looks at the declaration, this cast at the object really made; create
    // may still give nothing usable.
    Ref<ViewController> controller = dynamicRefCast<ViewController>(cls->create());
    if (!controller)
        return layoutError(LayoutErrorUnknownClass, build.file, key + ".class", "the class made no controller");
    // Named before the window receives the controller, so the name is already in place if the
    // window asks for the controller's view.
    if (node.contains("layout"))
        controller->setNibName(node["layout"].stringValue());
    if (node.contains("outlet")) {
        const Value& outlet = node["outlet"];
        if (!outlet.isString() || outlet.stringValue().empty())
            return layoutError(LayoutErrorBadValue, build.file, key + ".outlet", "an outlet name");
        if (build.ownerClass) {
            // The same rules as in bindLayoutOutlet, tested on the controller's class. The
            // controller is not added to the result's outlets, which hold views, so an action
            // cannot name it as sender.
            const Property* property = build.ownerClass->propertyNamed(outlet.stringValue());
            const Class* wanted = property ? property->objectClass() : nullptr;
            if (!property || property->readOnly || property->typeCode != '@' || property->isArray
                || (wanted && !cls->isSubclassOf(*wanted)))
                return layoutError(LayoutErrorUnknownOutlet, build.file, key + ".outlet",
                    stringWithFormat("%@ declares no outlet %@ for a %@", build.ownerClass->name(),
                        outlet.stringValue(), cls->name()));
            if (build.owner)
                build.controllersToSet.emplace_back(property, controller);
        }
    }
    window.setRootViewController(controller.get());
    return {};
}

// Builds one view and, by recursion, everything below it. Keys are applied in a fixed order
// whatever their order in the file: common attributes, declared properties, outlet, root
// controller, subviews. A failure at any level is returned unchanged through the callers, so the
// error keeps the innermost key path.
Expected<Ref<View>> buildLayoutView(const Value& node, LayoutBuild& build, const std::string& key, size_t depth)
{
    // The root has depth 0, so depths 0 to 32 are allowed, which is 33 levels. Checking before
    // anything is created also bounds the recursion on the stack.
    if (depth > LayoutLoader::kMaxDepth)
        return layoutError(LayoutErrorTooLarge, build.file, key, "views nested too deeply");
    // Incremented before the comparison: the 4096th view passes and the 4097th is refused.
    if (++build.views > LayoutLoader::kMaxViews)
        return layoutError(LayoutErrorTooLarge, build.file, key, "too many views");
    if (!node.isDictionary())
        return layoutError(LayoutErrorBadValue, build.file, key, "a view is an object");
    // Keys are checked before the view is created, so a misspelt key costs no object.
    for (const std::string& k : node.keys()) {
        if (!knownViewKeys().contains(k))
            return layoutError(LayoutErrorBadValue, build.file, key + "." + k, "unknown key");
    }
    const Value& className = node["class"];
    if (!className.isString())
        return layoutError(LayoutErrorBadValue, build.file, key + ".class", "missing class");
    const Class* cls = Class::named(className.stringValue());
    if (!cls || !cls->isSubclassOf("View") || !cls->canCreate())
        return layoutError(LayoutErrorUnknownClass, build.file, key + ".class",
            stringWithFormat("no view class %@", className.stringValue()));
    Ref<View> view = dynamicRefCast<View>(cls->create());
    if (!view)
        return layoutError(LayoutErrorUnknownClass, build.file, key + ".class", "the class made no view");

    // Reads one optional true/false key and hands it to the given setter. An absent key leaves the
    // view's own default alone, and a number such as 1 is refused.
    auto boolKey = [&](const char* name, void (View::*set)(bool)) -> Expected<void> {
        if (!node.contains(name))
            return {};
        if (!node[name].isBool())
            return layoutError(LayoutErrorBadValue, build.file, key + "." + name, "true or false");
        ((*view).*set)(node[name].boolValue());
        return {};
    };
    if (const Value& frame = node["frame"]; node.contains("frame")) {
        bool ok = frame.isArray() && frame.size() == 4;
        // The loop condition tests ok first, so elements are not indexed unless the array has
        // exactly four of them, and the first bad number stops the loop.
        for (size_t i = 0; ok && i < 4; ++i)
            ok = finiteNumber(frame[i]);
        // Zero width or height is allowed, negative is not. The comparisons are reached with four
        // finite numbers or skipped altogether.
        if (!ok || frame[2].doubleValue() < 0 || frame[3].doubleValue() < 0)
            return layoutError(LayoutErrorBadValue, build.file, key + ".frame", "[x, y, width, height]");
        // A view's backing takes its size in pixels: a frame beyond any screen is refused.
        if (frame[2].doubleValue() > LayoutLoader::kMaxFrameSide || frame[3].doubleValue() > LayoutLoader::kMaxFrameSide
            || std::abs(frame[0].doubleValue()) > LayoutLoader::kMaxFrameOffset
            || std::abs(frame[1].doubleValue()) > LayoutLoader::kMaxFrameOffset)
            return layoutError(LayoutErrorTooLarge, build.file, key + ".frame",
                stringWithFormat("the %@ is larger than %d points a side or placed beyond %d", cls->name(),
                    int(LayoutLoader::kMaxFrameSide), int(LayoutLoader::kMaxFrameOffset)));
        view->setFrame(Rect::make(float(frame[0].doubleValue()), float(frame[1].doubleValue()),
            float(frame[2].doubleValue()), float(frame[3].doubleValue())));
    }
    if (const Value& t = node["transform"]; node.contains("transform")) {
        bool ok = t.isArray() && t.size() == 6;
        for (size_t i = 0; ok && i < 6; ++i)
            ok = finiteNumber(t[i]);
        if (!ok)
            return layoutError(LayoutErrorBadValue, build.file, key + ".transform", "[a, b, c, d, tx, ty]");
        // Applied after the frame, so the frame's numbers are set before the layout's transform
        // comes into play.
        view->setTransform({ float(t[0].doubleValue()), float(t[1].doubleValue()), float(t[2].doubleValue()),
            float(t[3].doubleValue()), float(t[4].doubleValue()), float(t[5].doubleValue()) });
    }
    if (node.contains("tag")) {
        if (!node["tag"].isInteger())
            return layoutError(LayoutErrorBadValue, build.file, key + ".tag", "a whole number");
        view->setTag(node["tag"].longLongValue());
    }
    for (const char* name : { "alpha", "cornerRadius" }) {
        if (!node.contains(name))
            continue;
        const Value& v = node[name];
        // The first letter tells the two names apart: alpha must lie from 0 to 1, while
        // cornerRadius has no upper bound. Another name starting with 'a' added to this list would
        // be treated as alpha.
        if (!finiteNumber(v) || v.doubleValue() < 0 || (name[0] == 'a' && v.doubleValue() > 1))
            return layoutError(LayoutErrorBadValue, build.file, key + "." + name, "out of range");
        if (name[0] == 'a')
            view->setAlpha(float(v.doubleValue()));
        else
            view->setCornerRadius(float(v.doubleValue()));
    }
    for (auto [name, set] : { std::pair { "hidden", &View::setHidden }, std::pair { "opaque", &View::setOpaque },
             std::pair { "clipsToBounds", &View::setClipsToBounds },
             std::pair { "userInteractionEnabled", &View::setUserInteractionEnabled },
             std::pair { "multipleTouchEnabled", &View::setMultipleTouchEnabled },
             std::pair { "exclusiveTouch", &View::setExclusiveTouch } }) {
        if (auto done = boolKey(name, set); !done)
            return done.error();
    }
    if (node.contains("backgroundColor")) {
        auto color = layoutColor(node["backgroundColor"], build, key + ".backgroundColor");
        if (!color)
            return color.error();
        view->setBackgroundColor(*color);
    }
    if (node.contains("contentMode")) {
        auto mode = layoutContentMode(node["contentMode"], build, key + ".contentMode");
        if (!mode)
            return mode.error();
        view->setContentMode(*mode);
    }
    if (node.contains("autoresizingMask")) {
        auto mask = layoutAutoresizing(node["autoresizingMask"], build, key + ".autoresizingMask");
        if (!mask)
            return mask.error();
        view->setAutoresizingMask(*mask);
    }
    // Properties are set through the class's declarations and come after the common keys, so where
    // both touch the same attribute the value given here is the later one.
    if (node.contains("properties")) {
        const Value& properties = node["properties"];
        if (!properties.isDictionary())
            return layoutError(LayoutErrorBadValue, build.file, key + ".properties", "an object of properties");
        for (const std::string& name : properties.keys()) {
            const Property* property = cls->propertyNamed(name);
            if (!property || property->readOnly)
                return layoutError(LayoutErrorBadValue, build.file, key + ".properties." + name,
                    stringWithFormat("%@ has no writable property %@", cls->name(), name));
            // Must come before the setter, which acts on the value at once.
            if (auto bounded = checkLayoutPropertyBounds(*cls, name, properties[name], build, key); !bounded)
                return bounded.error();
            property->setter(*view, properties[name]);
        }
    }
    if (node.contains("outlet")) {
        const Value& outlet = node["outlet"];
        if (!outlet.isString() || outlet.stringValue().empty())
            return layoutError(LayoutErrorBadValue, build.file, key + ".outlet", "an outlet name");
        // The outlets are shared by the whole tree, so a name used in one branch cannot be used
        // again in another.
        if (build.result.outlets.contains(outlet.stringValue()))
            return layoutError(LayoutErrorBadValue, build.file, key + ".outlet", "outlet bound twice");
        if (auto bound = bindLayoutOutlet(build, outlet.stringValue(), *view, key + ".outlet"); !bound)
            return bound.error();
        // Stored even without an owner: callers can look the view up by name, and
        // readLayoutActions checks senders against this map.
        build.result.outlets.emplace(outlet.stringValue(), view);
    }
    if (node.contains("rootViewController")) {
        // The cast also accepts subclasses of Window. Depth 0 is required because a window may
        // stand only at the root; the branch below refuses a nested window that names no
        // controller.
        auto* window = dynamic_cast<Window*>(view.get());
        if (!window || depth > 0)
            return layoutError(LayoutErrorBadValue, build.file, key + ".rootViewController",
                "only a layout's root window has a root view controller");
        if (auto made = buildLayoutRootController(node["rootViewController"], *window, build, key); !made)
            return made.error();
    } else if (dynamic_cast<Window*>(view.get()) && depth > 0) {
        return layoutError(LayoutErrorBadValue, build.file, key + ".class", "a window is only a layout's root");
    }
    if (node.contains("subviews")) {
        const Value& subviews = node["subviews"];
        if (!subviews.isArray())
            return layoutError(LayoutErrorBadValue, build.file, key + ".subviews", "a list of views");
        // A child is complete, with its own subviews, before it is added here. Children are added
        // in list order, and the index becomes part of the key, as in
        // "root.subviews[1].subviews[0]".
        for (size_t i = 0; i < subviews.size(); ++i) {
            auto child
                = buildLayoutView(subviews[i], build, stringWithFormat("%@.subviews[%d]", key, int(i)), depth + 1);
            if (!child)
                return child.error();
            view->addSubview(**child);
        }
    }
    return view;
}

// The sender control calls the owner's operation; the owner is held weakly, as a target is.
Expected<void> bindLayoutAction(LayoutBuild& build, const LayoutAction& action, const std::string& key)
{
    // Without an owner there is nothing to call, so the action stays a recorded entry and neither
    // the sender's type nor the action's name is tested.
    if (!build.owner)
        return {};
    // Indexing a map would insert an empty entry for an unknown name; readLayoutActions has
    // already made sure that this one exists.
    auto* control = dynamic_cast<Control*>(build.result.outlets[action.sender].get());
    if (!control)
        return layoutError(LayoutErrorUnknownAction, build.file, key + ".sender",
            stringWithFormat("%@ is not a control", action.sender));
    auto* owner = dynamic_cast<LayoutActionOwner*>(build.owner);
    // An owner that is not a LayoutActionOwner yields an empty function and so fails in the same
    // way as one that lacks the action.
    std::function<void(Control&)> operation = owner ? owner->layoutActionNamed(action.action) : nullptr;
    if (!operation)
        return layoutError(LayoutErrorUnknownAction, build.file, key + ".action",
            stringWithFormat("%@ has no action %@", classOf(*build.owner).name(), action.action));
    Weak<Object> weakOwner(build.owner);
    control->addBlock_forControlEvents(
        [weakOwner, operation = std::move(operation)](Control& sender, Event*) {
            // The lock keeps the owner alive for the length of the call. Once the owner is gone
            // the event does nothing.
            if (Ref<Object> alive = weakOwner.lock())
                operation(sender);
        },
        controlEventNamed(action.event));
    return {};
}

// Runs after the tree is built, so an action may name an outlet from anywhere in it.
Expected<void> readLayoutActions(const Value& actions, LayoutBuild& build)
{

    if (!actions.isArray())
        return layoutError(LayoutErrorBadValue, build.file, "actions", "a list of actions");
    for (size_t i = 0; i < actions.size(); ++i) {
        std::string key = stringWithFormat("actions[%d]", int(i));
        const Value& a = actions[i];
        // Three required strings together with a size of exactly three leave no room for an
        // unknown key.
        if (!a.isDictionary() || !a["sender"].isString() || !a["event"].isString() || !a["action"].isString()
            || a.size() != 3)
            return layoutError(LayoutErrorBadValue, build.file, key, "{ \"sender\", \"event\", \"action\" }");
        if (!build.result.outlets.contains(a["sender"].stringValue()))
            return layoutError(LayoutErrorBadValue, build.file, key + ".sender", "not an outlet of this layout");
        // Zero stands for a name that is no control event, and refusing it here means that
        // bindLayoutAction is not given an empty event.
        if (controlEventNamed(a["event"].stringValue()) == 0)
            return layoutError(LayoutErrorBadValue, build.file, key + ".event", "not a control event");
        if (a["action"].stringValue().empty())
            return layoutError(LayoutErrorBadValue, build.file, key + ".action", "an action name");
        build.result.actions.push_back(
            { a["sender"].stringValue(), a["event"].stringValue(), a["action"].stringValue() });
        if (auto bound = bindLayoutAction(build, build.result.actions.back(), key); !bound)
            return bound.error();
    }
    return {};
}

// The common path of loading and validating. Nothing is written to the owner until every step that
// can return an error is behind it.
Expected<LoadedLayout> buildLayout(
    std::string_view text, const std::string& fileName, const Class* ownerClass, Object* owner)
{
    // Has to come before the tree is built, since class names are looked up among the registered
    // classes.
    LayoutLoader::registerViewClasses();
    Expected<Value> document = parseJSON(text);
    if (!document)
        return layoutError(LayoutErrorUnreadable, fileName, "", "not JSON: " + document.error().description());
    LayoutBuild build;
    build.file = fileName;
    build.ownerClass = ownerClass;
    build.owner = owner;
    if (!document->isDictionary())
        return layoutError(LayoutErrorBadValue, fileName, "", "a layout is an object");
    for (const std::string& k : document->keys()) {
        if (k != "root" && k != "actions")
            return layoutError(LayoutErrorBadValue, fileName, k, "unknown key");
    }
    if (!document->contains("root"))
        return layoutError(LayoutErrorBadValue, fileName, "root", "missing root view");
    auto root = buildLayoutView((*document)["root"], build, "root", 0);
    if (!root)
        return root.error();
    build.result.root = *root;
    if (document->contains("actions")) {
        if (auto read = readLayoutActions((*document)["actions"], build); !read)
            return read.error();
    }
    // With a null owner both lists are empty, because entries are added just when an owner is
    // present; the dereference is therefore not reached without one.
    for (const auto& [property, view] : build.outletsToSet)
        property->setter(*owner, Value(Ref<Object>(view)));
    for (const auto& [property, controller] : build.controllersToSet)
        property->setter(*owner, Value(Ref<Object>(controller)));
    // The result is a member of a local, which return would copy; the explicit move avoids that.
    return std::move(build.result);
}

} // namespace

void LayoutLoader::registerViewClasses()
{
    registerClasses<View, PassThroughView, GLSceneView, Control, Button, Label, ImageView, ActivityIndicatorView,
        ScrollView, PageControl, TableView, TableViewCell, TextField, SearchBar, AlertView, NavigationBar, Window>();
}

Expected<LoadedLayout> LayoutLoader::loadText(std::string_view text, const std::string& fileName, Object* owner)
{
    // The owner's own class supplies the declared properties, so outlets declared by a subclass
    // are found.
    auto loaded = buildLayout(text, fileName, owner ? owner->objectClass() : nullptr, owner);
    if (!loaded)
        return loaded;
    // Every view hears awakeFromNib once the whole tree and the owner's outlets are set.
    std::vector<Ref<View>> tree { loaded->root };
    // Walks by index because push_back may reallocate the vector. The order is breadth first: a
    // view comes before its children. Collecting the whole tree before the first call means that a
    // view which changes its subviews in awakeFromNib does not disturb the walk.
    for (size_t i = 0; i < tree.size(); ++i) {
        for (const Ref<View>& child : tree[i]->subviews())
            tree.push_back(child);
    }
    for (const Ref<View>& view : tree)
        view->awakeFromNib();
    return loaded;
}

Expected<LoadedLayout> LayoutLoader::loadFile(const std::string& path, Object* owner)
{
    Expected<std::vector<uint8_t>> bytes = readFile(path, 4 * 1024 * 1024);
    if (!bytes)
        return layoutError(LayoutErrorUnreadable, path, "", "cannot be read");
    // The bytes are not zero-terminated, so the view carries their length. The path doubles as the
    // file name in errors.
    return loadText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path, owner);
}

Expected<LoadedLayout> LayoutLoader::loadNamed(const std::string& name, Object* owner)
{
    std::string path = Bundle::pathForLayout(name);
    if (path.empty())
        return layoutError(LayoutErrorUnreadable, name, "", "no such layout in the bundle");
    return loadFile(path, owner);
}

// A dry run: views and controllers are really created and then dropped. With no owner nothing is
// set on one, and awakeFromNib is not sent because that belongs to loadText.
Expected<void> LayoutLoader::validate(const std::string& path, const Class& ownerClass)
{
    Expected<std::vector<uint8_t>> bytes = readFile(path, 4 * 1024 * 1024);
    if (!bytes)
        return layoutError(LayoutErrorUnreadable, path, "", "cannot be read");
    auto built = buildLayout(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path, &ownerClass, nullptr);
    if (!built)
        return built.error();
    return {};
}

} // namespace platform
