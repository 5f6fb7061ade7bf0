#pragma once

// The 39 persisted model classes of the saved game, registered with the loader in the
// game's fixed order, and the saved game's answers to the unique-definition query.
// Must run before any saved game is read; calling it again is harmless.

class QVSaveGameClasses {
public:
    QVSaveGameClasses() = delete;
    static void registerAll();
};
