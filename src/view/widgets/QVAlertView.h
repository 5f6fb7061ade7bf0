#pragma once

// The game's popups: the configurable alert (a header board with a picture, a body text,
// an OK and a close button, optionally over a picture board) shown as a menu; a screen
// that asks its delegate to close it; the skewed board behind tutorial dialogs; and a
// timed offer frame with a collect button.

#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LViewController.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVViewController.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVPetModel;

class QVAlertViewConfig final : public platform::Object {
public:
    using Block = std::function<void()>;

    // The defaults: the string table's OK text, the bunny picture, the "QVAlertView" layout.
    static Ref<QVAlertViewConfig> create();
    // Texts of prefix + ".alert.title", ".alert.message" and ".alert.button" filled from
    // the replacements, over the quest board.
    static Ref<QVAlertViewConfig> createForKeyPrefix_replacements(
        const std::string& prefix, const platform::Value& replacements);

    std::optional<std::string> headerText;
    std::optional<std::string> bodyText;
    std::string okButtonText;
    Ref<platform::Image> image;
    Ref<platform::Image> backgroundImage;
    std::optional<platform::Color> backgroundColor;
    std::string nibName = "QVAlertView";
    bool hideOKButton = false;
    bool hideCloseButton = false;
    bool noTransitionAnims = true;
    platform::Point extraImageInset;
    Block okClickedBlock;
    Block closeClickedBlock;
};

class QVAlertViewVC : public LViewController {
    QV_DECLARE_CLASS(QVAlertViewVC)
public:
    QVAlertViewVC();
    explicit QVAlertViewVC(Ref<QVAlertViewConfig> config);
    ~QVAlertViewVC() override;
    static Ref<QVAlertViewVC> create(Ref<QVAlertViewConfig> config);

    // Ready-made popups.
    // With the identifier of the currency that is short, the texts name that currency
    // (the keys with ".hard_currency" after them, when the strings have them).
    static Ref<QVAlertViewVC> configureForOutOfMoney(const std::string& shortCurrency = {});
    static Ref<QVAlertViewVC> configureForNoAvailableTrainTracks(const std::string& keyPrefix);
    static Ref<QVAlertViewVC> configureForPet_keyPrefix(QVPetModel& pet, const std::string& keyPrefix);

    const Ref<QVAlertViewConfig>& config() const { return m_config; }
    void setOkClickedBlock(QVAlertViewConfig::Block block) { m_config->okClickedBlock = std::move(block); }
    void setCloseClickedBlock(QVAlertViewConfig::Block block) { m_config->closeClickedBlock = std::move(block); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Pop this alert first, then run the block (which may push another alert at once).
    void okClicked();
    void closeClicked();

    void resetIBOutlets() override;
    void deallocIBOutlets() override;

    // Outlets
    Ref<LFrame> backgroundFrame() const { return m_backgroundFrame; }
    void setBackgroundFrame(Ref<LFrame> v) { m_backgroundFrame = std::move(v); }
    Ref<LButton> closeButton() const { return m_closeButton; }
    void setCloseButton(Ref<LButton> v) { m_closeButton = std::move(v); }
    Ref<LButton> okButton() const { return m_okButton; }
    void setOkButton(Ref<LButton> v) { m_okButton = std::move(v); }
    Ref<QVFontLabel> bodyLabel() const { return m_bodyLabel; }
    void setBodyLabel(Ref<QVFontLabel> v) { m_bodyLabel = std::move(v); }
    // The picture board under the header, when the configuration has one.
    platform::ImageView* backgroundImageView() const { return m_backgroundImageView.get(); }

private:
    void popFromMenuStack();

    Ref<QVAlertViewConfig> m_config;
    Ref<LFrame> m_backgroundFrame;
    Ref<LButton> m_closeButton;
    Ref<LButton> m_okButton;
    Ref<QVFontLabel> m_bodyLabel;
    Ref<platform::ImageView> m_backgroundImageView;
};

class QVSimpleDisplayViewController;

class QVSimpleDisplayVCDelegate {
public:
    virtual ~QVSimpleDisplayVCDelegate() = default;
    virtual void requestCloseVC(QVSimpleDisplayViewController& controller) = 0;
};

class QVSimpleDisplayViewController : public QVViewController {
    QV_DECLARE_CLASS(QVSimpleDisplayViewController)
public:
    using QVViewController::QVViewController;
    void closeClicked();
    QVSimpleDisplayVCDelegate* simpleDisplayVCDelegate() const;
    // The delegate must be a platform object; it is not kept alive.
    void setSimpleDisplayVCDelegate(QVSimpleDisplayVCDelegate* delegate);

private:
    Weak<platform::Object> m_delegateObject;
    QVSimpleDisplayVCDelegate* m_delegate = nullptr;
};

class QVSkewedDialogView : public LFrame {
    QV_DECLARE_CLASS(QVSkewedDialogView)
public:
    QVSkewedDialogView();
    explicit QVSkewedDialogView(const platform::Rect& frame);
    ~QVSkewedDialogView() override;

    // 3 fills the board; others leave a title band at the top.
    void setType(int32_t type);
    int32_t type() const { return m_type; }
    // Fractions of the board's effective bounds (widened for its shadow).
    void setInnerFrame(const platform::Rect& fractions);
    const platform::Rect& innerFrame() const { return m_innerFrame; }
    LFrame* innerView() const { return m_innerView.get(); }
    void layoutSubviews() override;

private:
    void commonSetup();
    void placeInnerView();

    Ref<LFrame> m_innerView;
    platform::Rect m_innerFrame;
    int32_t m_type = 0;
};

class QVActionFrame;

class QVActionFrameDataSource : public platform::Object {
public:
    virtual void setupQVActionFrame(QVActionFrame&) { }
    virtual double visibleTimeForQVActionFrame(QVActionFrame&) { return 0; }
};

class QVActionFrameDelegate : public platform::Object {
public:
    virtual void actionFrameActionClicked(QVActionFrame&) { }
    virtual void actionFrameDidDisappear(QVActionFrame&) { }
};

class QVActionFrame : public LFrame {
    QV_DECLARE_CLASS(QVActionFrame)
public:
    using LFrame::LFrame;
    ~QVActionFrame() override;

    void addDelegate(QVActionFrameDelegate& delegate);
    void removeDelegate(QVActionFrameDelegate& delegate);
    Ref<QVActionFrameDataSource> dataSource;

    // Once: the visible time from the data source, then the look.
    void start();
    void setupFrames();
    void actionClicked();
    void handleSelfClose();
    void fadeOut();
    bool actionTaken() const { return m_actionTaken; }
    bool isShowing() const { return m_lifeTimer != nullptr; }

    Ref<LButton> collectButton() const { return m_collectButton; }
    void setCollectButton(Ref<LButton> v) { m_collectButton = std::move(v); }
    Ref<QVFontLabel> descriptionLabel() const { return m_descriptionLabel; }
    void setDescriptionLabel(Ref<QVFontLabel> v) { m_descriptionLabel = std::move(v); }

private:
    void tellDelegates(void (QVActionFrameDelegate::*message)(QVActionFrame&));

    std::vector<Ref<QVActionFrameDelegate>> m_delegates;
    Ref<LButton> m_collectButton;
    Ref<QVFontLabel> m_descriptionLabel;
    Ref<platform::Timer> m_lifeTimer;
    bool m_actionTaken = false;
    bool m_started = false;
};
