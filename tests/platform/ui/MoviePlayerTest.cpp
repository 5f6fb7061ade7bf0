// The movie player with real movie files: pictures at their times on the shared clock, one
// end notification at the movie's end, damaged files ending at once, and the picture the
// window shows at a moment of the movie.

#include "ControlsTestSupport.h"
#include "platform/audio/AudioDevice.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/gl/GL.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MovieDecoder.h"
#include "platform/ui/MoviePlayerController.h"
#include "platform/ui/MovieWriter.h"
#include "support/HeadlessGL.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The test movie: 2 s at 10 pictures a second, 64 x 48, picture i a solid colour whose
// green is 12 * i, with a tone.
constexpr int kMovieRate = 10;
// At 10 pictures a second this gives the 2 s that the tests expect as the duration, and makes 19
// the index of the last picture.
constexpr int kMoviePictures = 20;
// The step must stay above twice the tolerance in pictureIndexOf(), 4 either way, so that no green
// fits two pictures. The last picture's green, 12 * 19 = 228, still fits in a byte.
constexpr int kGreenStep = 12;

Ref<Image> solidPicture(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = 255;
    }
    return makeRef<Image>(width, height, std::move(pixels));
}

// Pictures and tone are made equally long, so neither outlasts the other: 20 pictures at 10 a
// second and 2 * 22050 = 44100 samples at 22050 a second are both 2 s.
MovieToWrite testMovie()
{
    MovieToWrite movie;
    movie.width = 64;
    movie.height = 48;
    movie.framesPerSecond = kMovieRate;
    movie.pictureCount = kMoviePictures;
    // Only the green varies. The constant red and blue let the window test tell the movie's
    // picture from the black the frame is cleared to.
    movie.picture = [](int i) { return solidPicture(64, 48, 200, uint8_t(kGreenStep * i), 40); };
    movie.soundRate = 22050;
    movie.sound.resize(size_t(2 * movie.soundRate));
    for (size_t i = 0; i < movie.sound.size(); ++i)
        movie.sound[i] = int16_t(8000 * std::sin(2 * 3.14159265 * 440 * double(i) / movie.soundRate));
    return movie;
}

// Which picture of the test movie an image is (from its green), -1 when it is none.
int pictureIndexOf(const Image& image)
{
    const std::vector<uint8_t>& pixels = image.pixels();
    // Four bytes a pixel, rows from the top: for 64 x 48 the centre is (24 * 64 + 32) * 4 = 6272,
    // and the green is the byte after that.
    size_t centre = (size_t(image.pixelHeight() / 2) * image.pixelWidth() + image.pixelWidth() / 2) * 4;
    int green = pixels[centre + 1];
    int index = int(std::lround(double(green) / kGreenStep));
    // The tolerance allows for small colour changes in coding: green 86 rounds to index 7 (84, off
    // by 2) and is accepted, while 90 rounds to 8 (96, off by 6) and gives -1.
    return std::abs(green - index * kGreenStep) <= 4 ? index : -1;
}

// Keeps the reason and the clock time of each end notification at the same index of two lists, so
// a test can check how many ends came, why, and when.
class MovieEnds : public Object {
public:
    void heard(Notification& n)
    {
        // The reason is kept as a plain integer, which is why the tests cast MovieFinishReason
        // values to int64_t before comparing.
        reasons.push_back(n.userInfo()[MoviePlayerPlaybackDidFinishReasonUserInfoKey].longLongValue());
        times.push_back(Clock::shared().now());
    }
    std::vector<int64_t> reasons;
    std::vector<double> times;
};

// Gives each test a freshly written movie in its own folder and a listener that is registered
// before a player exists. Time moves by runFor() and runUntil() on the shared clock.
class MoviePlayer : public controls_test::VirtualTimeFixture {
protected:
    void SetUp() override
    {
        VirtualTimeFixture::SetUp();
        // A fatal failure in SetUp() keeps the test body from running, so no test plays a movie
        // that was not written.
        ASSERT_TRUE(writeMovieFile(moviePath, testMovie())) << moviePath;
        // No sender is named because the player is made later, inside the test; the listener hears
        // the notification from whichever player posts it.
        NotificationCenter::defaultCenter().addObserver_selector_name_object(
            *ends, &MovieEnds::heard, MoviePlayerPlaybackDidFinishNotification, nullptr);
    }
    void TearDown() override
    {
        // The centre is shared and outlives the fixture, so the listener is taken out before the
        // fixture's members go.
        NotificationCenter::defaultCenter().removeObserver(*ends);
        VirtualTimeFixture::TearDown();
    }

    // Relies on the player keeping its image view as the first subview of its view. The cast is
    // unchecked, so a change to that layout must be followed here; at() throws when there is no
    // subview.
    static ImageView& pictureView(MoviePlayerController& player)
    {
        return static_cast<ImageView&>(*player.view().subviews().at(0));
    }

    testsupport::TemporaryFolder folder { "movies" };
    // Built from folder, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    const std::string moviePath = (folder / "test.mov").string();
    Ref<MovieEnds> ends = makeRef<MovieEnds>();
};

TEST_F(MoviePlayer, PicturesFollowTheClockAndTheMovieEndsOnceAtItsDuration)
{
    auto player = makeRef<MoviePlayerController>("file://" + moviePath);
    EXPECT_NEAR(player->duration(), 2.0, 0.06);
    // Without autoplay, preparing and then letting a little time pass leaves the movie at its
    // start, so the time taken just before play() is the zero point for the checks below.
    player->setShouldAutoplay(false);
    player->prepareToPlay();
    runFor(0.01);
    const double started = now();
    player->play();
    // Each moment shows the picture due then, whatever the speed of the decoding thread.
    double at = 0;
    // Each moment lies in the middle of a picture's tenth of a second, away from the change to the
    // next one: 0.45 is due picture 4, 1.95 picture 19.
    for (double moment : { 0.05, 0.45, 1.05, 1.55, 1.95 }) {
        // runFor() takes a span and not a moment, so only the difference from the previous moment
        // is run.
        runFor(moment - at);
        at = moment;
        Ref<Image> shown = pictureView(*player).image();
        ASSERT_TRUE(shown) << moment;
        EXPECT_EQ(shown->pixelWidth(), 64u);
        // The small addition keeps a product that falls a hair under a whole number from being
        // floored to the picture before.
        EXPECT_EQ(pictureIndexOf(*shown), int(std::floor((now() - started) * kMovieRate + 1e-6))) << moment;
    }
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing);
    EXPECT_TRUE(ends->reasons.empty());
    ASSERT_TRUE(runUntil([&] { return player->playbackState() == MoviePlaybackState::Stopped; }, 5));
    // Comparing the whole list checks the reason and the count together. It is fatal on failure
    // because times[0] is read next.
    ASSERT_EQ(ends->reasons, std::vector<int64_t> { int64_t(MovieFinishReason::PlaybackEnded) });
    EXPECT_NEAR(ends->times[0] - started, 2.0, 0.06);
    // Longer than the movie itself, so a movie that started over would have time to end again.
    runFor(3);
    EXPECT_EQ(ends->reasons.size(), 1u) << "one end";
    EXPECT_EQ(pictureIndexOf(*pictureView(*player).image()), kMoviePictures - 1) << "the last picture stays";
}

TEST_F(MoviePlayer, PausedItHoldsItsPictureAndStoppedItEndsAsTheUserLeft)
{
    auto player = makeRef<MoviePlayerController>(moviePath);
    player->play();
    // Stops between two changes of picture: 0.75 s * 10 = 7.5, which is picture 7.
    runFor(0.75);
    player->pause();
    const int held = pictureIndexOf(*pictureView(*player).image());
    EXPECT_EQ(held, 7);
    runFor(5);
    EXPECT_EQ(pictureIndexOf(*pictureView(*player).image()), held);
    EXPECT_TRUE(ends->reasons.empty());
    player->play();
    runFor(0.5);
    // The 5 s spent paused do not count: 0.75 + 0.5 = 1.25 s of playing, picture 12.
    EXPECT_EQ(pictureIndexOf(*pictureView(*player).image()), 12);
    player->stop();
    // Checked with no time run after stop(), so the notification has to be sent from within that
    // call.
    EXPECT_EQ(ends->reasons, std::vector<int64_t> { int64_t(MovieFinishReason::UserExited) });
    runFor(3);
    EXPECT_EQ(ends->reasons.size(), 1u);
    // Played again, it starts over and reaches its end.
    player->play();
    const double again = now();
    ASSERT_TRUE(runUntil([&] { return player->playbackState() == MoviePlaybackState::Stopped; }, 5));
    // Measured from the second play(): carrying on from 1.25 s would have ended after only 0.75 s.
    EXPECT_NEAR(now() - again, 2.0, 0.06);
    // The list still begins with the UserExited entry from stop(), so the newest entry is the one
    // to look at.
    EXPECT_EQ(ends->reasons.back(), int64_t(MovieFinishReason::PlaybackEnded));
}

// The movie's sound on the sound output: a recording of it (which follows the shared clock)
// has the tone from the moment play() was called to the movie's end, and silence around it.
TEST_F(MoviePlayer, ItsSoundIsRecordedAtTheGamesTime)
{
    using platform::audio::AudioDevice;
    constexpr int kRate = 22050;
    const std::string wave = (folder / "recording.wav").string();
    ASSERT_TRUE(platform::audio::AudioOutput::useWaveFile(wave, kRate));
    {
        // The device and the player live only in this block, so the test lets go of both before
        // the recording is read back.
        Expected<Ref<AudioDevice>> device = AudioDevice::openDefault();
        ASSERT_TRUE(device) << device.error().description();
        // Half a second of silence ahead of the movie, which puts the tone between 0.5 and 2.5 s
        // of the recording.
        runFor(0.5);
        auto player = makeRef<MoviePlayerController>(moviePath);
        player->play();
        ASSERT_TRUE(runUntil([&] { return player->playbackState() == MoviePlaybackState::Stopped; }, 5));
        runFor(1);
    }
    Expected<platform::audio::DecodedSound> written = platform::audio::decodeSoundFile(wave);
    ASSERT_TRUE(written) << written.error().description();
    // The parts add up: 0.5 s before, 2 s of movie and 1 s after.
    EXPECT_NEAR(double(written->frames()) / kRate, 3.5, 0.05);
    // Returns the loudest sample between two times, or 0 when there is none in the range. Samples
    // are interleaved, two to a frame, so the time is cut to a whole frame first and then doubled:
    // 0.49 s is frame 10804, sample 21608.
    auto peakBetween = [&](double from, double to) {
        int peak = 0;
        for (size_t i = size_t(from * kRate) * 2; i < size_t(to * kRate) * 2 && i < written->samples.size(); ++i)
            peak = std::max(peak, std::abs(int(written->samples[i])));
        return peak;
    };
    EXPECT_LT(peakBetween(0, 0.49), 50) << "nothing before the movie";
    // Eight windows from 0.55 to 2.30 s, each holding 22 waves of the 440 Hz tone. The tone was
    // written with a peak of 8000, so half of that is asked for.
    for (double t = 0.55; t < 2.4; t += 0.25)
        EXPECT_GT(peakBetween(t, t + 0.05), 4000) << "the tone at " << t << " s";
    EXPECT_LT(peakBetween(2.6, 3.5), 50) << "nothing after it";
}

// Damaged files: each ends at once (on the pass after play), with reason error, and never
// plays on.
struct DamagedMovie {
    // Serves both as the file's name and as the test's name, so it may hold only letters, digits
    // and underscores.
    const char* name;
    // Gets the path of the intact movie and the path to write the damaged one to. Writing nothing
    // is allowed and stands for a missing file.
    std::function<void(const std::string& good, const std::string& path)> make;
};

class MoviePlayerDamaged : public MoviePlayer, public testing::WithParamInterface<DamagedMovie> { };

// A file that cannot be opened gives an empty list, not a failure.
std::vector<uint8_t> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ASSERT_TRUE needs a function that returns void. A failure marks the test as failed but leaves
// only this function; the caller goes on.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(writeFileAtomically(path, std::span<const uint8_t>(bytes)));
}

TEST_P(MoviePlayerDamaged, EndsAtOnceWithAnError)
{
    const std::string path = (folder / (std::string(GetParam().name) + ".mov")).string();
    GetParam().make(moviePath, path);
    auto player = makeRef<MoviePlayerController>(path);
    player->play();
    // Far shorter than the 2 s movie, so a stop by now cannot be a normal end.
    runFor(0.1);
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);
    EXPECT_EQ(ends->reasons, std::vector<int64_t> { int64_t(MovieFinishReason::PlaybackError) });
    runFor(3);
    EXPECT_EQ(ends->reasons.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, MoviePlayerDamaged,
    testing::Values(DamagedMovie { "missing", [](const std::string&, const std::string&) {} },
        DamagedMovie { "empty", [](const std::string&, const std::string& path) { writeBytes(path, {}); } },
        DamagedMovie { "noise",
            [](const std::string&, const std::string& path) {
                std::vector<uint8_t> noise(4096);
                // A fixed pattern, so each run sees the same bytes: 0, 138, 25 and so on, all
                // under 251.
                for (size_t i = 0; i < noise.size(); ++i)
                    noise[i] = uint8_t(i * 7919 % 251);
                writeBytes(path, noise);
            } },
        DamagedMovie { "truncated",
            [](const std::string& good, const std::string& path) {
                std::vector<uint8_t> bytes = bytesOf(good);
                // Cutting off the second half also takes the index, which lies at the end of the
                // file.
                bytes.resize(bytes.size() / 2);
                writeBytes(path, bytes);
            } },
        DamagedMovie { "huge",
            [](const std::string&, const std::string& path) {
                // Pictures wider than the player takes: refused before anything is decoded.
                MovieToWrite wide;
                wide.width = MovieDecoder::kMaxSide + 4;
                wide.height = 8;
                wide.codec = "mjpeg";
                wide.pictureCount = 1;
                wide.picture = [](int) { return solidPicture(MovieDecoder::kMaxSide + 4, 8, 0, 0, 0); };
                ASSERT_TRUE(writeMovieFile(path, wide));
            } },
        DamagedMovie { "manyPixels",
            [](const std::string&, const std::string& path) {
                // Within the sides, but more pixels than the player's queue is sized for.
                MovieToWrite big;
                // 2048 * 1536 is 3145728 pixels, so this case meets the limit on the pixel count
                // and not the one on a side.
                big.width = 2048;
                big.height = 1536;
                big.codec = "mjpeg";
                big.pictureCount = 1;
                big.picture = [](int) { return solidPicture(2048, 1536, 0, 0, 0); };
                ASSERT_TRUE(writeMovieFile(path, big));
            } }),
    [](const testing::TestParamInfo<DamagedMovie>& info) { return std::string(info.param.name); });

TEST_F(MoviePlayer, AMovieDamagedPartWayEndsByItsDurationWithoutCrashing)
{
    std::vector<uint8_t> bytes = bytesOf(moviePath);
    // Pictures and sound from the second tenth on overwritten (the index at the end stays).
    for (size_t i = bytes.size() / 10; i < bytes.size() * 6 / 10; ++i)
        bytes[i] = uint8_t(i * 31 % 256);
    const std::string damaged = (folder / "damaged.mov").string();
    writeBytes(damaged, bytes);
    auto player = makeRef<MoviePlayerController>(damaged);
    player->play();
    const double started = now();
    ASSERT_TRUE(runUntil([&] { return player->playbackState() == MoviePlaybackState::Stopped; }, 5));
    // Only an upper bound: the player may give up early or play through, and the reason is left
    // open, but it must end once.
    EXPECT_LE(now() - started, 2.1);
    EXPECT_EQ(ends->reasons.size(), 1u);
}

// The window's picture at a moment of the movie, drawn by the compositor into a headless
// GL frame: the movie's view fills the window, showing the picture due then.
class MoviePlayerPicture : public MoviePlayer {
protected:
    // The GL context is opened once for the suite, before a fixture is constructed, so it is there
    // when the compositor member is made. The size matches the compositor's.
    static void SetUpTestSuite() { testsupport::HeadlessGL::open(480, 320); }
    static void TearDownTestSuite() { testsupport::HeadlessGL::close(); }
    void TearDown() override
    {
        // Done while the suite's GL context is still open; it is closed only after the last test.
        compositor->purge();
        MoviePlayer::TearDown();
    }
    Ref<Compositor> compositor = makeRef<Compositor>(480, 320, 1);
};

TEST_F(MoviePlayerPicture, TheWindowShowsThePictureDueAtThatMoment)
{
    auto player = makeRef<MoviePlayerController>(moviePath);
    // Filling scales 64 x 48 by 7.5 to 480 x 360 and crops 20 rows at top and bottom. Fitting
    // would leave bars at the sides, and the points near the corners would read black.
    player->setScalingMode(MovieScalingMode::AspectFill);
    player->view().setFrame(window->bounds());
    window->addSubview(player->view());
    player->play();
    for (double moment : { 0.35, 1.25 }) {
        // The second pass runs only the remaining 0.9 s, so the pictures looked at are 3 and then
        // 12.
        runFor(moment - (moment > 1 ? 0.35 : 0));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        compositor->renderWindow(*window);
        Expected<GLImage> frame = testsupport::HeadlessGL::context().readPixels();
        ASSERT_TRUE(frame);
        const int expected = int(std::floor(moment * kMovieRate));
        // Filled edge to edge (aspect fill of 4:3 into 3:2 crops above and below).
        for (auto [x, y] : { std::pair { 240u, 160u }, std::pair { 2u, 2u }, std::pair { 477u, 317u } }) {
            GLPixel pixel = frame->pixelAt(x, y);
            EXPECT_NEAR(pixel.r, 200, 8) << moment << " at " << x << "," << y;
            // The tolerance is under half a step of 12, so a neighbouring picture fails: green 36
            // is wanted at 0.35 s and 144 at 1.25 s.
            EXPECT_NEAR(pixel.g, kGreenStep * expected, 5) << moment << " at " << x << "," << y;
            EXPECT_NEAR(pixel.b, 40, 8) << moment << " at " << x << "," << y;
        }
    }
    player->stop();
}

} // namespace
