#include "StandInTestSupport.h"

#include "platform/services/OutsideKits.h"

using namespace platform;

namespace {

class Platform_OutsideKits : public StandInTest { };

TEST_F(Platform_OutsideKits, URLsAreRecordedAndTheGamesOwnSchemeComesBack)
{
    Ref<URLOpener> opener = URLOpener::shared();
    std::vector<std::string> incoming;
    opener->setIncomingURLHandler([&](const std::string& url) { incoming.push_back(url); });
    // The result tells whether the address is accepted: the game's own scheme is, a text without a
    // scheme or a "tel:" one is not. Refused ones are recorded as "open" too, hence four entries
    // below.
    EXPECT_TRUE(opener->openURL("https://example.org/promo"));
    EXPECT_TRUE(opener->openURL("QuillVale://gift/7"));
    EXPECT_FALSE(opener->openURL("no scheme here"));
    EXPECT_FALSE(opener->openURL("tel:123"));
    EXPECT_TRUE(incoming.empty());
    runFor(0.1);
    EXPECT_EQ(incoming, std::vector<std::string>({ "QuillVale://gift/7" }));
    EXPECT_EQ(calls("url"), std::vector<std::string>({ "open", "open", "open", "open", "incoming" }));
}

TEST_F(Platform_OutsideKits, AMovieEndsAfterItsDurationOrWhenSkipped)
{
    // A movie here is a small JSON file. In the broken one the duration is text, so playing it
    // ends with an error.
    writeDeviceFile("intro.json", R"({"duration": 4, "still": "intro.png"})");
    writeDeviceFile("broken.json", R"({"duration": "long"})");
    std::vector<std::string> ends;
    auto play = [&](const std::string& name) {
        Ref<MoviePlayer> movie = MoviePlayer::playerWithPath(standin::devicePath(name));
        // The handler outlives this lambda's call, so it captures just the list, which belongs to
        // the test. It is set before play so that no end is missed.
        movie->setEndHandler([&ends](MoviePlayer::EndReason reason, const Error* error) {
            ends.push_back(reason == MoviePlayer::EndReason::PlaybackEnded ? "ended"
                    : reason == MoviePlayer::EndReason::UserExited         ? "skipped"
                                                                           : (error ? "error" : "error without error"));
        });
        movie->play();
        return movie;
    };
    Ref<MoviePlayer> intro = play("intro.json");
    EXPECT_EQ(intro->duration(), 4);
    EXPECT_EQ(std::filesystem::path(intro->stillImagePath()).filename(), "intro.png");
    // 3.9 is just short of the duration of 4; the next 0.2 passes it.
    runFor(3.9);
    EXPECT_TRUE(ends.empty());
    runFor(0.2);
    EXPECT_EQ(ends, std::vector<std::string>({ "ended" }));

    Ref<MoviePlayer> skipped = play("intro.json");
    // The first movie has already ended, so the skip adds one entry, for the second.
    post(DeviceEvent::Kind::MovieSkip, "movie-skip");
    runFor(0.1);
    Ref<MoviePlayer> broken = play("broken.json");
    runFor(0.1);
    EXPECT_EQ(ends, std::vector<std::string>({ "ended", "skipped", "error" }));
    EXPECT_FALSE(skipped->isPlaying());
}

TEST_F(Platform_OutsideKits, AdsShowAPlaceholderAndTheOtherKitsRecordTheirCalls)
{
    Ref<AdService> ads = AdService::shared();
    std::vector<std::string> said;
    ads->setDelegate({ [&](const std::string& l) { said.push_back("loaded " + l); },
        [&](const std::string& l) { said.push_back("failed " + l); },
        [&](const std::string& l) { said.push_back("closed " + l); } });
    ads->cacheInterstitial("startup");
    ads->showInterstitial("startup");
    // Asked for while "startup" is showing, this one fails, and its failure is heard even before
    // "loaded startup".
    ads->showInterstitial("again");
    EXPECT_EQ(ads->showingLocation(), "startup");
    runFor(AdService::kShowSeconds + 0.1);
    EXPECT_EQ(said, std::vector<std::string>({ "failed again", "loaded startup", "closed startup" }));
    EXPECT_TRUE(ads->showingLocation().empty());

    bool shared = false, wallClosed = false;
    ShareSheet::shared()->share("My town", "https://example.org", [&](bool completed) { shared = completed; });
    OfferWall::shared()->show([&] { wallClosed = true; });
    // These two calls take no callback, so the record is the place to see them.
    InstallTracking::shared()->trackPurchase("gems_small", 0.99, "USD");
    RatingPrompt::shared()->significantEvent();
    runFor(2);
    EXPECT_TRUE(shared);
    EXPECT_TRUE(wallClosed);
    EXPECT_EQ(calls("install-tracking"), std::vector<std::string>({ "purchase" }));
    EXPECT_EQ(calls("rating"), std::vector<std::string>({ "significant-event" }));
    EXPECT_EQ(calls("share"), std::vector<std::string>({ "share", "completed" }));
}

} // namespace
