#pragma once

// The game's named looks: each preset sets a fixed group of style properties (and
// leaves the rest, so a highlight can be layered over a base look). Beside the frame
// presets, a few for progress bars, labels and tool-bar buttons. The button frame's own
// presets (cost button, badge) are members of QVButtonFrame.

#include "platform/ui/Label.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LProgressFrame.h"
#include "view/uilib/QVFontLabel.h"

#include <cstdint>
#include <string>

namespace QVFramePresets {

// ---- frames, no argument
void setupAsTrainCellButton(LFrame& frame);
void setAsWhiteBackgroundedBubbleLabelFrame(LFrame& frame);
void setAsWhiteBackgroundedTitleBubbleFrame(LFrame& frame);
void setupAsStoreBackgroundFrame(LFrame& frame);
void setupAsCategoryFrame(LFrame& frame);
void setupAsCategoryFrameLabel(LFrame& frame);
void setupAsBlueMenuBGFrame(LFrame& frame);
void setupAsTransparent(LFrame& frame);
void setCompletelyTransparent(LFrame& frame);
void setupAsRQSmallDialogButton(LFrame& frame);
void setPopupBoardTextStyle(LFrame& frame);
void setAsPopupBoardTitle(LFrame& frame);
void setupAsRQMenuCloseButton(LFrame& frame);
void setupAsRQPropertyProductIconFrame(LFrame& frame);
void setupAsRQBuildingManagementBGFrame(LFrame& frame);
void setupAsRQBuildingManagementButtonFrame(LFrame& frame);
void setupAsRQBuildingManagementContentFrame(LFrame& frame);
void setupAsRQBuildingChooseCategory(LFrame& frame);
void setupAsRQMenuBGFrame(LFrame& frame);
void setupAsRQMenuBGFrameNoCorners(LFrame& frame);
void setupAsRQMenuContentFrame(LFrame& frame);
void setupAsRQMenuContentFrameNoCorners(LFrame& frame);
void setupAsRQMenuButtonFrame(LFrame& frame);
void setupAsRQPromoFrame(LFrame& frame);
void setupAsRQMenuButtonFrameLocked(LFrame& frame);
void setupAsRQMenuButtonFrameHighlight(LFrame& frame);
void setupAsRQMenuButtonFrameUnHighlight(LFrame& frame);
void setupAsRQHudInnerFrame(LFrame& frame);
void setupAsRQHudBGFrame(LFrame& frame);
void setupAsRQHudAddMoneyButton(LFrame& frame);
void setupAsRQHudButton(LFrame& frame);
void setupAsRQMenuBackButton(LFrame& frame);
void setupHeader(LFrame& frame);
void setupAsRQGoalMenuBGFrame(LFrame& frame);
void setupAsRQGoalMenuContentFrame(LFrame& frame);
void setupAsRQGoalMenuHintFrame(LFrame& frame);
void setupAsRQGoalMenuIconFrame(LFrame& frame);
void setupAsRQGoalMenuCellFrame(LFrame& frame);
void setupAsRQDisabledFrame(LFrame& frame);
void setupSmallSkewedBackground(LFrame& frame);
void setupAsBlueActionButton(LFrame& frame);
void setupAsWhiteHeaderLabel(LFrame& frame);
void setupAsPetBookVacationCellTitleFrame(LFrame& frame);

// ---- frames with an argument
void setCategoryFrameHighlight(LFrame& frame, bool highlighted);
void setCategoryFrameLabelHighlight(LFrame& frame, bool highlighted);
void highlightBlueActionButton(LFrame& frame, bool highlighted);
void setupAsPlacardNumbericBubble(LFrame& frame, float side);
void setupAsQVGreenButtonFrame(LFrame& frame, const std::string& text);
void setupAsBlueOwnerFrame(LFrame& frame, const platform::Rect& rect);
void setupAsBlueVisitTargetFrame(LFrame& frame, const platform::Rect& rect);
void setupAsAssignOwnerBlurbFrame(LFrame& frame, const platform::Rect& rect);
// The text, the frame just wide enough for it (60 points of margin, `maxWidth` at most),
// centred in its parent.
void setPopupBoardTitleText_maxWidth(LFrame& frame, const std::string& text, int32_t maxWidth);
void centerHorizontallyInParent(LFrame& frame);

// ---- progress bars
void setupAsRQBuildingManagementProgressFrame(LProgressFrame& frame);
void setupAsRQHudProgressFrame(LProgressFrame& frame);
void setupAsRQGoalMenuProgressFrame(LProgressFrame& frame);
void setupAsPetBookProgressFrame(LProgressFrame& frame);

// ---- labels
void setupAsPetBookDreamTitle(QVFontLabel& label);
void setupAsStoreSubtextLabel(QVFontLabel& label, const platform::Rect& parentRect);
void setupAsCategoryLabel(QVFontLabel& label, int32_t pointSize);
void setCategoryLabelHighlight(QVFontLabel& label, bool highlighted);
// Centred, the default font at 24 points on a tablet and 12 elsewhere, blue, the text of the key.
void configToolBarLabel(QVFontLabel& label, const std::string& stringKey);

// ---- tool-bar buttons
// A 56 x 60 button in a category frame showing the image. The frame holds the button as
// its subview; the caller places (and so keeps) the frame.
struct ToolBarButton {
    Ref<LFrame> frame;
    Ref<LButton> button;
};
ToolBarButton createToolBarButton(const std::string& imageName);
// Puts the button into its parent frame. A button without one gets a new frame in its
// place (its superview's, at its frame), so the frame has an owner where the button had one.
void setupAsToolBarButton(LButton& button);

} // namespace QVFramePresets
