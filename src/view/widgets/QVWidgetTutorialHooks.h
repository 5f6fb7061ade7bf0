#pragma once

// The tutorial's hooks in the game widgets. The tutorial fills this seam
// (platform::Services); until then the neutral instance does nothing, and every host
// calls its hook all the same.

#include "platform/foundation/Object.h"

class QVToolBar;

class QVWidgetTutorialHooks : public platform::Object {
public:
    // Item 0 of a tool bar has finished opening (the menu tutorial may start on a bar
    // of direction 1).
    virtual void toolBarAnimateOpen(QVToolBar&) { }
    // The step shown with a tool bar as target ended (the tool bar is a
    // QVTutorialIGCProtocol target and forwards its igcComplete here).
    virtual void toolBarIgcComplete(QVToolBar&) { }
    // An alert popup's OK was tapped (a waiting tutorial dialog is dismissed).
    virtual void alertOkClicked() { }
    // An alert popup came on screen.
    virtual void alertViewDidAppear() { }
};
