/*
 * Gives each log group one compile-time text constant, to be passed as the group argument of a log
 * call. Each constant is spelled exactly like its text, so a mistyped group fails to compile
 * instead of quietly starting a new one. The constants share no state and need no set-up order. An
 * alias at the end makes the namespace reachable as LogGroup from outside platform too, so both
 * layers write the same short form.
 */
#pragma once

// Every group the game and its platform layer log under, spelled once: a statement names
// its group as LogGroup::Textures, and a reader finds here every group a log can show
// (and the names a log level can be set for).
//
//   LLOG_ERROR(LogGroup::Textures, "cannot read %s", path.c_str());
//   platform::log(platform::LogLevel::Error, LogGroup::Images, "a.png refused: not a PNG");

#include <string_view>

namespace platform::LogGroup {

// Being inline, a constant is one object across all the sources that include it, and being
// constexpr it is ready before any dynamic initialisation, so even start-up code may log with it.
// The views point at string literals, which live as long as the program, so a receiver may keep
// one without copying the text. The list is sorted by character code; a new group goes in at its
// place, with its name and text alike.
inline constexpr std::string_view Actions = "Actions";
inline constexpr std::string_view AlertView = "AlertView";
inline constexpr std::string_view Analytics = "Analytics";
inline constexpr std::string_view App = "App";
inline constexpr std::string_view AppStore = "AppStore";
inline constexpr std::string_view Application = "Application";
inline constexpr std::string_view Assert = "Assert";
inline constexpr std::string_view Audio = "Audio";
inline constexpr std::string_view Bench = "Bench";
inline constexpr std::string_view Checkins = "Checkins";
inline constexpr std::string_view Compositor = "Compositor";
inline constexpr std::string_view CrashReporter = "CrashReporter";
// A group, not a level: it is independent of LogLevel::Debug, and a line of this group may have
// any level.
inline constexpr std::string_view Debug = "Debug";
inline constexpr std::string_view Definitions = "Definitions";
inline constexpr std::string_view Device = "Device";
inline constexpr std::string_view Director = "Director";
inline constexpr std::string_view Dreams = "Dreams";
inline constexpr std::string_view Effects = "Effects";
// Capitals sort before small letters, which is why GL stands ahead of Game, and LZip ahead of
// Labels further down.
inline constexpr std::string_view GL = "GL";
inline constexpr std::string_view Game = "Game";
inline constexpr std::string_view Gifting = "Gifting";
inline constexpr std::string_view Grid = "Grid";
// Differs from the next group, Images, by one letter. Both names compile, so the compiler does not
// catch one used for the other.
inline constexpr std::string_view Image = "Image";
inline constexpr std::string_view Images = "Images";
inline constexpr std::string_view Inventory = "Inventory";
inline constexpr std::string_view KeyValueObserving = "KeyValueObserving";
inline constexpr std::string_view Keyboard = "Keyboard";
inline constexpr std::string_view Keychain = "Keychain";
inline constexpr std::string_view LAlertViewController = "LAlertViewController";
inline constexpr std::string_view LGameWorld = "LGameWorld";
inline constexpr std::string_view LHTTPOperation = "LHTTPOperation";
inline constexpr std::string_view LMessageCenter = "LMessageCenter";
inline constexpr std::string_view LNetworkManager = "LNetworkManager";
inline constexpr std::string_view LNetworkSettings = "LNetworkSettings";
inline constexpr std::string_view LObjectPool = "LObjectPool";
inline constexpr std::string_view LXPromo = "LXPromo";
inline constexpr std::string_view LZip = "LZip";
inline constexpr std::string_view Labels = "Labels";
inline constexpr std::string_view Layer = "Layer";
inline constexpr std::string_view Levels = "Levels";
inline constexpr std::string_view Load = "Load";
inline constexpr std::string_view Loading = "Loading";
inline constexpr std::string_view LocalFiles = "LocalFiles";
inline constexpr std::string_view LocalPlay = "LocalPlay";
inline constexpr std::string_view Login = "Login";
inline constexpr std::string_view Loot = "Loot";
inline constexpr std::string_view Messages = "Messages";
inline constexpr std::string_view Movie = "Movie";
inline constexpr std::string_view Network = "Network";
inline constexpr std::string_view Particles = "Particles";
// Pet, PetBook, PetStable and Pets are four separate texts; none includes the others when compared
// for equality.
inline constexpr std::string_view Pet = "Pet";
inline constexpr std::string_view PetBook = "PetBook";
inline constexpr std::string_view PetStable = "PetStable";
inline constexpr std::string_view Pets = "Pets";
inline constexpr std::string_view Places = "Places";
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view QVAppDelegate = "QVAppDelegate";
inline constexpr std::string_view QVAppleNotificationService = "QVAppleNotificationService";
inline constexpr std::string_view QVFriendsList = "QVFriendsList";
inline constexpr std::string_view QVGameSettingsVC = "QVGameSettingsVC";
inline constexpr std::string_view QVMessage = "QVMessage";
inline constexpr std::string_view QVPlayerSocial = "QVPlayerSocial";
inline constexpr std::string_view RenderTexture = "RenderTexture";
inline constexpr std::string_view Resources = "Resources";
inline constexpr std::string_view Rewards = "Rewards";
inline constexpr std::string_view Rig = "Rig";
inline constexpr std::string_view SaveGame = "SaveGame";
inline constexpr std::string_view Screens = "Screens";
inline constexpr std::string_view SelfCheck = "SelfCheck";
// The LogGroup qualifier keeps this text apart from the Settings whose string() the locale code
// calls.
inline constexpr std::string_view Settings = "Settings";
inline constexpr std::string_view Share = "Share";
inline constexpr std::string_view Sprites = "Sprites";
inline constexpr std::string_view Startup = "Startup";
inline constexpr std::string_view Store = "Store";
inline constexpr std::string_view TextField = "TextField";
inline constexpr std::string_view Textures = "Textures";
inline constexpr std::string_view TileMaps = "TileMaps";
inline constexpr std::string_view TouchScript = "TouchScript";
inline constexpr std::string_view Town = "Town";
inline constexpr std::string_view TrainStation = "TrainStation";
inline constexpr std::string_view Trains = "Trains";
inline constexpr std::string_view Tutorial = "Tutorial";
inline constexpr std::string_view UI = "UI";
inline constexpr std::string_view UserDefaults = "UserDefaults";
inline constexpr std::string_view ViewAnimation = "ViewAnimation";
inline constexpr std::string_view ViewController = "ViewController";
inline constexpr std::string_view Widgets = "Widgets";

} // namespace platform::LogGroup

namespace LogGroup = platform::LogGroup;
