#pragma once

// The tutorial overlay: one step at a time laid over the town screen. A dimming layer
// with one hole around the control the player is to use (touches inside the hole reach
// the game, all others are held), a stroke around the hole, a speech dialog with the
// step's text and an optional OK button, and an arrow bouncing towards the control.
// Used only through the static operations; the hooks decide which step shows where.
//
//   QVTutorialIGCController::runTutorialForStep_focusView_arrowDirection(1, goalButton, 0);
//   ...
//   QVTutorialIGCController::dismiss();   // the tracker advances, the overlay goes
//
// "RQTutorialStateChangedNotification" is posted with Began when a step shows and with
// Ended when it ends (before its target is told). Main thread only.

#include "game/model/definitions/QVTutorialDef.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVTutorialIGCProtocol.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <string>
#include <vector>

class LButton;

// 0 the arrow stands above its point and points down, 1 below pointing up, 2 left
// pointing right, 3 right pointing left.
using QVTutorialArrowDirection = int32_t;

// The dimming layer: the whole view filled with the look's background colour except the
// hole (the clip rectangle, else the clip oval), with a stroke around the hole.
class QVTutorialBackgroundView : public platform::View {
public:
    explicit QVTutorialBackgroundView(const platform::Rect& frame);

    const platform::Rect& clipRect() const { return m_clipRect; }
    void setClipRect(const platform::Rect& rect);
    const platform::Rect& clipOval() const { return m_clipOval; }
    void setClipOval(const platform::Rect& rect);

    void drawRect(const platform::Rect& rect) override;

private:
    platform::Rect m_clipRect;
    platform::Rect m_clipOval;
};

// Holds the overlay's views; touches inside the background's clip rectangle fall through.
class QVTutorialRootView : public platform::View {
public:
    using platform::View::View;
    Ref<QVTutorialBackgroundView> backgroundView;
    platform::View* hitTest_withEvent(platform::Point point, platform::Event* event) override;
};

// The speech dialog: the helper bunny, the step's text and, when the step asks, OK.
class QVTutorialDialog : public QVSkewedDialogView {
public:
    explicit QVTutorialDialog(const platform::Rect& frame);

    void setupForDefinition_bodyText(const QVTutorialStepDef& step, const std::string& text);
    void okClicked();
    void dismiss();
    void filterFailed() { dismiss(); }
    void filterSucceeded() { dismiss(); }

    platform::ImageView* speakerImageView() const { return m_speaker.get(); }
    LButton* okButton() const { return m_okButton.get(); }
    LFrame* okFrame() const { return m_okFrame.get(); }

    // Moves the dialog off what the step points at (the hole, the arrow and its bounce):
    // the step's own place when that is clear and near, else the nearest clear place
    // beside it within the screen. An empty rectangle puts the dialog back in its place.
    // A place beside the target also keeps off `controls` (the screen's own buttons,
    // such as a tab bar) while another clear place is left.
    void placeClearOf(
        const platform::Rect& target, const platform::Rect& screen, const std::vector<platform::Rect>& controls = {});

private:
    // Puts the dialog where it shows on the screen (`onScreen`, the enlarged size on the tablet).
    void placeOnScreen(const platform::Rect& onScreen);

    Ref<platform::ImageView> m_speaker;
    Ref<LFrame> m_okFrame;
    Ref<LButton> m_okButton;
    // Where the step's layout puts the dialog on the screen; the start of every placement.
    platform::Rect m_layoutFrame;
    // The tablet shows the dialog laid out on the phone-sized stage its screens stand on,
    // enlarged as they are.
    float m_scale = 1;
};

class QVTutorialIGCController : public platform::Object {
public:
    explicit QVTutorialIGCController(Ref<QVTutorialStepDef> step);
    ~QVTutorialIGCController() override;

    // Show a step of the running tutorial (the index is taken as given). False when an
    // overlay is already shown or no tutorial runs (the target is then told at once).
    static bool runTutorialForStep(int32_t step);
    static bool runTutorialForStep_withTarget(int32_t step, QVTutorialIGCProtocol* target);
    static bool runTutorialForStep_withTarget_context(
        int32_t step, QVTutorialIGCProtocol* target, Ref<platform::Object> context);
    static bool runForTutorialTip(std::string_view tip);
    static bool runForTutorialTip_withTarget(std::string_view tip, QVTutorialIGCProtocol* target);
    static bool runForTutorialDef_withTarget_context(
        Ref<QVTutorialStepDef> step, QVTutorialIGCProtocol* target, Ref<platform::Object> context);

    // End the shown step: the tracker advances one step; nothing when none is shown.
    static void dismiss();
    static void setToStep(int32_t step);
    static void forceToStep(int32_t step);
    // Tear down without advancing, without a notification and without telling the target.
    static void reset();
    static void teardown();

    static bool isRunning();
    static QVTutorialIGCController* sharedControler();
    static QVTutorialRootView* rootView();
    static void addView(platform::View& view);
    static void setHidden(bool hidden);
    static void setArrowHidden(bool hidden);
    static void setClipRect(const platform::Rect& rect);
    static void setClipOval(const platform::Rect& rect);
    static void pointArrowAtPoint_fromDirection(platform::Point point, QVTutorialArrowDirection direction);
    static void animateArrow(QVTutorialArrowDirection direction);
    static void resumeArrowAnimation();
    static void disableIsoActions();
    static void notifyDelegateIGCComplete();

    // The screen's application frame turned for the game's landscape layout: the
    // overlay's frame and the full-screen hole.
    static platform::Rect applicationFrame();
    // The middle of the rectangle's edge that faces the arrow.
    static platform::Point focusPointForRect_arrowDir(const platform::Rect& rect, QVTutorialArrowDirection direction);
    static platform::Point focusPointForView_arrowDir(const platform::View* view, QVTutorialArrowDirection direction);
    static bool runTutorialForStep_focusView(int32_t step, const platform::View* view);
    static bool runTutorialForStep_focusView_arrowDirection(
        int32_t step, const platform::View* view, QVTutorialArrowDirection direction);
    static bool runFullScreenTutorialForStep_focusView_arrowDirection(
        int32_t step, const platform::View* view, QVTutorialArrowDirection direction);
    // The same with a target for the dialog text and the step's end.
    static bool runTutorialForStep_withTarget_focusView_arrowDirection(
        int32_t step, QVTutorialIGCProtocol* target, const platform::View* view, QVTutorialArrowDirection direction);
    // For a step with neither hole nor arrow that speaks of something on the screen (in the
    // overlay's coordinates): the shown dialog keeps its place when that is near it, else
    // stands beside it.
    static void keepDialogBeside(const platform::Rect& rect);
    // The shown dialog, when it has to move off the step's target, does not go over this
    // view either (a control of the screen under the overlay, in its window).
    static void keepDialogOffView(const platform::View* view);

    const Ref<QVTutorialStepDef>& tutorialDef() const { return m_tutorialDef; }
    QVTutorialRootView* root() const { return m_rootView.get(); }
    QVTutorialBackgroundView* backgroundView() const { return m_backgroundView.get(); }
    QVTutorialDialog* dialogView() const { return m_dialogView.get(); }
    platform::ImageView* arrowImageView() const { return m_arrowImageView.get(); }
    QVTutorialArrowDirection arrowDir() const { return m_arrowDir; }
    platform::Point arrowPoint() const { return m_arrowPoint; }

private:
    void build(QVTutorialIGCProtocol* target, platform::Object* context);
    void tearDownViews();
    void pointArrow(platform::Point point, QVTutorialArrowDirection direction);
    void bounceArrow(QVTutorialArrowDirection direction);
    // The dialog keeps off the hole (unless it is the whole screen), the view a
    // full-screen step points at and the arrow's path.
    void keepDialogClear();

    Ref<QVTutorialStepDef> m_tutorialDef;
    Ref<QVTutorialRootView> m_rootView;
    Ref<QVTutorialBackgroundView> m_backgroundView;
    Ref<QVTutorialDialog> m_dialogView;
    Ref<platform::ImageView> m_arrowImageView;
    QVTutorialArrowDirection m_arrowDir = 0;
    platform::Point m_arrowPoint;
    // What a full-screen step points at (its hole lets everything through).
    platform::Rect m_focusRect;
    // Controls of the screen below that a moved dialog keeps off.
    std::vector<platform::Rect> m_controls;
};
