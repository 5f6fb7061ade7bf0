/*
 * Shows how a pet is doing in two panels: one for its delight, with a row of lights as a meter,
 * and one for its completed dreams, with a progress bar. Each panel is created with a pet, dresses
 * its outlets in viewDidLoad and then fills in the changing texts through refreshAll. The delight
 * panel repeats that refresh on a one second timer, while the dream panel answers its progress bar
 * through configure. Taps are passed to a delegate, which resetIBOutlets clears along with the
 * outlets.
 */
#include "screens/panels/detail/QVPetScreens.h"

#include "base/core/LGameTimer.h"
#include "base/core/QVGameUtilities.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/definitions/QVSkinDef.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/ui/Colors.h"
#include "screens/town/QVScreenTutorialHooks.h"
#include "view/uilib/LInvisibleView.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVWidgetClasses.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Publishes a Ref member under a name with a getter and a setter. Capturing the member pointer
// lets one template serve outlets of different view types.
template <typename T, typename C>
void petOutlet(platform::ClassBuilder<C>& builder, const char* name, Ref<T> C::*member)
{
    builder.property(
        name, [member](C& owner) { return owner.*member; },
        [member](C& owner, Ref<T> value) { owner.*member = std::move(value); });
}

// The pet's pronouns and, when it has one, its name.
Value petReplacements(const QVPetModel& pet)
{
    Value replacements = QVGameUtilities::allGenderPronouns(pet.male());
    // Falls back to an empty dictionary so that the name can still be set when no pronoun table
    // comes back.
    if (!replacements.isDictionary())
        replacements = Value::dictionary();
    const std::string name = pet.name();
    if (!name.empty())
        replacements.set("petName", name);
    return replacements;
}

// What a delight target is called and how it looks: a building's skin or a pet.
std::string nameForDelightTarget(const Object* target)
{
    // A dynamic_cast of null gives null, so a missing target passes both tests and ends in the
    // empty string, as does a target of another type.
    if (auto* skin = dynamic_cast<const QVSkinDef*>(target))
        return skin->name();
    if (auto* pet = dynamic_cast<const QVPetDef*>(target))
        return pet->storeDisplayName();
    return {};
}

// Follows the same order of types as the name lookup; a null result clears the picture in the goal
// view.
Ref<Image> imageForDelightTarget(const Object* target)
{
    if (auto* skin = dynamic_cast<const QVSkinDef*>(target))
        return skin->imageForDelightTarget();
    if (auto* pet = dynamic_cast<const QVPetDef*>(target))
        return pet->imageForDelightTarget();
    return {};
}

// Puts the pet's head on the button, flipped left to right by the negative x scale. A pet without
// a definition gets no picture.
void showMirroredHead(Button& button, const QVPetModel& pet)
{
    Ref<QVPetDef> def = pet.petDef();
    button.setImage_forState(def ? def->headIcon() : nullptr, ControlStateNormal);
    button.setTransform(AffineTransform::scale(-1, 1));
}

} // namespace

// ---- meter

QV_DEFINE_CLASS(QVPetDelightProgressBarNode, ImageView, builder)
{
    (void)builder;
}

Ref<QVPetDelightProgressBarNode> QVPetDelightProgressBarNode::initForCenter_isBig_threshold(
    Point center, bool big, float threshold)
{
    Ref<QVPetDelightProgressBarNode> node = makeRef<QVPetDelightProgressBarNode>();
    node->m_isBigLight = big;
    node->m_threshold = threshold;
    node->m_isOn = true;
    // Loads the unlit picture straight away, which also gives the node its size. The meter reads
    // that width when it lays out the lights.
    node->internalRefresh(false);
    node->setCenter(center);
    return node;
}

// The threshold itself counts as reached: a light set at 25 is off at 24.9 and on at 25. The
// picture is reloaded just when the state flips, which matters because the panel calls this every
// second.
void QVPetDelightProgressBarNode::refreshForPercentage(float delight)
{
    const bool on = delight >= m_threshold;
    if (on != m_isOn)
        internalRefresh(on);
}

void QVPetDelightProgressBarNode::internalRefresh(bool on)
{
    m_isOn = on;
    // Joins size and state into the asset name, such as "Light_On" for a big lit one or
    // "LightMini_Off" for a small dark one.
    const std::string name = std::string(m_isBigLight ? "Light_" : "LightMini_") + (on ? "On" : "Off");
    Ref<Image> image = UIImage::assetImageNamed(name);
    // Changing the frame's size leaves its origin in place and so moves the centre. The old centre
    // is saved here and put back at the end, which keeps the light in position even if the two
    // pictures differ in size.
    const Point center = this->center();
    setImage(image);
    Rect frame = this->frame();
    // A missing asset shrinks the node to nothing instead of leaving the old picture's size.
    frame.size = image ? image->size() : Size { 0, 0 };
    setFrame(frame);
    setCenter(center);
}

QV_DEFINE_CLASS(QVPetDelightProgressBar, View, builder)
{
    (void)builder;
}

// Builds the row of lights from left to right. The flag makes further calls harmless; without it a
// second call would add another full set of nodes.
void QVPetDelightProgressBar::oneTimeInit()
{
    if (m_didOneTimeInit)
        return;
    m_didOneTimeInit = true;
    setBackgroundColor(clearColor());
    float left = 0;
    const float middle = bounds().size.height / 2;
    for (int32_t i = 0; i < kNodeCount; ++i) {
        // Lights 0, 3, 6 and so on are big. Thresholds rise by 100/12: light 0 is lit from 0,
        // light 1 from about 8.33, light 3 from 25, and an index of 12 would give 100.
        const bool big = i % 3 == 0;
        Ref<QVPetDelightProgressBarNode> node
            = QVPetDelightProgressBarNode::initForCenter_isBig_threshold(Point {}, big, float(i) * 100.0f / 12.0f);
        // The width is known once the node has its picture, so the centre is set afterwards. With
        // lights 10 wide, the first has its centre at 5 and the second starts at 11, leaving a gap
        // of 1.
        const float width = node->frame().size.width;
        node->setCenter(Point { left + width / 2, middle });
        left += width + 1;
        addSubview(*node);
        m_nodes.push_back(node);
    }
}

// Before oneTimeInit has run the list is empty and this does nothing.
void QVPetDelightProgressBar::updateForPercentage(float delight)
{
    for (const Ref<QVPetDelightProgressBarNode>& node : m_nodes)
        node->refreshForPercentage(delight);
}

// ---- delight panel

QV_DEFINE_CLASS(QVPetDelightViewController, QVViewController, builder)
{
    petOutlet(builder, "titleFrame", &QVPetDelightViewController::titleFrame);
    petOutlet(builder, "petHeadButton", &QVPetDelightViewController::petHeadButton);
    petOutlet(builder, "woodPanelImageView", &QVPetDelightViewController::woodPanelImageView);
    petOutlet(builder, "petFullBodyImageView", &QVPetDelightViewController::petFullBodyImageView);
    petOutlet(builder, "progressBarBackground", &QVPetDelightViewController::progressBarBackground);
    petOutlet(builder, "thoughtBubbleImageView", &QVPetDelightViewController::thoughtBubbleImageView);
    petOutlet(builder, "currentDelightGoalView", &QVPetDelightViewController::currentDelightGoalView);
    petOutlet(builder, "petHeadBackgroundPlacard", &QVPetDelightViewController::petHeadBackgroundPlacard);
    petOutlet(builder, "closeButtonFrame", &QVPetDelightViewController::closeButtonFrame);
    petOutlet(builder, "thresholdLabel", &QVPetDelightViewController::thresholdLabel);
    petOutlet(builder, "progressBar", &QVPetDelightViewController::progressBar);
}

QVPetDelightViewController::QVPetDelightViewController()
    : QVViewController(kNibName)
{
    // The custom view classes are registered in the constructor, ahead of viewDidLoad, which
    // already works with them as outlets.
    QVWidgetClasses::registerAll();
    platform::registerClasses<LInvisibleView, QVPetDelightProgressBar, QVPetDelightProgressBarNode>();
    setMenuPopTransition(3);
    setMenuPushTransition(4);
    // Ties the action name used by the layout to the method, so renaming one means renaming the
    // other.
    declareLayoutAction("petHeadClicked", &QVPetDelightViewController::petHeadClicked);
}

// Takes the panel out of the timer's listeners and off the close button, since either could
// otherwise call a destroyed object.
QVPetDelightViewController::~QVPetDelightViewController()
{
    if (m_listening)
        LGameTimer::sharedTimer()->removeTimerListener(*this);
    if (closeButtonFrame)
        closeButtonFrame->setButtonDelegate(nullptr);
}

// Just stores the pet and its size; the outlets are filled when the view loads.
Ref<QVPetDelightViewController> QVPetDelightViewController::initForPet_petSize(QVPetModel& pet, Size petSize)
{
    Ref<QVPetDelightViewController> panel = makeRef<QVPetDelightViewController>();
    panel->m_pet = Ref<QVPetModel>(&pet);
    panel->m_petSize = petSize;
    return panel;
}

void QVPetDelightViewController::resetIBOutlets()
{
    QVViewController::resetIBOutlets();
    // The button must be detached while the outlet still points at it, as the reference is dropped
    // further down.
    if (closeButtonFrame)
        closeButtonFrame->setButtonDelegate(nullptr);
    titleFrame = nullptr;
    petHeadButton = nullptr;
    woodPanelImageView = petFullBodyImageView = progressBarBackground = thoughtBubbleImageView = currentDelightGoalView
        = petHeadBackgroundPlacard = nullptr;
    closeButtonFrame = nullptr;
    thresholdLabel = nullptr;
    progressBar = nullptr;
    // With the delegate gone, later taps on the head or the close button are ignored.
    m_delegate = nullptr;
}

void QVPetDelightViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    setBottomCenterForIPad();
    if (closeButtonFrame) {
        closeButtonFrame->setupForInset(Point { 0, 0 });
        QVFramePresets::setupAsRQMenuCloseButton(*closeButtonFrame);
        closeButtonFrame->setButtonDelegate(this);
    }
    view()->setBackgroundColor(clearColor());
    if (thoughtBubbleImageView)
        thoughtBubbleImageView->setImage(UIImage::assetImageNamed("DreamCloud"));
    if (progressBarBackground)
        progressBarBackground->setImage(UIImage::assetImageNamed("HUD_DelightMeter"));
    if (petHeadBackgroundPlacard)
        petHeadBackgroundPlacard->setImage(UIImage::assetImageNamed("Profile_Frame"));
    if (woodPanelImageView)
        woodPanelImageView->setImage(UIImage::assetImageNamed("HUD_BusinessSelectPanel"));
    Ref<QVPetDef> def = m_pet ? m_pet->petDef() : nullptr;
    if (petHeadButton && m_pet)
        showMirroredHead(*petHeadButton, *m_pet);
    if (petFullBodyImageView) {
        Ref<Image> icon = def ? def->storeDisplayIcon() : nullptr;
        petFullBodyImageView->setImage(icon);
        if (icon) {
            const Rect before = petFullBodyImageView->frame();
            // Estimates how tall the pet appears at store scale and shrinks the picture so that
            // this height fits the frame. A rendered height of 200 in a frame 100 high gives 0.5.
            // The factor stays between 0.2 and 1, so a small pet is not enlarged, and a height of
            // zero gives 1.
            const float rendered = QVPetDef::storeImageRenderScale * m_petSize.height;
            const float fit = rendered > 0 ? before.size.height / rendered : 1.0f;
            const float s = std::min(1.0f, std::max(0.2f, fit));
            Rect after = before;
            // The factor is applied to the picture's own size, so its proportions hold and the
            // frame may end up larger than it was.
            after.size = Size { icon->size().width * s, icon->size().height * s };
            // The picture keeps its bottom centre.
            after.origin.x -= (after.size.width - before.size.width) / 2;
            // Growing from a height of 100 to 120 moves the top up by 20, so the bottom edge stays
            // where it was.
            after.origin.y -= after.size.height - before.size.height;
            after.origin = Point { std::round(after.origin.x), std::round(after.origin.y) };
            after.size = Size { std::round(after.size.width), std::round(after.size.height) };
            petFullBodyImageView->setFrame(after);
        }
    }
    if (titleFrame) {
        QVFramePresets::setAsWhiteBackgroundedTitleBubbleFrame(*titleFrame);
        titleFrame->textHorizontalInset = 14;
        titleFrame->textVerticalInset = 1;
    }
    if (thresholdLabel) {
        thresholdLabel->setNumberOfLines(1);
        thresholdLabel->setTextAlignment(TextAlignment::Center);
        thresholdLabel->setZFont(QVUIConstants::defaultFontOfSize(12));
        thresholdLabel->setTextColor(whiteColor());
    }
    // The lights have to exist before refreshAll, which sets them from the current delight.
    if (progressBar)
        progressBar->oneTimeInit();
    refreshAll();
    // The flag keeps the panel from being added to the timer twice if the view is loaded again,
    // and tells the destructor whether there is something to remove.
    if (!m_listening) {
        m_listening = true;
        LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, 1.0);
    }
}

void QVPetDelightViewController::viewDidAppear(bool animated)
{
    QVViewController::viewDidAppear(animated);
    QVDetailTutorialHooks::shared()->tutorialViewDidAppear(*this);
}

// Gathers the words that the blurbs can fill in. The target's name is added just when there is
// one.
Value QVPetDelightViewController::replacements() const
{
    if (!m_pet)
        return Value::dictionary();
    Value values = petReplacements(*m_pet);
    const std::string target = nameForDelightTarget(m_pet->currentDelightTarget().get());
    if (!target.empty())
        values.set("targetName", target);
    return values;
}

// Brings the headline, goal picture, meter and title in line with the pet. It runs every second,
// so it returns early while there is no pet or no loaded view.
void QVPetDelightViewController::refreshAll()
{
    if (!m_pet || !isViewLoaded())
        return;
    const float delight = m_pet->currentDelight();
    const Value values = replacements();
    LDefinitionProxy<QVPetDefaultDef> tuning = QVPetDefaultDef::getDefault();
    // Without a valid tuning definition the blurbs are skipped and the texts become empty, while
    // the goal picture and the meter are still updated.
    const bool hasTuning = tuning.hasValidGameDefinition();
    if (thresholdLabel) {
        std::optional<std::string> headline
            = hasTuning ? tuning->blurbForDelightThreshold_replacements(delight, values) : std::nullopt;
        thresholdLabel->setText(headline.value_or(std::string()));
    }
    Ref<LGameDefinition> target = m_pet->currentDelightTarget();
    if (currentDelightGoalView)
        currentDelightGoalView->setImage(imageForDelightTarget(target.get()));
    if (progressBar)
        progressBar->updateForPercentage(delight);
    if (titleFrame) {
        if (!target) {
            titleFrame->setText(std::string());
        } else if (!QVPetModel::sameDelightTarget(target.get(), m_lastSeenDelightTarget.get())) {
            std::optional<std::string> subtitle = hasTuning
                ? tuning->randomBlurbForDelightTarget_replacements(target->definitionType(), values)
                : std::nullopt;
            titleFrame->setText(subtitle.value_or(std::string()));
        }
    }
    // Stored after the comparison above; storing it earlier would make each target look already
    // seen.
    m_lastSeenDelightTarget = target;
}

void QVPetDelightViewController::timerFired(float)
{
    // Holds a reference for the length of the refresh, so the panel survives even if others let go
    // of it meanwhile.
    Ref<QVPetDelightViewController> protect(this);
    refreshAll();
}

void QVPetDelightViewController::petHeadClicked()
{
    // The delegate may react by closing this panel, and the extra reference keeps it alive until
    // the call returns.
    Ref<QVPetDelightViewController> protect(this);
    if (m_delegate)
        m_delegate->switchToPetBioState();
}

void QVPetDelightViewController::buttonClicked(QVButtonFrame& frame)
{
    Ref<QVPetDelightViewController> protect(this);
    // The handler receives whichever frame was pressed, so it is compared with the close button
    // before the delegate is told.
    if (&frame == closeButtonFrame.get() && m_delegate)
        m_delegate->closeClicked();
}

// ---- detail panel

QV_DEFINE_CLASS(QVPetDetailViewController, QVViewController, builder)
{
    petOutlet(builder, "petHeadButton", &QVPetDetailViewController::petHeadButton);
    petOutlet(builder, "petHeadBackgroundPlacard", &QVPetDetailViewController::petHeadBackgroundPlacard);
    petOutlet(builder, "woodPanelImageView", &QVPetDetailViewController::woodPanelImageView);
    petOutlet(builder, "taskProgressBarView", &QVPetDetailViewController::taskProgressBarView);
    petOutlet(builder, "titleFrame", &QVPetDetailViewController::titleFrame);
    petOutlet(builder, "whiteBackgroundFrame", &QVPetDetailViewController::whiteBackgroundFrame);
    petOutlet(builder, "subtextLabel", &QVPetDetailViewController::subtextLabel);
}

QVPetDetailViewController::QVPetDetailViewController()
    : QVViewController(kNibName)
{
    QVWidgetClasses::registerAll();
    platform::registerClasses<LInvisibleView, QVTaskProgressBarView>();
    setMenuPopTransition(3);
    setMenuPushTransition(4);
    declareLayoutAction("petHeadClicked", &QVPetDetailViewController::petHeadClicked);
}

// The progress bar may be held elsewhere too, so its pointer back to this panel is cleared.
QVPetDetailViewController::~QVPetDetailViewController()
{
    if (taskProgressBarView)
        taskProgressBarView->setDelegate(nullptr);
}

Ref<QVPetDetailViewController> QVPetDetailViewController::initForPet(QVPetModel& pet)
{
    Ref<QVPetDetailViewController> panel = makeRef<QVPetDetailViewController>();
    panel->m_pet = Ref<QVPetModel>(&pet);
    return panel;
}

void QVPetDetailViewController::resetIBOutlets()
{
    QVViewController::resetIBOutlets();
    // Same order as in the delight panel: the bar forgets this panel before the outlet is
    // released.
    if (taskProgressBarView)
        taskProgressBarView->setDelegate(nullptr);
    petHeadButton = nullptr;
    petHeadBackgroundPlacard = woodPanelImageView = nullptr;
    taskProgressBarView = nullptr;
    titleFrame = whiteBackgroundFrame = nullptr;
    subtextLabel = nullptr;
    m_delegate = nullptr;
}

// Adds the dream counts as text to the pronouns and name. The title, the subtext and the progress
// bar all draw their values from here.
Value QVPetDetailViewController::replacements() const
{
    if (!m_pet)
        return Value::dictionary();
    Value values = petReplacements(*m_pet);
    values.set("totalDreams", std::to_string(m_pet->totalDreamCount()));
    values.set("completedDreams", std::to_string(m_pet->dreamsCompletedCount()));
    return values;
}

void QVPetDetailViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    setBottomCenterForIPad();
    view()->setBackgroundColor(clearColor());
    if (petHeadBackgroundPlacard)
        petHeadBackgroundPlacard->setImage(UIImage::assetImageNamed("Profile_Frame"));
    if (woodPanelImageView)
        woodPanelImageView->setImage(UIImage::assetImageNamed("HUD_BusinessSelectPanel"));
    if (petHeadButton && m_pet)
        showMirroredHead(*petHeadButton, *m_pet);
    if (taskProgressBarView) {
        // The bar is set up with its art first and then gets this panel as delegate, which
        // supplies its fill, text and button through configure.
        taskProgressBarView->doOneTimeInit("HUD_Detail_Progress_Bar");
        taskProgressBarView->setDelegate(this);
    }
    if (titleFrame) {
        QVFramePresets::setAsWhiteBackgroundedTitleBubbleFrame(*titleFrame);
        // The title is set once here and is not part of refreshAll, so a name changed later
        // doesn't show until the view loads again.
        titleFrame->setText(
            LStringTable::sharedStrings()->stringForKey_dataSource("pet.detail.view.title", replacements()));
        titleFrame->textHorizontalInset = 12;
        titleFrame->textVerticalInset = 1;
    }
    if (whiteBackgroundFrame) {
        whiteBackgroundFrame->setCornerRadius(6);
        // White at an alpha of 120/255, about 0.47, so the panel behind shows through.
        whiteBackgroundFrame->setFrameBackgroundColor(Color { 1, 1, 1, 120 / 255.0f });
    }
    if (subtextLabel) {
        subtextLabel->setTextColor(blackColor());
        subtextLabel->setBackgroundColor(clearColor());
        subtextLabel->setZFont(QVUIConstants::defaultFontOfSize(12));
        subtextLabel->setNumberOfLines(1);
    }
    refreshAll();
}

// Updates the subtext alone. The key ends in "complete" or "incomplete" depending on whether the
// pet has met the dream reward requirements.
void QVPetDetailViewController::refreshAll()
{
    if (!m_pet || !subtextLabel)
        return;
    const std::string key = std::string("pet.detail.view.subtext.dreams.")
        + (m_pet->hasCompletedDreamRewardRequirements() ? "complete" : "incomplete");
    subtextLabel->setText(LStringTable::sharedStrings()->stringForKey_dataSource(key, replacements()));
}

// Styles the task button and returns the bar's fill and text. The button is styled before the pet
// is checked, so without a pet it still looks right and the config keeps its defaults.
std::optional<QVTaskProgressBarConfig> QVPetDetailViewController::configure(QVButtonFrame& taskButton)
{
    taskButton.setupAsTrainCellButton();
    taskButton.isShadowed = false;
    taskButton.enableButton(true);
    taskButton.setFrameBackgroundColor(Color { 188 / 255.0f, 99 / 255.0f, 1, 1 });
    taskButton.setText(LStringTable::sharedStrings()->stringForKey("pet.detail.button.title"));
    QVTaskProgressBarConfig config;
    if (!m_pet)
        return config;
    const int32_t total = m_pet->totalDreamCount();
    const Value values = replacements();
    // A total below 1 counts as complete, which also avoids dividing by zero in the other branch.
    // Meeting the reward requirements fills the bar whatever the counts are.
    if (total < 1 || m_pet->hasCompletedDreamRewardRequirements()) {
        config.completionPercentage = 1.0f;
        config.progressString
            = LStringTable::sharedStrings()->stringForKey_dataSource("pet.detail.progress.bar.complete", values);
    } else {
        // The cast to float comes before the division, so 3 of 8 dreams gives 0.375 and not 0.
        config.completionPercentage = float(m_pet->dreamsCompletedCount()) / float(total);
        config.progressString
            = LStringTable::sharedStrings()->stringForKey_dataSource("pet.detail.progress.bar.incomplete", values);
    }
    return config;
}

// The task button leads to the same pet bio as a tap on the head. It returns true even when there
// is no delegate to tell.
bool QVPetDetailViewController::taskBoostRequested()
{
    Ref<QVPetDetailViewController> protect(this);
    if (m_delegate)
        m_delegate->switchToPetBioState();
    return true;
}

void QVPetDetailViewController::petHeadClicked()
{
    // Keeps the panel alive through the delegate call, which may lead to its removal.
    Ref<QVPetDetailViewController> protect(this);
    if (m_delegate)
        m_delegate->switchToPetBioState();
}
