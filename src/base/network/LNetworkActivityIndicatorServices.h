#pragma once

// Where the network activity indicator is shown: the interface layer registers it with
// platform::Services. Until then the indicator's state is only counted.

#include "platform/foundation/Object.h"

class LNetworkActivityIndicatorServices : public platform::Object {
public:
    // Called under the activity count's lock, on the thread that changed the count.
    virtual void setNetworkActivityIndicatorVisible(bool visible) { (void)visible; }
};
