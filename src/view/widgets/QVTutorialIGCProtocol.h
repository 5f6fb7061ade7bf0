#pragma once

// The target of a tutorial step: the object that gives the step's dialog its text and is
// told when the step ends. A screen or state that the tutorial hooks show a step "with
// the screen as target" derives from this interface as well as from its own base, and
// passes itself to the overlay; the overlay keeps it without owning it (and forgets it
// when the object goes away first). Every operation is optional: the defaults answer
// nothing, so a target overrides only what it has.
//
//   class QVStoreViewController : public QVViewController, public QVTutorialIGCProtocol {
//       void igcComplete() override { hooks->igcComplete(*this); }
//   };

#include "platform/foundation/Object.h"

#include <optional>
#include <string>

class QVTutorialIGCProtocol {
public:
    virtual ~QVTutorialIGCProtocol() = default;

    // The dialog text for a step's text key; none: the string table's text is used.
    virtual std::optional<std::string> replacementStringForString(const std::string& /*key*/) { return std::nullopt; }
    // The same with the context the step was shown with; none: the form above is asked.
    virtual std::optional<std::string> replacementStringForString_context(
        const std::string& /*key*/, platform::Object& /*context*/)
    {
        return std::nullopt;
    }

    // The step shown with this target ended. With a context the first form is asked and
    // answers true when it took the call; otherwise the second is called.
    virtual bool igcCompleteWithContext(platform::Object& /*context*/) { return false; }
    virtual void igcComplete() { }
};
