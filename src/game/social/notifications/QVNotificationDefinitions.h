#pragma once

// The notification definition classes ("NotificationDefaultDef", "NotificationDef") entered
// in the definitions registry. Called at start-up with the store's definitions, before the
// definitions file loads.

class QVNotificationDefinitions {
public:
    QVNotificationDefinitions() = delete;
    static void definitionSetup();
};
