// qv-trainscreen: the train screen and the pet book over the sample town, headless on the
// world director in virtual time at 60 frames a second. A run script drives it: its touch
// lines go to the window, "png NAME" writes the frame as NAME.png, "end" stops, and
// "do STEP" runs one of the steps below (the built-in script runs them all):
//
//   station        the player taps the train station: the train screen shows its tracks
//   add-track      the next track's button buys its lock: the track is added
//   more-tracks    tracks are given to the station until the list has a second page
//   sell-train     the new track's free train is sold (so that one can be bought)
//   add-train      the empty track's button opens the add-train popup
//   buy-train      the popup's express train is bought onto the track
//   start          the first track's button opens the trip picker
//   pick           the picker's pet with a vacation is chosen and its vacation tapped
//   hurry          the running trip's hurry button, free during the train tutorial step
//   collect        the finished trip's button opens the mission-complete popup
//   collect-ok     OK on the popup: the trip's reward is paid, the pet comes home
//   sync           the saved game goes to the game server, which then holds the station
//   close          the header's close button leaves the station
//   book           the pet book opens at the pet with a dream waiting
//   dream          that pet's last dream is tapped: collected, its dreams are all fulfilled
//   dream-ok       OK on the dream-complete screen
//   book-trip      the traveller's vacation is tapped in the pet book: the train screen
//                  opens at the pet's track
//
// It prints what each step did. It plays against a local game server: QUILLVALE_SERVER_URL,
// else a quillvale-server of its own; the player logs in before the town shows.
//
//   $ qv-trainscreen [--output DIR] [--content DIR] [--script FILE]

#include "GameServerProcess.h"
#include "ScreenProbe.h"
#include "TownScriptPlayer.h"
#include "TownWorldSetup.h"

#include "base/core/LGameTimer.h"
#include "base/core/LZip.h"
#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkServer.h"
#include "base/network/LNetworkSettings.h"
#include "base/network/QVNetworkRequests.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVTravelCategoryDef.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVDreamVacationModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVTrainModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/social/places/LLocationManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunScript.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "screens/panels/levels/QVLevelScreens.h"
#include "screens/store/QVStoreItemCellView.h"
#include "screens/store/QVStoreViews.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVScreenTutorialHooks.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVImageGenerator.h"
#include "screens/town/states/QVIsoStateOverlays.h"
#include "screens/travel/dreams/QVDreamCompleteViewController.h"
#include "screens/travel/petbook/QVPetBookCells.h"
#include "screens/travel/petbook/QVPetBookVC.h"
#include "screens/travel/trains/QVTrainViewController.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/world/director/LGDirector.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/rig/LGRigModelGfxDef.h"
#include "view/world/rig/LRigAnimSetDef.h"

#include "game/model/analytics/QVNetPromoter.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include <signal.h>

namespace {

constexpr const char* kProgram = "qv-trainscreen";

constexpr const char* kScript = R"(# the train station and the pet book over the town
0.5 do station
1.4 png station
1.5 do add-track
2.0 png track-added
2.1 do sell-train
2.2 do add-train
3.0 png add-train
3.1 do buy-train
3.8 png train-bought
3.9 do start
4.8 png picker
4.9 do pick
5.6 png countdown
8.6 png countdown-later
8.7 do hurry
9.4 png hurried
9.5 do collect
10.3 png mission-complete
10.4 do collect-ok
11.0 png collected
11.05 do sync
11.1 do close
11.8 do book
12.6 png pet-book
12.7 do dream
12.9 png dream-flair
14.0 png dream-complete
14.1 do dream-ok
15.0 png book-after-dream
15.1 do book-trip
15.9 png pet-book-dreams
17.1 png booked-from-book
17.2 end
)";

// The train tutorial's step that makes a hurry free, as the tutorial would answer.
class TrainTutorialStep final : public QVTravelTutorialHooks {
public:
    bool tutorialHurryForFree(QVMissionTrainState&) override { return true; }
};

using toolsupport::waitForServer;

platform::Expected<platform::Value> serverControl(const std::string& baseURL, const std::string& path);

class Probe final : public toolsupport::TownScriptPlayer {
public:
    Probe(LGDirector& director, platform::Window& window, QVTownViewController& town, std::string outDir,
        std::string serverURL)
        : TownScriptPlayer(kProgram, director, window, town, std::move(outDir))
        , m_serverURL(std::move(serverURL))
    {
    }

private:
    void step(const std::string& name, size_t line) override { playStep(steps(), name, line); }
    using Step = void (Probe::*)();
    static const std::map<std::string, Step>& steps()
    {
        static const std::map<std::string, Step> table { { "station", &Probe::station },
            { "add-track", &Probe::addTrack }, { "more-tracks", &Probe::moreTracks },
            { "sell-train", &Probe::sellTrain }, { "add-train", &Probe::addTrain }, { "buy-train", &Probe::buyTrain },
            { "start", &Probe::start }, { "pick", &Probe::pick }, { "hurry", &Probe::hurry },
            { "collect", &Probe::collect }, { "collect-ok", &Probe::collectOk }, { "sync", &Probe::sync },
            { "close", &Probe::close }, { "book", &Probe::book }, { "dream", &Probe::dream },
            { "dream-ok", &Probe::dreamOk }, { "book-trip", &Probe::bookTrip } };
        return table;
    }

    std::string balances()
    {
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        return platform::stringWithFormat(
            "coins %lld, gems %lld", (long long)player->softCash(), (long long)player->hardCash());
    }
    QVTrainViewController* screen() { return menuScreen<QVTrainViewController>(); }
    QVTrainCell* cell(int32_t index)
    {
        QVTrainViewController* train = screen();
        return train ? dynamic_cast<QVTrainCell*>(train->activeItemForIndex(index)) : nullptr;
    }
    static const char* stateName(int32_t state)
    {
        static const char* names[] = { "add the track", "buy the lock", "locked", "buy a train", "start a trip",
            "trip under way", "trip complete", "blank" };
        return state >= 0 && state <= 7 ? names[state] : "undefined";
    }
    // Where the board behind the page badge is drawn: whole in the strip between the header
    // and the tracks, or partly behind either.
    void describeBaseBoard()
    {
        QVTrainViewController* train = screen();
        if (!train || !train->panelView || !train->panelView->image() || !train->trainsFrame)
            return say("no base board");
        const platform::Size size = train->panelView->image()->size();
        const platform::Rect drawn
            = platform::contentRectForMode(train->panelView->contentMode(), size, train->panelView->frame());
        const float headerBottom = train->storeHeaderView() ? train->storeHeaderView()->frame().maxY() : 0;
        const bool whole = drawn.origin.y >= headerBottom && drawn.maxY() <= train->trainsFrame->frame().origin.y;
        say(platform::stringWithFormat("the base board (%.0f x %.0f) %@", double(size.width), double(size.height),
            whole ? "shows whole above the tracks" : "is partly hidden"));
    }
    void describeRows()
    {
        QVTrainViewController* train = screen();
        if (!train)
            return say("no train screen");
        for (const Ref<platform::View>& view : train->allActiveItems())
            if (auto* row = dynamic_cast<QVTrainCell*>(view.get()))
                say(platform::stringWithFormat("  row %d: %s \"%@\" / \"%@\" [%@]", row->index(),
                    stateName(row->currentState()), row->labelTop()->text(), row->labelBottom()->text(),
                    row->actionButton() ? row->actionButton()->text() : std::string()));
    }
    // The player's tap on a row's button (through the cell, as the finger would).
    void pressRow(int32_t index)
    {
        QVTrainCell* row = cell(index);
        if (!row || !row->actionButton())
            return say(platform::stringWithFormat("no button on row %d", index));
        say(platform::stringWithFormat("press row %d (%s)", index, stateName(row->currentState())));
        row->buttonClicked(*row->actionButton());
    }
    QVPetModel* traveller()
    {
        Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
        return stable ? stable->petForPetDefIdentifier("pet_mo").get() : nullptr;
    }

    void station()
    {
        Ref<QVTrainStationModel> trains = QVTrainStationModel::station();
        trains->checkForTracksToAdd();
        say(platform::stringWithFormat("the station has %zu track(s); %@", trains->tracks().size(), balances()));
        LDefinitionProxy<QVTravelCategoryDef> category = QVTravelCategoryDef::availableMissions();
        m_town.switchToIsoState(QVIsoStateTravel::initForTravelCategory(
            category.hasValidGameDefinition() ? category.get() : Ref<QVTravelCategoryDef>()));
        later(0.6, [this] {
            say(screen() ? "the train screen shows" : "no train screen");
            describeBaseBoard();
            describeRows();
        });
    }
    void addTrack()
    {
        pressRow(1);
        later(0.2, [this] {
            say(platform::stringWithFormat(
                "tracks: %zu; %@", QVTrainStationModel::station()->tracks().size(), balances()));
            describeRows();
        });
    }
    void moreTracks()
    {
        if (!screen())
            return say("no train screen");
        // The list rebuilds itself as each track comes.
        Ref<QVTrainStationModel> trains = QVTrainStationModel::station();
        while (trains->tracks().size() < 5)
            trains->addTrack(0);
        later(0.2, [this] {
            QVTrainViewController* train = screen();
            if (!train)
                return;
            QVMasterTrainButton* button = train->missionsTrainButton.get();
            say(platform::stringWithFormat("tracks: %zu; %d page(s); the down arrow %@",
                QVTrainStationModel::station()->tracks().size(), train->trainListView()->numExpectedPages(),
                button && button->nextButtonFrame() && !button->nextButtonFrame()->isHidden() ? "shows" : "is hidden"));
        });
    }
    void sellTrain()
    {
        Ref<QVTrainStationModel> trains = QVTrainStationModel::station();
        Ref<QVTrackModel> track = trains->track(1);
        if (!track)
            return say("no second track");
        trains->sellTrainOnTrack(*track);
        say("the second track's free train sold (" + balances() + ")");
        if (QVTrainViewController* train = screen())
            train->activeTrainState()->rebuildTable();
    }
    void addTrain()
    {
        pressRow(1);
        later(0.5, [this] {
            auto* popup = dynamic_cast<QVAddTrainViewController*>(topMenu());
            say(popup ? platform::stringWithFormat("the add-train popup shows %zu trains, titled \"%@\"",
                    popup->trainStoreItems().size(), popup->boardView()->titleFrame()->text())
                      : std::string("no add-train popup"));
            if (popup) {
                // Each train stands on its card.
                size_t cells = 0, carded = 0;
                std::function<void(platform::View&)> visit = [&](platform::View& view) {
                    if (auto* cell = dynamic_cast<QVStoreItemCellView*>(&view); cell && !cell->isHidden()) {
                        ++cells;
                        if (cell->backgroundImageView && cell->backgroundImageView->image())
                            ++carded;
                    }
                    for (const Ref<platform::View>& child : view.subviews())
                        visit(*child);
                };
                visit(*popup->view());
                say(platform::stringWithFormat("%zu of %zu train cells on their cards", carded, cells));
            }
        });
    }
    void buyTrain()
    {
        auto* popup = dynamic_cast<QVAddTrainViewController*>(topMenu());
        if (!popup)
            return say("no add-train popup");
        say("buy the express train (" + balances() + ")");
        popup->buyClicked(1);
        later(0.5, [this] {
            Ref<QVTrainModel> train = QVTrainStationModel::station()->track(1)->train();
            say(platform::stringWithFormat(
                "track 2 runs %@; %@", train ? train->trainDefId() : std::string("nothing"), balances()));
            describeRows();
        });
    }
    void start()
    {
        pressRow(0);
        later(0.5, [this] {
            auto* picker = dynamic_cast<QVPetBookMissionVC*>(topMenu());
            say(picker ? platform::stringWithFormat("the trip picker lists %zu pet(s)", picker->allPets().size())
                       : std::string("no trip picker"));
        });
    }
    void pick()
    {
        auto* picker = dynamic_cast<QVPetBookMissionVC*>(topMenu());
        if (!picker)
            return say("no trip picker");
        Ref<QVPetBookMissionVC> keep(picker);
        const std::vector<Ref<QVPetModel>>& pets = picker->allPets();
        auto found = std::find_if(
            pets.begin(), pets.end(), [this](const Ref<QVPetModel>& p) { return p.get() == traveller(); });
        if (found == pets.end())
            return say("the traveller is not listed");
        platform::TableView& left = *picker->book().petsTableView;
        picker->tableView_didSelectRowAtIndexPath(left, platform::IndexPath { 0, int32_t(found - pets.begin()) });
        for (const Ref<platform::TableViewCell>& cell : picker->book().selectedPetDreamsTableView->visibleCells())
            if (auto* row = dynamic_cast<QVPetBookGoalCell*>(cell.get()))
                say("  trip row: " + hintClearOfTitles(*row));
        say("picked " + (*found)->name() + "; tap its first vacation (" + balances() + ")");
        picker->tableView_didSelectRowAtIndexPath(
            *picker->book().selectedPetDreamsTableView, platform::IndexPath { 0, 0 });
        later(0.3, [this] {
            QVPetModel* pet = traveller();
            say(pet && pet->courierMission() ? platform::stringWithFormat("%@ left for %@ on train %lld; %@",
                    pet->name(), pet->courierMission()->missionDef()->destinationName(),
                    (long long)pet->courierMission()->trainId(), balances())
                                             : std::string("no trip started"));
            describeRows();
        });
        later(3.2, [this] {
            say("three seconds later:");
            describeRows();
        });
    }
    void hurry()
    {
        platform::Services::set<QVTravelTutorialHooks>(makeRef<TrainTutorialStep>());
        say("the train tutorial's hurry step");
        if (QVTrainViewController* train = screen())
            train->activeTrainState()->rebuildTable();
        later(0.1, [this] {
            describeRows();
            pressRow(0);
            platform::Services::remove<QVTravelTutorialHooks>();
            say("after the hurry: " + balances());
            describeRows();
        });
    }
    void collect()
    {
        pressRow(0);
        later(0.5, [this] {
            auto* popup = dynamic_cast<QVMissionCompleteViewController*>(topMenu());
            say(popup ? platform::stringWithFormat("the mission-complete popup: \"%@\", %d reward line(s)",
                    popup->destinationLabel->text(), popup->rewardsView()->numActiveElements())
                      : std::string("no mission-complete popup"));
        });
    }
    void collectOk()
    {
        auto* popup = dynamic_cast<QVMissionCompleteViewController*>(topMenu());
        if (!popup)
            return say("no mission-complete popup");
        say("OK on the popup (" + balances() + ")");
        popup->buttonClicked(*popup->okButtonFrame);
        later(0.3, [this] {
            QVPetModel* pet = traveller();
            say(platform::stringWithFormat(
                "back home: %@; %@", pet && !pet->courierMission() ? "yes" : "no", balances()));
            describeRows();
        });
    }
    // The saved game goes to the game server ("data/set"); the server's own record then
    // holds it with the bought train.
    void sync()
    {
        Ref<QVSaveGame> save = QVSaveGame::localSaveGame();
        if (!save)
            return say("no saved game");
        bool done = false;
        save->synchronizeToServer_didFinishHandler(true, [&done] { done = true; });
        if (!waitForServer([&done] { return done; }))
            return say("no answer from the game server");
        platform::Expected<platform::Value> held = serverControl(m_serverURL, "datasets");
        if (!held)
            return say("the game server's record: " + held.error().localizedDescription());
        for (const platform::Value& entry : held->get("datasets").arrayItems())
            if (entry.get("key").stringValue() == save->modelKey() && !entry.get("deleted").boolValue()) {
                std::string value = entry.get("value").isString() ? entry.get("value").stringValue() : std::string();
                return say(platform::stringWithFormat("the game server holds %@ at revision %lld%@", save->modelKey(),
                    (long long)entry.get("revision").longLongValue(),
                    value.find("train_express") != std::string::npos ? ", with the express train" : ""));
            }
        say("the game server holds no " + save->modelKey());
    }
    void close()
    {
        QVTrainViewController* train = screen();
        if (!train)
            return say("no train screen");
        train->storeHeaderView()->closeClicked();
    }
    void book()
    {
        Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
        Ref<QVPetModel> pip = stable->petForPetDefIdentifier("pet_pip");
        if (!pip)
            return say("no pip");
        std::vector<Ref<QVDreamModel>> dreams = pip->getAllDreams();
        for (size_t i = 0; i < dreams.size(); ++i)
            dreams[i]->setDreamState(
                i + 1 < dreams.size() ? QVDreamModel::kComplete : QVDreamModel::kAwaitingCollection);
        say(platform::stringWithFormat("%@ has %zu dreams, the last awaiting collection", pip->name(), dreams.size()));
        m_town.switchToIsoState(makeRef<QVIsoStatePetBook>(pip.get()));
        later(0.6, [this] {
            auto* book = dynamic_cast<QVPetBookVC*>(topMenu());
            say(book ? platform::stringWithFormat("the pet book shows %zu pets, open at %@", book->allPets().size(),
                    book->selectedPet() ? book->selectedPet()->name() : std::string("none"))
                     : std::string("no pet book"));
            if (!book)
                return;
            for (const Ref<platform::TableViewCell>& cell : book->book().selectedPetDreamsTableView->visibleCells())
                if (auto* bio = dynamic_cast<QVPetBlurbCell*>(cell.get()))
                    say("the pet book's bio card shows the pet as "
                        + townworld::describePicture(bio->petIcon()->image()));
        });
    }
    void dream()
    {
        auto* book = dynamic_cast<QVPetBookVC*>(topMenu());
        if (!book || !book->selectedPet())
            return say("no pet book");
        Ref<QVPetBookVC> keep(book);
        int32_t rows = book->book().selectedPetDreamsTableView->numberOfRowsInSection(QVPetBookVC::DreamSection);
        platform::IndexPath last { QVPetBookVC::DreamSection, rows - 1 };
        book->book().selectedPetDreamsTableView->scrollToRowAtIndexPath_atScrollPosition_animated(
            last, platform::TableViewScrollPosition::Middle, false);
        say("tap the dream awaiting collection (" + balances() + ")");
        book->tableView_didSelectRowAtIndexPath(*book->book().selectedPetDreamsTableView, last);
        say(platform::stringWithFormat("%zu reward text(s) fly up; %@", book->lastFlair().size(), balances()));
        later(1.0, [this] {
            say(dynamic_cast<QVDreamCompleteViewController*>(topMenu()) ? "the dream-complete screen shows"
                                                                        : "no dream-complete screen");
        });
    }
    // Whether the row's tap hint leaves every shown title readable.
    static std::string hintClearOfTitles(QVPetBookGoalCell& row)
    {
        QVBadgeView* hint = row.badgeView();
        if (!hint || hint->isHidden())
            return "no tap hint";
        std::vector<platform::View*> titles { row.title(), row.incrementalTitle() };
        if (auto* trip = dynamic_cast<QVPetBookVacationCell*>(&row))
            titles.insert(titles.end(), { trip->titleFrame(), trip->transitTitleFrame() });
        const platform::Rect at = hint->frame();
        for (platform::View* title : titles)
            if (title && !title->isHidden() && at.intersects(title->frame()))
                return platform::stringWithFormat(
                    "the tap hint (%.0f x %.0f) covers a title", double(at.size.width), double(at.size.height));
        return platform::stringWithFormat(
            "the tap hint (%.0f x %.0f) clears the title", double(at.size.width), double(at.size.height));
    }
    void dreamOk()
    {
        auto* celebration = dynamic_cast<QVDreamCompleteViewController*>(topMenu());
        if (!celebration)
            return say("no dream-complete screen");
        say("OK on the dream-complete screen");
        celebration->okClicked();
        later(0.6, [this] {
            LViewController* top = topMenu();
            say(dynamic_cast<QVPetBookVC*>(top) ? "the pet book stays open (the partner waits)"
                                                : std::string("on top: ") + (top ? top->controllerName() : "the town"));
        });
    }
    void bookTrip()
    {
        // The traveller goes again, then its vacation is tapped in the book: the train
        // screen opens at its track.
        Ref<QVPetModel> mo(traveller());
        Ref<QVTrainStationModel> trains = QVTrainStationModel::station();
        Ref<QVTrackModel> track = trains->track(1);
        if (!mo || !track || !track->train())
            return say("no traveller or second train");
        std::vector<Ref<QVDreamModel>> vacations = mo->getVacationDreams();
        auto vacation = vacations.empty() ? nullptr : dynamicRefCast<QVDreamVacationModel>(vacations.front());
        if (!vacation)
            return say("the traveller has no vacation");
        // The beach is wished for again (its first trip fulfilled the dream).
        vacation->setDreamState(QVDreamModel::kActive);
        mo->scheduleCourierMission_forTrain_scheduler(vacation->missionDef(), track->train()->objectId(), false);
        say("the traveller leaves again on track 2");
        m_town.switchToIsoState(makeRef<QVIsoStatePetBook>(mo.get()));
        // Its dream rows with their buttons, then a tap on the vacation.
        later(0.5, [this] {
            auto* book = dynamic_cast<QVPetBookVC*>(topMenu());
            if (!book)
                return say("no pet book");
            platform::TableView& dreamsTable = *book->book().selectedPetDreamsTableView;
            dreamsTable.scrollToRowAtIndexPath_atScrollPosition_animated(
                platform::IndexPath { QVPetBookVC::DreamSection, 0 }, platform::TableViewScrollPosition::Top, false);
            for (const Ref<platform::TableViewCell>& cell : dreamsTable.visibleCells())
                if (auto* row = dynamic_cast<QVPetBookGoalCell*>(cell.get()))
                    say(platform::stringWithFormat("  dream row: \"%@\" [%@]; %@", row->activeTitle()->text(),
                        row->callToActionFrame() ? row->callToActionFrame()->text() : std::string(),
                        hintClearOfTitles(*row)));
        });
        later(1.0, [this] {
            auto* book = dynamic_cast<QVPetBookVC*>(topMenu());
            if (!book)
                return say("no pet book");
            Ref<QVPetBookVC> keep(book);
            std::vector<Ref<QVDreamModel>> dreams = book->selectedPet()->getAllDreams();
            for (size_t i = 0; i < dreams.size(); ++i)
                if (dreams[i]->dreamType() == QVPetModel::kVacationDreamType) {
                    say("tap the vacation in the pet book");
                    book->tableView_didSelectRowAtIndexPath(*book->book().selectedPetDreamsTableView,
                        platform::IndexPath { QVPetBookVC::DreamSection, int32_t(i) });
                    break;
                }
        });
        later(1.7, [this] {
            QVTrainViewController* train = screen();
            say(train ? platform::stringWithFormat(
                    "the train screen opened at page %d", train->trainListView()->centeredPageIndex() + 1)
                      : std::string("no train screen"));
            describeRows();
        });
    }

    std::string m_serverURL;
};

// ---- Server and login

// A test-control record of the server (its "/__control/" paths), as JSON.
platform::Expected<platform::Value> serverControl(const std::string& baseURL, const std::string& path)
{
    std::string hostPort = baseURL.substr(baseURL.find("//") + 2);
    hostPort = hostPort.substr(0, hostPort.find('/'));
    httplib::Client client("http://" + hostPort);
    httplib::Result result = client.Get("/__control/" + path);
    if (!result || result->status != 200)
        return platform::Error("TrainScreenProbe", 1,
            platform::Value::dictionary({ { "NSLocalizedDescription", "no test control at " + hostPort } }));
    return platform::parseJSON(result->body);
}

// pet_mo moved into the cottage at (17, 3), so that it can travel; the player has the
// money for a lock and a train.
void prepareTraveller()
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    Ref<QVPetModel> mo = stable->petForPetDefIdentifier("pet_mo");
    if (!mo)
        mo = stable->addNewPet(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "pet_mo"));
    Ref<QVTownModel> town = QVTownModel::localTown();
    for (const Ref<QVBuildingModel>& building : town->buildings()) {
        auto house = dynamicRefCast<QVHousingModel>(building);
        if (house && building->gridLocation().x == 17 && building->gridLocation().y == 3 && !mo->wasAssignedToHome()) {
            house->setOwner(mo->petId());
            mo->assignToHouse(building->buildingId());
        }
    }
    if (mo->wasAssignedToHome() && !mo->finishedMovingIn())
        mo->informMoveInComplete();
    // The device knows where it is (a trip's distance, and with it its time and price,
    // depends on it), so the trip picker shows its vacations rather than the wait.
    LLocationManager::theLocationManager()->setManualLatLong(QVLocationCoordinate2D { 51.5, -0.12 });
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    player->setHardCash(60);
    player->setSoftCash(1000);
}

int runHeadless(const toolsupport::ProbeOptions& options)
{
    // The pets' rig, looks and the walkers' animations, as the game's loader reads them:
    // the pictures of pets (the pet book's, the dream-complete screen's) are drawn with them.
    const toolsupport::ScreenProbeStart start { .script = kScript,
        .scriptName = "trainscreen.run",
        .server = toolsupport::ScreenProbeStart::Server::Plain,
        .walkerArt = true };
    return toolsupport::runScreenProbe(kProgram, options, start, [&](const toolsupport::ScreenProbeStage& stage) {
        // The trains' rig and its looks, as the game's loader reads them.
        if (std::string error; !townworld::loadRigArt(options.content, "trains", error))
            std::fprintf(stderr, "%s: the trains' rig: %s\n", kProgram, error.c_str());
        // The definitions' pictures (pet heads, train icons) as the game draws them.
        QVTownImageGeneratorServices::registerServices();
        // The sample town is the logged-in player's saved game.
        if (Ref<QVSaveGame> save = townworld::sampleTown())
            save->updatePlayerId(QVUserConnection::instance()->userId());
        prepareTraveller();
        QVLevelScreens::registerScreens();
        QVDreamScreens::registerScreens();
        QVTrainScreens::registerScreens();
        // The game's clock, as the game runs it: the trip's countdown reads it.
        return townworld::playOverTown(
            kProgram, { .gameTimer = true }, [&](platform::Window& window, QVTownViewController& town) {
                return Probe(stage.director, window, town, options.output, stage.serverURL).run(stage.script);
            });
    });
}

} // namespace

int main(int argc, char** argv)
{
    toolsupport::ProbeCommandLine commandLine(kProgram, "The train screen and the pet book over the town");
    commandLine.addScript();
    return commandLine.run(argc, argv, runHeadless);
}
