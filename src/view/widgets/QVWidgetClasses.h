#pragma once

// Registers the game widgets' view classes with the class runtime, so layout files can
// name them. Idempotent.

namespace QVWidgetClasses {
void registerAll();
}
