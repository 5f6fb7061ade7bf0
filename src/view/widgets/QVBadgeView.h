#pragma once

// A store badge: the badge definition's image with a text drawn over it at the
// definition's offset, size, colour and rotation. The special configurations (an
// arriving pet, an owned or free store item) pick the definition by its special use.

#include "game/store/definitions/QVStoreBadgeDef.h"
#include "platform/ui/ImageView.h"
#include "view/uilib/QVFontLabel.h"

#include <optional>
#include <string>

class QVBadgeView : public platform::ImageView {
    QV_DECLARE_CLASS(QVBadgeView)
public:
    QVBadgeView();
    explicit QVBadgeView(const platform::Rect& frame);
    ~QVBadgeView() override;

    // None shows the image without a text. A definition of none clears the image.
    void configureForBadgeDef_text(Ref<QVStoreBadgeDef> badgeDef, const std::optional<std::string>& text);
    // Before the first configuration there is no label and the text is dropped.
    void setBadgeText(const std::string& text);

    // The arriving-pet badge with the text.
    void configureForArriving(const std::string& text);
    // The owned count of the store object, "free" for a free one, else hidden.
    void tryConfigureForNoCostStoreItem(const std::string& storeObjectIdentifier);

    const Ref<QVStoreBadgeDef>& badgeDef() const { return m_badgeDef; }
    const Ref<QVFontLabel>& label() const { return m_label; }

    static constexpr float kLabelWidth = 65;
    static constexpr float kLabelHeight = 12;

private:
    Ref<QVStoreBadgeDef> m_badgeDef;
    Ref<QVFontLabel> m_label;
};
