#pragma once

// Registers the detail panels and popups over the town with the town's hosted screens:
// the house, business and expansion panels, the owner picker, the pet delight and pet
// detail panels, the sale confirmation and the two expansion popups.

namespace QVDetailScreens {

void registerScreens();

} // namespace QVDetailScreens
