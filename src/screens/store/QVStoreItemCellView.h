#pragma once

// One cell of the store's grid, also used by the train screen and the check-in screen:
// the item's icon on a button, its name on a dark rounded backdrop, a price tag (or the
// unlock tag and the lock's requirements), an info line and three badges (promotion,
// sold out, owned or free). Cells are reused: every configuration starts from a clean
// cell. A tap on the icon or the tag tells the delegate the cell's index, unless the
// cell is sold out.
//
//   Ref<QVStoreCellConfig> config = QVStoreCellConfig::create_index(this, index);
//   config->setData_forKey(platform::Value(Ref<platform::Object>(item)), QVStoreCellDataKey::StoreItem);
//   config->setData_forKey(platform::Value(item->createGameItem()), QVStoreCellDataKey::GameItem);
//   cell.configureForStoreItem(*config);

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "screens/store/QVStoreCellConfig.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVBadgeView.h"
#include "view/widgets/QVItemListView.h"
#include "view/widgets/QVPriceFrame.h"

#include <string>

class LStoreItem;
class QVStoreItemCellView;

class QVStoreItemCellViewDelegate {
public:
    virtual ~QVStoreItemCellViewDelegate() = default;
    virtual void buyClicked(int32_t cellIndex) = 0;
};

// A label's backdrop: a shared image and where it stands.
class QVLabelBackdropInfo final : public platform::Object {
public:
    Ref<platform::Image> image;
    platform::Rect viewRect;
};

class QVStoreItemCellView : public platform::View, public QVPriceFrameDelegate {
    QV_DECLARE_CLASS(QVStoreItemCellView)
public:
    static constexpr int32_t kBuySound = 2;
    static constexpr float kBackdropOpacity = 180;

    QVStoreItemCellView();
    explicit QVStoreItemCellView(const platform::Rect& frame);
    ~QVStoreItemCellView() override;

    static const char* nibName() { return "QVStoreItemCellView"; }

    void configureForStoreItem(const QVStoreCellConfig& config);
    void configureForCurrencyPack(const QVStoreCellConfig& config);
    void configureForTrainStoreItem(const QVStoreCellConfig& config);
    void configureForPlace(const QVStoreCellConfig& config);
    void markAsSoldOut(const std::string& text);

    // The label's backdrop, rendered once per size into the shared image cache.
    static Ref<QVLabelBackdropInfo> backdropForLabel_keyPrefix(platform::Label& label, const std::string& keyPrefix);
    void bindNameLabel_cacheKey(const std::string& name, const std::string& cacheKey);

    // The buy action of the button and the tag.
    void buyClicked();
    void priceFrameClicked(QVPriceFrame& frame) override;

    int32_t cellIndex() const { return m_cellIndex; }
    bool wasSetSoldOut() const { return m_wasSetSoldOut; }
    bool isNoCostStoreItem() const { return m_isNoCostStoreItem; }
    bool movedItemButton() const { return m_movedItemButton; }
    const platform::Rect& originalItemButtonRect() const { return m_originalItemButtonRect; }

    // Outlets
    Ref<platform::Button> itemButton;
    Ref<QVFontLabel> nameLabel, subtextLabel, itemLockLabel, itemInfoLabel;
    Ref<QVPriceFrame> priceFrame;
    Ref<QVDetailView> detailView;
    Ref<platform::ImageView> labelBackgroundView, itemInfoIconImageView, backgroundImageView;
    Ref<QVBadgeView> promoBadgeView, soldOutBadgeView, inventoryBadgeView;

private:
    void doOneTimeInit();
    void prepareForConfig(const QVStoreCellConfig& config);
    void internalConfigureForStoreItem_gameItem(LStoreItem& item, platform::Object& gameItem);
    void setButtonImage(Ref<platform::Image> image);

    QVStoreItemCellViewDelegate* m_delegate = nullptr;
    int32_t m_cellIndex = -1;
    platform::Rect m_originalItemButtonRect;
    bool m_wasSetSoldOut = false;
    bool m_didOneTimeInit = false;
    bool m_movedItemButton = false;
    bool m_isNoCostStoreItem = false;
    // Icons that arrive for an earlier configuration of a reused cell are dropped.
    uint64_t m_configuration = 0;
};
