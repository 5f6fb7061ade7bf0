#pragma once

// The tutorial's hooks in the store screen and its item popup. The tutorial fills this
// seam (platform::Services); until then the neutral instance does nothing, and both
// screens call their hooks all the same.

#include "platform/foundation/Object.h"

class QVStoreViewController;
class QVStoreItemInfoViewController;

// The store screen and its item popup.
class QVStoreTutorialHooks : public platform::Object {
public:
    static Ref<QVStoreTutorialHooks> shared(); // platform::Services::get

    // Store screen: after it appeared.
    virtual void tutorialViewDidAppear(QVStoreViewController&) { }
    // Store screen: a step shown with the store as target ended.
    virtual void igcComplete(QVStoreViewController&) { }
    // Store screen: before and after a category is installed.
    virtual void tutorialInstallCategoryStart(QVStoreViewController&) { }
    virtual void tutorialInstallCategoryEnd(QVStoreViewController&) { }
    // Store screen: first thing when an item's buy button is pressed, before the purchase.
    virtual void tutorialBuyClicked(QVStoreViewController&) { }

    // Item popup: after it appeared (may hide the popup's close button).
    virtual void tutorialSetupView(QVStoreItemInfoViewController&) { }
    // Item popup: first thing when the price frame is pressed.
    virtual void tutorialPriceFrameClicked(QVStoreItemInfoViewController&) { }
};
