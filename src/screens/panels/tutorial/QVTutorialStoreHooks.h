#pragma once

// The tutorial's hooks in the store screen and its item popup: the intro's business
// bought at its cell (step 9, showing step 10's text) and at the popup's price (step 10),
// the menu tutorial's store step, the dream tutorials' item and the soulmate's cell.
//
//   QVTutorialStoreHooks::registerServices();   // with the other tutorial hooks

#include "screens/store/QVStoreTutorialHooks.h"

class QVTutorialStoreHooks final : public QVStoreTutorialHooks {
public:
    static void registerServices();

    void tutorialViewDidAppear(QVStoreViewController& store) override;
    void igcComplete(QVStoreViewController& store) override;
    void tutorialBuyClicked(QVStoreViewController& store) override;
    void tutorialSetupView(QVStoreItemInfoViewController& popup) override;
    void tutorialPriceFrameClicked(QVStoreItemInfoViewController& popup) override;

    // The step due at the store's focus item, shown at its cell with the list held still.
    void runHighlightTutorial(QVStoreViewController& store);
};
