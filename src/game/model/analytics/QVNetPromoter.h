#pragma once

// The one-time survey that asks the player whether they would recommend the game and
// reports the answer as the analytics event "NetPromoter"/"Vote". Once answered it is
// never shown again (user default "netPromoterRan"). The alert itself is shown through
// QVAlertPresenterServices.

#include "game/model/analytics/QVAlertPresenterServices.h"

#include "platform/foundation/Object.h"

#include <type_traits>

class QVNetPromoterDelegate {
public:
    virtual ~QVNetPromoterDelegate() = default;
    virtual void netPromoterClosed() = 0;
};

class QVNetPromoter : public platform::Object {
public:
    static constexpr const char* kRanDefaultsKey = "netPromoterRan";

    // Shows the survey unless it already ran; the alert being shown, or none.
    static Ref<QVNetPromoter> runNetPromoter();

    // The delegate (not kept alive): a platform::Object that is also a QVNetPromoterDelegate.
    template <typename T> void setNetPromoterDelegate(T* delegate)
    {
        static_assert(std::is_base_of_v<platform::Object, T> && std::is_base_of_v<QVNetPromoterDelegate, T>);
        m_delegateOwner = Weak<platform::Object>(delegate);
        m_delegate = delegate;
    }
    QVNetPromoterDelegate* netPromoterDelegate() const;

    // The player's answer: 1 yes, 0 no.
    void alertView_clickedButtonAtIndex(int buttonIndex);

    const QVAlertPresenterServices::Alert& alert() const { return m_alert; }

    explicit QVNetPromoter(QVAlertPresenterServices::Alert alert);

private:
    QVAlertPresenterServices::Alert m_alert;
    Weak<platform::Object> m_delegateOwner;
    QVNetPromoterDelegate* m_delegate = nullptr;
};
