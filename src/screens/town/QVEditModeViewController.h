/*
 * Declares the overlay's controller and the delegate it talks to: the controller asks the delegate
 * what to show and reports the exit press back to it. The outlets are held by Ref but the delegate
 * by bare pointer, so whoever sets a delegate must keep it alive or set null before it goes.
 */
#pragma once

// The small screen over the town in edit mode: a help text along the top, a Hoplin
// beside it and, in free editing, a done button (layout "QVEditMode").

#include "view/uilib/LViewController.h"

#include <string>

class LButton;
class LFrame;

class QVEditModeVCDelegate {
public:
    virtual ~QVEditModeVCDelegate() = default;
    // Read when the delegate is applied and not watched afterwards, so a later change of answer
    // does not show by itself.
    virtual bool displayDoneButton() = 0;
    // Empty: no text.
    virtual std::string descriptionText() = 0;
    virtual void exitEditModeClicked() = 0;
};

class QVEditModeViewController : public LViewController {
    QV_DECLARE_CLASS(QVEditModeViewController)
public:
    QVEditModeViewController();

    void viewDidLoad() override;
    void resetIBOutlets() override;
    void deallocIBOutlets() override;
    void resetProperties() override;
    void exitClicked();

    QVEditModeVCDelegate* delegate() const { return m_delegate; }
    void setDelegate(QVEditModeVCDelegate* delegate);

    Ref<LFrame> editDoneFrame() const { return m_editDoneFrame; }
    // Only stores the frame; the styling is done in viewDidLoad.
    void setEditDoneFrame(Ref<LFrame> frame) { m_editDoneFrame = std::move(frame); }
    Ref<LButton> exitEditButton() const { return m_exitEditButton; }
    void setExitEditButton(Ref<LButton> button) { m_exitEditButton = std::move(button); }
    Ref<LFrame> editDescriptionFrame() const { return m_editDescriptionFrame; }
    void setEditDescriptionFrame(Ref<LFrame> frame) { m_editDescriptionFrame = std::move(frame); }
    Ref<LFrame> hoplinFrame() const { return m_hoplinFrame; }
    void setHoplinFrame(Ref<LFrame> frame) { m_hoplinFrame = std::move(frame); }

private:
    void applyDelegate();

    Ref<LFrame> m_editDoneFrame;
    Ref<LButton> m_exitEditButton;
    Ref<LFrame> m_editDescriptionFrame;
    Ref<LFrame> m_hoplinFrame;
    QVEditModeVCDelegate* m_delegate = nullptr;
};
