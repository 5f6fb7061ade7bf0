#pragma once

// Renders a view and its subtree into a drawing context, as the compositor shows it
// (background, drawing, subviews with their transforms, alpha and clipping), with the
// view's bounds at the context's current origin. For snapshots of a screen and
// transitions that need a picture of a view.

namespace platform {

class GraphicsContext;
class View;

void renderViewInContext(View& view, GraphicsContext& context);
// Only the subviews (and theirs), in the view's own coordinates (the compositor's
// flattened subtrees).
void renderSubviewsInContext(View& view, GraphicsContext& context);

} // namespace platform
