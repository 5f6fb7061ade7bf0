/*
 * Lets the player choose which pet runs a business, from a paged row of heads. The controller
 * takes the candidates from the local pet stable, feeds them to the list view as its delegate, and
 * opens the row on the page of the pet that suits the business best. Each cell draws one pet and
 * reports a tap to the controller, which passes the pet on to its own delegate. Nothing here
 * changes the business or closes the picker; that is left to the delegate. The business has to be
 * set before the view loads, because the text and picture are filled in then.
 */
#include "screens/panels/detail/QVAssignBusinessOwnerViewController.h"

#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVSkinDef.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "platform/ui/Colors.h"
#include "screens/town/QVScreenTutorialHooks.h"

#include "view/uilib/LInvisibleView.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVWidgetClasses.h"
#include <algorithm>

using namespace platform;

namespace {

// Registers an outlet under a name, with a getter and setter that go through the member pointer,
// so one helper serves outlets of differing types.
template <typename T, typename C>
void pickerOutlet(platform::ClassBuilder<C>& builder, const char* name, Ref<T> C::*member)
{
    builder.property(
        name, [member](C& owner) { return owner.*member; },
        [member](C& owner, Ref<T> value) { owner.*member = std::move(value); });
}

// Whether the pet dreams of running exactly this business.
bool dreamsOf(const QVPetModel& pet, const QVBusinessModel& business)
{
    // Definitions are compared by identifier, not by object. A missing pet definition, dream or
    // building definition counts as no match.
    Ref<QVPetDef> def = pet.petDef();
    Ref<QVBusinessDef> dream = def ? def->dreamBusinessDef() : nullptr;
    Ref<QVBuildingDef> building = business.buildingDef();
    return dream && building && dream->definitionIdentifier() == building->definitionIdentifier();
}

constexpr float kOwnerHeadScale = 0.7f;

} // namespace

// ---- head cell

QV_DEFINE_CLASS(QVPetHeadCellView, View, builder)
{
    (void)builder;
}

// The button is reference-counted and could outlive the cell, so the cell takes itself off as
// target.
QVPetHeadCellView::~QVPetHeadCellView()
{
    if (m_petHeadButton)
        m_petHeadButton->removeTarget_forControlEvents(*this, ControlEventTouchUpInside);
}

// Runs its body once per cell, on the first configureForPet. A second run would add the tap target
// again and could measure a head that is already shrunk: 100 wide would become 70, then 49.
void QVPetHeadCellView::oneTimeInit()
{
    if (m_didOneTimeInit)
        return;
    m_didOneTimeInit = true;
    setClipsToBounds(false);
    setBackgroundColor(clearColor());
    // A tag that is missing or belongs to another kind of view gives null. The check mark and icon
    // may stay null and are tested at each use; the button is replaced below.
    m_petHeadButton = Ref<Button>(dynamic_cast<Button*>(viewWithTag(kHeadButtonTag)));
    m_dreamCheckMarkView = Ref<ImageView>(dynamic_cast<ImageView*>(viewWithTag(kCheckMarkTag)));
    m_ownedBuildingImageView = Ref<ImageView>(dynamic_cast<ImageView*>(viewWithTag(kBuildingIconTag)));
    if (!m_petHeadButton) {
        // A cell made without its layout still has a head to tap.
        m_petHeadButton = makeRef<Button>(Rect::make(0, 0, bounds().size.width, bounds().size.height));
        addSubview(*m_petHeadButton);
    }
    // Measured before any pet is shown, as the full-size geometry that reset and configureForPet
    // start from.
    m_origPetHeadRect = m_petHeadButton->frame();
    m_origPetHeadCenter = m_petHeadButton->center();
    m_petHeadButton->addTarget_action_forControlEvents(
        *this, &QVPetHeadCellView::buttonClicked, ControlEventTouchUpInside);
}

// Undoes what an earlier pet left on the cell, so it can be configured again. The flair and the
// delegate are not touched; the controller sets both after configuring.
void QVPetHeadCellView::reset()
{
    m_pet = nullptr;
    if (m_dreamCheckMarkView)
        m_dreamCheckMarkView->setHidden(true);
    if (m_ownedBuildingImageView)
        m_ownedBuildingImageView->setHidden(true);
    if (!m_petHeadButton)
        return;
    m_petHeadButton->setAlpha(1);
    m_petHeadButton->setFrame(m_origPetHeadRect);
    m_petHeadButton->setCenter(m_origPetHeadCenter);
    m_petHeadButton->imageView().setContentMode(ViewContentMode::Center);
}

void QVPetHeadCellView::configureForPet(QVPetModel& pet)
{
    oneTimeInit();
    reset();
    m_pet = Ref<QVPetModel>(&pet);
    Ref<QVPetDef> def = pet.petDef();
    m_petHeadButton->setImage_forState(def ? def->headIcon() : nullptr, ControlStateNormal);
    Ref<QVBusinessModel> runs = pet.getBusinessBuilding();
    Ref<QVSkinDef> skin = runs ? runs->getSkinDef() : nullptr;
    Ref<Image> icon = skin ? skin->menuIconImage() : nullptr;
    // The smaller head and the check mark both depend on this icon. A pet whose business has no
    // skin or no menu icon is drawn like a pet without a business.
    if (icon) {
        if (m_ownedBuildingImageView) {
            m_ownedBuildingImageView->setImage(icon);
            m_ownedBuildingImageView->setContentMode(ViewContentMode::ScaleAspectFit);
            m_ownedBuildingImageView->setHidden(false);
        }
        m_petHeadButton->imageView().setContentMode(ViewContentMode::ScaleAspectFit);
        // Scaled from the stored rectangle, not the current frame, so repeated calls don't add up.
        // A 100 by 100 head becomes 70 by 70.
        Rect shrunk = m_origPetHeadRect;
        shrunk.size.width *= kOwnerHeadScale;
        shrunk.size.height *= kOwnerHeadScale;
        m_petHeadButton->setFrame(shrunk);
        if (pet.hasDreamBusiness() && m_dreamCheckMarkView) {
            m_dreamCheckMarkView->setImage(UIImage::assetImageNamed("Icon_CheckMarkWhiteMini"));
            m_dreamCheckMarkView->setHidden(false);
        }
    }
    // Changing the size keeps the origin and so moves the middle: a 100 by 100 head at 0,0 shrunk
    // to 70 has its centre at 35,35. This puts it back at 50,50, with 15 free on each side.
    m_petHeadButton->setCenter(m_origPetHeadCenter);
}

// The icon is created the first time flair is switched on and kept when switched off, so later
// changes only attach or detach it. Call it after configureForPet, which finds the button that the
// icon is centred on.
void QVPetHeadCellView::enableFlair(bool on)
{
    if (m_enableFlair == on)
        return;
    m_enableFlair = on;
    if (!m_flairIcon) {
        m_flairIcon = makeRef<ImageView>(UIImage::assetImageNamed("PetHead_Focus"));
        m_flairIcon->setContentMode(ViewContentMode::Center);
    }
    if (on) {
        if (m_petHeadButton)
            m_flairIcon->setCenter(m_petHeadButton->center());
        // The glow goes behind the head. That needs the button to be a direct child; if the layout
        // nests it deeper, the glow is added on top of the cell's other children.
        if (m_petHeadButton && m_petHeadButton->superview() == this)
            insertSubview_belowSubview(*m_flairIcon, *m_petHeadButton);
        else
            addSubview(*m_flairIcon);
    } else {
        m_flairIcon->removeFromSuperview();
    }
}

void QVPetHeadCellView::buttonClicked()
{
    // The delegate may tear down the picker, and this cell with it, during the call; the extra
    // reference keeps the cell alive until it returns.
    Ref<QVPetHeadCellView> protect(this);
    if (m_delegate && m_pet)
        m_delegate->petHeadClicked(*m_pet);
}

// ---- picker

QV_DEFINE_CLASS(QVAssignBusinessOwnerViewController, QVViewController, builder)
{
    pickerOutlet(builder, "blurbFrame", &QVAssignBusinessOwnerViewController::blurbFrame);
    pickerOutlet(builder, "whiteFlairFrame", &QVAssignBusinessOwnerViewController::whiteFlairFrame);
    pickerOutlet(builder, "petHeadListView", &QVAssignBusinessOwnerViewController::petHeadListView);
    pickerOutlet(builder, "woodPanelImageView", &QVAssignBusinessOwnerViewController::woodPanelImageView);
    pickerOutlet(builder, "leftArrowImageView", &QVAssignBusinessOwnerViewController::leftArrowImageView);
    pickerOutlet(builder, "rightArrowImageView", &QVAssignBusinessOwnerViewController::rightArrowImageView);
    pickerOutlet(builder, "focusBusinessImageView", &QVAssignBusinessOwnerViewController::focusBusinessImageView);
}

QVAssignBusinessOwnerViewController::QVAssignBusinessOwnerViewController()
    : QVViewController(kNibName)
{
    // The widget classes are registered before the view loads, so that the layout can create them
    // by name.
    QVWidgetClasses::registerAll();
    platform::registerClasses<LInvisibleView, QVItemListView, QVPetHeadCellView>();
    setMenuPopTransition(3);
    setMenuPushTransition(4);
}

Ref<QVAssignBusinessOwnerViewController> QVAssignBusinessOwnerViewController::initWithBusiness(
    QVBusinessModel& business)
{
    Ref<QVAssignBusinessOwnerViewController> picker = makeRef<QVAssignBusinessOwnerViewController>();
    picker->m_business = Ref<QVBusinessModel>(&business);
    return picker;
}

void QVAssignBusinessOwnerViewController::resetIBOutlets()
{
    QVViewController::resetIBOutlets();
    // Unhooked while the outlet still reaches the list, since the list could outlive this
    // reference and call back.
    if (petHeadListView)
        petHeadListView->setItemListDelegate(nullptr);
    blurbFrame = whiteFlairFrame = nullptr;
    petHeadListView = nullptr;
    woodPanelImageView = leftArrowImageView = rightArrowImageView = focusBusinessImageView = nullptr;
}

// A candidate is replaced only while it already runs its dream business. With A, B and C all
// dreaming of this one and only A running its dream, B replaces A and stays; if all three run
// theirs, C is left. The answer is kept even when it is none, so the first call must come after
// m_petList is filled.
QVPetModel* QVAssignBusinessOwnerViewController::dreamOwner()
{
    if (!m_didFindDreamOwner && m_business) {
        m_didFindDreamOwner = true;
        QVPetModel* candidate = nullptr;
        for (const Ref<QVPetModel>& pet : m_petList) {
            if (!dreamsOf(*pet, *m_business))
                continue;
            if (!candidate || candidate->hasDreamBusiness())
                candidate = pet.get();
        }
        m_dreamPetOwner = candidate;
    }
    // Held weakly and returned as a plain pointer: it gives null once the pet is gone and does not
    // keep the pet alive for the caller.
    return m_dreamPetOwner.lock().get();
}

void QVAssignBusinessOwnerViewController::scrollToDreamOwner()
{
    QVPetModel* owner = dreamOwner();
    if (!owner || !petHeadListView || !petHeadListView->pagingView())
        return;
    const auto found = std::find_if(
        m_petList.begin(), m_petList.end(), [owner](const Ref<QVPetModel>& pet) { return pet.get() == owner; });
    // At least 1, so the division below can't be by zero. With 3 heads per page, the pet at index
    // 7 is on page 2, counting from 0.
    const int32_t perPage = std::max(petHeadListView->numElementsPerPage(), 1);
    petHeadListView->pagingView()->rebuildForPage(int32_t(found - m_petList.begin()) / perPage);
}

void QVAssignBusinessOwnerViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(clearColor());
    if (woodPanelImageView)
        woodPanelImageView->setImage(UIImage::assetImageNamed("HUD_BusinessSelectPanel"));
    setBottomCenterForIPad();
    if (whiteFlairFrame) {
        whiteFlairFrame->setCornerRadius(6);
        whiteFlairFrame->setFrameBackgroundColor(Color { 1, 1, 1, 120 / 255.0f });
    }
    if (blurbFrame) {
        QVFramePresets::setAsWhiteBackgroundedBubbleLabelFrame(*blurbFrame);
        blurbFrame->borderColor = QVColorDefaultDef::uiColor("categoryCellBorderColor");
        // The business name is put into the localized text; without a business it is empty.
        blurbFrame->setText(LStringTable::sharedStrings()->stringForKey_dataSource("building.mgmt.changeOwnerBlurb",
            Value::dictionary({ { "buildingName", m_business ? m_business->name() : std::string() } })));
        blurbFrame->textJustification = 2;
        blurbFrame->textStyle = 1;
        blurbFrame->textColor = blackColor();
        blurbFrame->textHorizontalInset = 44;
        blurbFrame->borderWidth = 1;
    }
    if (leftArrowImageView)
        leftArrowImageView->setImage(UIImage::assetImageNamed("Icon_ArrowLeft"));
    if (rightArrowImageView)
        rightArrowImageView->setImage(UIImage::assetImageNamed("Icon_ArrowRight"));
    // Has to be filled before the list is set up, as numElements and the cells read it. Without a
    // local stable the row is empty.
    if (Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable())
        m_petList = stable->getAvailableBusinessOwners();
    if (focusBusinessImageView && m_business) {
        Ref<QVSkinDef> skin = m_business->getSkinDef();
        focusBusinessImageView->setImage(skin ? skin->fullSizeImage() : nullptr);
    }
    if (petHeadListView) {
        petHeadListView->completeSetup(this);
        QVFramePresets::setCompletelyTransparent(*petHeadListView);
    }
    // Comes last because it needs both the pets and the paging view of the finished list.
    scrollToDreamOwner();
}

void QVAssignBusinessOwnerViewController::viewDidAppear(bool animated)
{
    QVViewController::viewDidAppear(animated);
    QVDetailTutorialHooks::shared()->tutorialRun(*this);
}

int32_t QVAssignBusinessOwnerViewController::numElements(QVItemListView&)
{
    return int32_t(m_petList.size());
}

void QVAssignBusinessOwnerViewController::configureCell_cell_atIndex_inPage(
    QVItemListView&, View& cell, int32_t index, QVSimplePageView&)
{
    // A cell of another class, or an index outside the list, is left as it is.
    auto* head = dynamic_cast<QVPetHeadCellView*>(&cell);
    if (!head || index < 0 || size_t(index) >= m_petList.size())
        return;
    QVPetModel& pet = *m_petList[size_t(index)];
    head->configureForPet(pet);
    head->setDelegate(this);
    // Set on or off for each cell, since reset leaves the flair alone. Every pet dreaming of this
    // business glows, not just the one dreamOwner picks.
    head->enableFlair(m_business && dreamsOf(pet, *m_business));
}

// An arrow shows only while there are pages left on its side.
void QVAssignBusinessOwnerViewController::didTileItemListPages(QVItemListView& list)
{
    if (leftArrowImageView)
        leftArrowImageView->setHidden(list.isOnFirstPage());
    if (rightArrowImageView)
        rightArrowImageView->setHidden(list.isOnLastPage());
}

void QVAssignBusinessOwnerViewController::igcComplete()
{
    QVDetailTutorialHooks::shared()->igcComplete(*this);
}

std::optional<std::string> QVAssignBusinessOwnerViewController::replacementStringForString(const std::string& key)
{
    return QVDetailTutorialHooks::shared()->replacementStringForString(*this, key);
}

void QVAssignBusinessOwnerViewController::petHeadClicked(QVPetModel& pet)
{
    // The delegate may drop the picker while handling the choice; this reference holds it until
    // the call is over.
    Ref<QVAssignBusinessOwnerViewController> protect(this);
    if (m_delegate)
        m_delegate->setNewBusinessOwner(pet);
}
