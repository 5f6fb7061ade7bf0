#pragma once

// The layer of a view: its model values are the view's own geometry and look
// (position is the view's centre, opacity its alpha), read and written through the
// view; its animations, kept by key, move a presentation copy of those values, which
// is what the compositor draws. A view makes its layer on first use and owns it; a
// layer whose view went away keeps nothing and animates nothing.
//
// Adding an animation under a key already in use replaces the running one, which
// stops with finished = no. Start and stop calls reach delegates from the main run
// loop, in the order they happened, never from inside addAnimation or removal.
// Main-thread only.

#include "platform/ui/Animation.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class View;

// The values a layer shows.
struct LayerState {
    Point position;
    Rect bounds;
    Point anchorPoint { 0.5f, 0.5f };
    AffineTransform transform;
    float opacity = 1;
    std::optional<Color> backgroundColor;

    // Maps the layer's own coordinates to its superlayer's.
    AffineTransform transformToSuperlayer() const;
};

class Layer final : public Object {
public:
    explicit Layer(View& view);
    ~Layer() override;

    View* view() const { return m_view; }

    // Model values (the view's).
    Point position() const;
    void setPosition(Point position);
    Rect bounds() const;
    void setBounds(const Rect& bounds);
    Point anchorPoint() const;
    void setAnchorPoint(Point anchor);
    AffineTransform transform() const;
    void setTransform(const AffineTransform& transform);
    float opacity() const;
    void setOpacity(float opacity);
    std::optional<Color> backgroundColor() const;
    void setBackgroundColor(std::optional<Color> color);

    // A model value by key path (the names PropertyAnimation lists); none for an unknown path.
    AnimationValue valueForKeyPath(std::string_view keyPath) const;
    // Sets a model value; an unknown path or a value of the wrong kind changes nothing.
    bool setValue_forKeyPath(const AnimationValue& value, std::string_view keyPath);

    LayerState modelState() const;
    // The model values with every animation applied at the current time.
    LayerState presentationState() const;
    AnimationValue presentationValueForKeyPath(std::string_view keyPath) const;

    // Animations. An empty key gets a key of its own.
    void addAnimation_forKey(Animation& animation, const std::string& key);
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    Animation* animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // Whether an animation is on the layer that has not yet reached its end.
    bool hasRunningAnimations() const;

    // For the compositor: how a transition in flight shows a subview (slid by `offset`
    // in this layer's coordinates, its opacity multiplied by `opacity`), and the views
    // that left this layer and still show on their way out, drawn at their old place
    // (transformToSuperlayer) and order (`below`: the subview they were under, or none
    // for the top).
    struct SubviewEffect {
        Point offset;
        float opacity = 1;
    };
    SubviewEffect effectForSubview(const View& subview) const;
    struct LeavingView {
        Ref<View> view;
        AffineTransform transformToSuperlayer;
        View* below = nullptr;
        SubviewEffect effect;
        bool onTop = false; // drawn over the other subviews (a reveal uncovers what is under it)
    };
    std::vector<LeavingView> leavingViews() const;

    // Runs what is due now (start and stop calls, removal of finished animations).
    // The main run loop does this by itself; tests and the compositor may call it.
    static void processAnimations();
    // Forgets every pending call and transaction (tests, the data reset).
    static void resetAnimations();

private:
    friend class View;
    friend struct LayerEngine;
    struct Entry;
    void detachFromView();
    // Tree changes, kept until the end of the run-loop pass for transitions added then.
    static void noteSubviewAdded(View& superview, View& subview);
    static void noteSubviewRemoved(View& superview, View& subview, View* below);
    void stopEntry(Entry& entry, bool finished);
    void applyAnimations(LayerState& state, double now) const;

    View* m_view; // the view owns this layer
    std::vector<std::unique_ptr<Entry>> m_entries; // in the order added
    uint64_t m_nextKey = 0;
};

} // namespace platform
