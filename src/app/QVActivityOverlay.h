#pragma once

// A full-screen activity indicator: a dimmed layer with a spinner and a message, shown
// over a view until dismissed. While shown it may be hidden and shown again (another
// indicator takes the front for a while) without being dismissed.

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <string>

class QVActivityOverlay final : public platform::View {
public:
    explicit QVActivityOverlay(const platform::Rect& frame);

    // Over `host`, with the message; no longer dismissed.
    void showInView_withMessage(platform::View& host, const std::string& message);
    void setMessage(const std::string& message);
    std::string message() const { return m_label->text(); }
    void dismiss();
    bool isDismissed() const { return m_dismissed; }

private:
    Ref<platform::ActivityIndicatorView> m_spinner;
    Ref<platform::Label> m_label;
    bool m_dismissed = true;
};
