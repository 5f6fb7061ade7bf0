/*
 * Runs the celebration screen of one pet, from the request by name to the closing steps. The
 * function registered at the end finds the pet in the local stable and hands it to initWithPet;
 * viewDidLoad then draws the pet and its name, and setupPetReward shows either the partner pet or
 * the loot prize. Both drawing steps and okClicked work from the same stored pet and choose their
 * branch by whether its definition names a dream partner. okClicked acts once, and the order of
 * its steps matters because popping the menu may release the screen.
 */
#include "screens/travel/dreams/QVDreamCompleteViewController.h"

#include "base/core/LAudioSystem.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStoreObject.h"
#include "game/store/rewards/LReward.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVTownViewController.h"
#include "view/uilib/LFrame.h"

using namespace platform;

namespace {

constexpr QVUISound kCheersSound = 7;

// Makes an outlet reachable by a string name through a member pointer, so one template serves each
// of the frames below. The getter and setter hold just the pointer to the member, and the
// controller is passed in on each call.
template <typename T>
void dreamOutlet(platform::ClassBuilder<QVDreamCompleteViewController>& builder, const char* name,
    Ref<T> QVDreamCompleteViewController::*member)
{
    builder.property(
        name, [member](QVDreamCompleteViewController& vc) { return vc.*member; },
        [member](QVDreamCompleteViewController& vc, Ref<T> value) { vc.*member = std::move(value); });
}

// Null when the pet's reward is not an LReward, which is why okClicked tests it before dropping
// loot.
Ref<LReward> allDreamsReward(const QVPetModel& pet)
{
    return dynamicRefCast<LReward>(pet.getPetAllDreamsCompleteReward());
}

} // namespace

QV_DEFINE_CLASS(QVDreamCompleteViewController, QVPlayerLevelBaseVC, builder)
{
    dreamOutlet(builder, "dreamFulfilledFrame", &QVDreamCompleteViewController::dreamFulfilledFrame);
    dreamOutlet(builder, "petNameFrame", &QVDreamCompleteViewController::petNameFrame);
    dreamOutlet(builder, "unlockNameText", &QVDreamCompleteViewController::unlockNameText);
    dreamOutlet(builder, "sourcePetFrame", &QVDreamCompleteViewController::sourcePetFrame);
    dreamOutlet(builder, "unlockPetFrame", &QVDreamCompleteViewController::unlockPetFrame);
}

QVDreamCompleteViewController::QVDreamCompleteViewController()
    : QVPlayerLevelBaseVC(kNibName)
{
    setForceRootMenu(true);
    setMenuPushTransition(4);
    setMenuPopTransition(4);
    // The string is the name by which the action is looked up, so it has to stay the same if the
    // method is renamed.
    declareLayoutAction("okClicked", &QVDreamCompleteViewController::okClicked);
}

Ref<QVDreamCompleteViewController> QVDreamCompleteViewController::initWithPet(Ref<QVPetModel> pet)
{
    // The pet is stored after construction and has to be there before the view loads, as
    // viewDidLoad reads it. A later setPet changes what okClicked acts on but redraws nothing.
    Ref<QVDreamCompleteViewController> screen = makeRef<QVDreamCompleteViewController>();
    screen->m_pet = std::move(pet);
    return screen;
}

void QVDreamCompleteViewController::resetIBOutlets()
{
    QVPlayerLevelBaseVC::resetIBOutlets();
    dreamFulfilledFrame = petNameFrame = unlockNameText = sourcePetFrame = unlockPetFrame = nullptr;
}

void QVDreamCompleteViewController::viewDidLoad()
{
    QVPlayerLevelBaseVC::viewDidLoad();
    setupCelebrationLayout();
    if (starLineTopImage)
        starLineTopImage->setImage(UIImage::assetImageNamed("Levelup_StarRow_Long"));
    // Both the pet and its definition may be missing; the pictures are then set to none and the
    // name is empty.
    Ref<QVPetDef> def = m_pet ? m_pet->petDef() : Ref<QVPetDef>();
    if (petNameFrame) {
        petNameFrame->setFrameBackgroundColor(clearColor());
        petNameFrame->textStyle = 15;
        petNameFrame->textColor = blackColor();
        petNameFrame->setText(stringWithFormat("%@'s", m_pet ? m_pet->name() : std::string()));
    }
    if (dreamFulfilledFrame) {
        dreamFulfilledFrame->textStyle = 24;
        // Colour parts run from 0 to 1, so the 0 to 255 values are divided: 38, 169 and 224 become
        // about 0.15, 0.66 and 0.88.
        dreamFulfilledFrame->textColor = Color { 38 / 255.0f, 169 / 255.0f, 224 / 255.0f, 1 };
        dreamFulfilledFrame->textOutlineColor = blackColor();
        dreamFulfilledFrame->textMaxLines = 1;
        dreamFulfilledFrame->textJustification = 33;
        dreamFulfilledFrame->setFrameBackgroundColor(clearColor());
        dreamFulfilledFrame->setText(LStringTable::sharedStrings()->stringForKey("dream.fulfilled"));
    }
    const std::pair<Ref<LFrame>, const char*> boards[]
        = { { rewardBackgroundFrame, "Levelup_Background2" }, { unlockFrameOutlet, "Levelup_Background1" } };
    for (const auto& [board, image] : boards) {
        if (!board)
            continue;
        board->setImage(UIImage::assetImageNamed(image));
        board->setFrameBackgroundColor(clearColor());
        board->setBackgroundColor(clearColor());
    }
    if (sourcePetFrame) {
        Ref<Image> image = def ? def->fullSizeImage() : Ref<Image>();
        // This picture is mirrored while the partner's in setupPetReward is not, so two drawings
        // that face the same way end up facing opposite ways.
        sourcePetFrame->setImage(image ? Images::mirroredImage(*image) : Ref<Image>());
        sourcePetFrame->scaleImage = true;
        sourcePetFrame->keepImageProportions = true;
        sourcePetFrame->imageJustification = 33;
        sourcePetFrame->setFrameBackgroundColor(clearColor());
        sourcePetFrame->setBackgroundColor(clearColor());
        sourcePetFrame->setHidden(false);
    }
    setupPetReward();
}

void QVDreamCompleteViewController::setupPetReward()
{
    Ref<QVPetDef> def = m_pet ? m_pet->petDef() : Ref<QVPetDef>();
    // A null partner selects the loot variant of the text, the picture and the picture's place in
    // the rest of this method.
    Ref<QVPetDef> partner = def ? def->dreamPartnerPet() : Ref<QVPetDef>();
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    if (unlockText) {
        unlockText->setFrameBackgroundColor(clearColor());
        unlockText->textStyle = 5;
        unlockText->textColor = blackColor();
        unlockText->setText(strings->stringForKey("dream.earned"));
        unlockText->textJustification = partner ? 1 : 33;
    }
    if (unlockNameText) {
        unlockNameText->setFrameBackgroundColor(clearColor());
        unlockNameText->textStyle = 5;
        unlockNameText->textColor = blackColor();
        unlockNameText->textJustification = 1;
        unlockNameText->setText(stringWithFormat(
            "%@!", partner ? partner->storeDisplayName() : strings->stringForKey("dream.earned.loot")));
    }
    if (unlockPetFrame) {
        unlockPetFrame->scaleImage = true;
        unlockPetFrame->keepImageProportions = true;
        unlockPetFrame->setFrameBackgroundColor(clearColor());
        unlockPetFrame->setBackgroundColor(clearColor());
        if (partner) {
            unlockPetFrame->setImage(partner->fullSizeImage());
        } else {
            // The loot picture gets a smaller place towards the lower right of the partner's. A
            // frame at (30, 40) of 150 by 120 becomes one at (80, 70) of 100 by 80, so its right
            // edge stays at 180. The sums start from the current frame, so running them twice on
            // one outlet would shrink it twice.
            Rect frame = unlockPetFrame->frame();
            frame.origin.x += frame.size.width / 3;
            frame.origin.y += frame.size.height / 4;
            frame.size.width /= 1.5f;
            frame.size.height /= 1.5f;
            unlockPetFrame->setFrame(frame);
            unlockPetFrame->setImage(m_pet ? m_pet->monetaryDreamRewardImage() : Ref<Image>());
        }
    }
    if (rewardFrame) {
        rewardFrame->setCornerRadius(10);
        rewardFrame->setFrameBackgroundColor(clearColor());
        rewardFrame->setBackgroundColor(clearColor());
        if (m_pet)
            showRewardLines(allDreamsReward(*m_pet).get(), *rewardFrame);
    }
}

void QVDreamCompleteViewController::okClicked()
{
    // OK and a tap on the view both end here, so the flag keeps a second one from dropping the
    // loot and popping the menu again.
    if (m_closed || !m_pet)
        return;
    m_closed = true;
    LAudioSystem::sharedSystem()->playUISound(kCheersSound);
    // Read before the pet records below that this screen was shown, so the drop does not depend on
    // what that record changes.
    Ref<LReward> reward = allDreamsReward(*m_pet);
    Ref<QVPetDef> def = m_pet->petDef();
    Ref<QVPetDef> partner = def ? def->dreamPartnerPet() : Ref<QVPetDef>();
    if (partner) {
        Ref<LStore> store = LStore::sharedStore();
        Ref<LStoreObject> object
            = store ? store->storeObjectForIdentifier(partner->definitionIdentifier()) : Ref<LStoreObject>();
        Ref<LStoreLock> lock = object ? object->lock() : Ref<LStoreLock>();
        Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
        // Holding the lock's identifier is what opens the partner in the store. A store object
        // without a lock needs nothing, and a lock already held is not added again.
        if (lock && inventory && !inventory->hasStoreLock(lock->identifier()))
            inventory->addStoreLock(lock->identifier());
    }
    if (reward)
        if (QVTownViewController* town = QVTownViewController::townVC())
            town->dropLootWindowCenter_stagger(reward->getIsoLootObjects(), false);
    // Kept alive to the end of this run-loop pass: the steps below may free it.
    Ref<QVDreamCompleteViewController> keep(this);
    // The block is empty because its captured reference is all that matters: it is let go after
    // the block has run.
    RunLoop::main().scheduleOnce(0, [keep] {});
    // A local reference, so the notification at the end can still hand over the pet whatever the
    // pop does to this screen.
    Ref<QVPetModel> pet = m_pet;
    // The pet is marked before the menu pops and the notification goes last, so its listeners find
    // the record made and the pop already asked for.
    pet->playerWasShownDreamRewardScreen();
    if (LViewController* stack = menuStackVc())
        stack->popMenuViewController();
    QVGameNotifications::notifyDreamCompleteViewExited(pet);
}

namespace QVDreamScreens {

void registerScreens()
{
    QVHostedScreenServices::registerScreen(
        "QVDreamCompleteViewController", [](const QVHostedScreenServices::Request& request) -> Ref<LViewController> {
            // The "pet" argument is the identifier of a pet definition, not a name. When there is
            // no stable, or no such pet in it, the request gets no screen.
            Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
            Ref<QVPetModel> pet
                = stable ? stable->petForPetDefIdentifier(request.arguments["pet"].stringValue()) : Ref<QVPetModel>();
            if (!pet)
                return {};
            return QVDreamCompleteViewController::initWithPet(pet);
        });
}

} // namespace QVDreamScreens
