/*
 * Paints a view tree by mutual recursion: one helper draws a view's background, clip and own
 * drawing, the other walks its subviews and hands each visible child back to the first. Each level
 * saves the graphics state before changing it and restores it afterwards, so a transform, clip or
 * alpha reaches only its own subtree.
 */
#include "platform/ui/ViewRendering.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

void renderSubviews(View& view, GraphicsContext& context);

void renderViewContents(View& view, GraphicsContext& context)
{
    Rect bounds = view.bounds();
    if (const auto& background = view.backgroundColor(); background && background->alpha > 0) {
        context.setFillColor(*background);
        if (view.cornerRadius() > 0)
            context.addRoundedRect(bounds, view.cornerRadius());
        else
            context.addRect(bounds);
        context.fillPath();
    }
    // Saved after the background is filled, so the clip limits the view's drawing and subviews and
    // is undone for its siblings.
    context.saveGState();
    if (view.clipsToBounds()) {
        if (view.cornerRadius() > 0)
            context.addRoundedRect(bounds, view.cornerRadius());
        else
            context.addRect(bounds);
        context.clip();
    }
    context.setFillColor({ 0, 0, 0, 1 });
    pushGraphicsContext(context);
    view.drawRect(bounds);
    popGraphicsContext();
    renderSubviews(view, context);
    context.restoreGState();
}

void renderSubviews(View& view, GraphicsContext& context)
{
    // Holds a reference to each child, so drawing code that alters the subviews neither breaks the
    // loop nor frees a child in it.
    std::vector<Ref<View>> pass = view.subviews();
    for (const Ref<View>& child : pass) {
        if (child->isHidden() || child->alpha() <= 0)
            continue;
        context.saveGState();
        context.concatCTM(child->transformToSuperview());
        bool faded = child->alpha() < 1;
        if (faded) {
            context.setAlpha(child->alpha());
            // Blends the subtree once as a whole; otherwise overlapping parts at alpha 0.5 would
            // show through one another.
            context.beginTransparencyLayer();
        }
        renderViewContents(*child, context);
        if (faded)
            context.endTransparencyLayer();
        context.restoreGState();
    }
}

} // namespace

void renderSubviewsInContext(View& view, GraphicsContext& context)
{
    Ref<View> protect { view };
    renderSubviews(view, context);
}

void renderViewInContext(View& view, GraphicsContext& context)
{
    Ref<View> protect { view };
    view.layoutIfNeeded();
    context.saveGState();
    // With bounds starting at (0, 40), content at y 40 lands at y 0.
    context.translateCTM(-view.bounds().origin.x, -view.bounds().origin.y);
    renderViewContents(view, context);
    context.restoreGState();
}

} // namespace platform
