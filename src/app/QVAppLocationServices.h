#pragma once

// Location for the game: the location manager answers the lower libraries' questions
// (where the device is, whether the place was picked by hand); the place search helper
// keeps the city picked by hand in the user defaults and hides the application's
// activity indicator when the fix fails; the city picker is pushed over the asking screen.
// The start-up load step starts active tracking and the background place search; the
// application delegate stops tracking in the background and starts it again on return.

class QVAppDelegate;

class QVAppLocationServices {
public:
    QVAppLocationServices() = delete;
    static void registerServices(QVAppDelegate& delegate);

    // The load step: active tracking, then a nearby search as soon as there is a fix.
    static void initLocationManagers();
    static void applicationDidEnterBackground();
    // A fix older than three minutes is dropped; tracking starts again when the player
    // allowed location services.
    static void applicationWillEnterForeground();
};
