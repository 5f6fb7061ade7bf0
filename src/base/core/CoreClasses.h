#pragma once

// Start-up registration of the core services' classes that content names, and
// of their archive loaders. Call once before any content is loaded; calling
// again is harmless.
void registerCoreClasses();
