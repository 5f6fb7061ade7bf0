#pragma once

// A price tag: a transparent button frame showing a price text on the tag image of the
// price's currency and state (purchasable, greyed, locked), telling its delegate of taps.

#include "game/store/catalogue/LStoreAmount.h"
#include "platform/ui/View.h"
#include "view/widgets/QVButtonFrame.h"

#include <cstdint>
#include <optional>
#include <string>

class LStoreLock;
class LStoreObject;
class QVPriceFrame;

// 0 soft, 1 hard, 2 real money, 3 and 4 greyed soft and hard, 5 and 6 soft and hard
// locks, 7 real-money lock.
using QVPriceTagType = int32_t;

class QVPriceFrameDelegate {
public:
    virtual ~QVPriceFrameDelegate() = default;
    virtual void priceFrameClicked(QVPriceFrame& frame) = 0;
};

class QVPriceFrame : public platform::View, public QVButtonFrameDelegate {
    QV_DECLARE_CLASS(QVPriceFrame)
public:
    QVPriceFrame();
    explicit QVPriceFrame(const platform::Rect& frame);
    ~QVPriceFrame() override;

    // The tag image of the kind; none (an assertion) outside 0..7.
    static Ref<platform::Image> priceTag(QVPriceTagType kind);
    static const char* priceTagAssetName(QVPriceTagType kind);

    void commonSetup();
    void priceFrameCommon();
    void priceFrameForAmount_purchasable(const LStoreAmount& amount, bool purchasable);
    // The message in place of the amount's number when given.
    void priceFrameForAmount_purchasable_overrideMsg(
        const LStoreAmount& amount, bool purchasable, const std::optional<std::string>& message);
    void setColorForAmount_purchasable(const LStoreAmount& amount, bool purchasable);
    void priceFrameForDirectPurchase(const std::string& priceText);
    void priceFrameForCompletionStr(const std::string& text);
    // The lock tag of a store object's price or a lock's unlock price; the text stays
    // as it was. Bought with real money: the real-money lock.
    void updatePriceFrameForLock(LStoreObject& object);
    void updatePriceFrameForLock(const LStoreLock& lock);

    void buttonClicked(QVButtonFrame& frame) override;
    QVPriceFrameDelegate* delegate() const;
    void setDelegate(QVPriceFrameDelegate* delegate);

    QVButtonFrame* frameView() const { return m_frame.get(); }
    // The kind last shown (-1 before any).
    QVPriceTagType tagType() const { return m_tagType; }

private:
    void showTag(QVPriceTagType kind);

    Ref<QVButtonFrame> m_frame;
    Weak<platform::Object> m_delegateObject;
    QVPriceFrameDelegate* m_delegate = nullptr;
    QVPriceTagType m_tagType = -1;
};
