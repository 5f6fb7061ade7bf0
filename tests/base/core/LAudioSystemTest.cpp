#include "base/core/LAudioSystem.h"

#include "base/core/LAudioResourceServices.h"
#include "base/core/LLogReporter.h"
#include "base/core/LLogger.h"
#include "platform/audio/AudioDevice.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::audio::DecodedSound;

const std::string kContentAudio = std::string(QV_CONTENT_DIR) + "/audio";

// The resource cache's part: "audio/<file>" names files of a folder, plus names mapped by hand.
struct FolderResources final : LAudioResourceServices {
    std::map<std::string, std::string> extra;
    std::optional<std::string> pathForCachedResource(const std::string& name) override
    {
        if (auto found = extra.find(name); found != extra.end())
            return found->second;
        if (!name.starts_with("audio/") || name.size() <= 6)
            return std::nullopt;
        std::string path = kContentAudio + "/" + name.substr(6);
        return std::filesystem::is_regular_file(path) ? std::optional(path) : std::nullopt;
    }
    std::vector<std::string> fetched;
    void fetchResources_didFinishBlock(const std::vector<std::string>& names, PathsBlock block) override
    {
        std::map<std::string, std::string> paths;
        for (const std::string& name : names) {
            fetched.push_back(name);
            if (std::optional<std::string> path = pathForCachedResource(name))
                paths[name] = *path;
        }
        block(paths);
    }
    void fetchResource_didFinishBlock(const std::string& name, PathBlock block) override
    {
        block(pathForCachedResource(name));
    }
};

struct LogLines final : LLogReporter {
    std::mutex lock;
    std::vector<std::string> lines;
    void reportWithGroup_level_location_message(
        std::string_view, LLogLevel, const LLogLocation&, std::string_view message) override
    {
        std::lock_guard guard(lock);
        lines.emplace_back(message);
    }
    bool contains(const std::string& text)
    {
        std::lock_guard guard(lock);
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

std::string wavePath()
{
    return (std::filesystem::temp_directory_path() / ("quillvale-audio-" + std::to_string(::getpid()) + ".wav"))
        .string();
}

// Root-mean-square level of the frames in [from, to) seconds, all channels.
double level(const DecodedSound& sound, double from, double to)
{
    size_t first = size_t(from * sound.sampleRate) * size_t(sound.channels);
    size_t last = std::min(sound.samples.size(), size_t(to * sound.sampleRate) * size_t(sound.channels));
    if (first >= last)
        return 0;
    double sum = 0;
    for (size_t i = first; i < last; ++i)
        sum += double(sound.samples[i]) * sound.samples[i];
    return std::sqrt(sum / double(last - first));
}

void sleepFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

class Core_LAudioSystem : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Before any device opens in this process: OpenAL mixes into a file, never a sound card.
        ASSERT_TRUE(platform::audio::AudioOutput::useWaveFile(wavePath()));
    }

    void SetUp() override
    {
        m_resources = makeRef<FolderResources>();
        platform::Services::set<LAudioResourceServices>(m_resources);
        m_log = makeRef<LogLines>();
        LLogger::sharedLogger().addReporter_withName(*m_log, "test");
        LLogger::sharedLogger().configureGroup_level("Audio", LLogLevel::Debug);
        m_audio = LAudioSystem::sharedSystem();
        ASSERT_TRUE(m_audio->hasOutput());
    }
    void TearDown() override
    {
        m_audio = {};
        LAudioSystem::resetSharedSystem();
        LLogger::sharedLogger().reset();
    }

    // Writes a short music file (Ogg Vorbis, as the pack's) of `seconds` of a steady tone.
    std::string shortMusic(double seconds)
    {
        DecodedSound tone;
        tone.channels = 2;
        tone.sampleRate = 22050;
        for (size_t i = 0; i < size_t(seconds * tone.sampleRate); ++i) {
            auto sample = int16_t(8000 * std::sin(2 * 3.14159265 * 330 * double(i) / tone.sampleRate));
            tone.samples.push_back(sample);
            tone.samples.push_back(sample);
        }
        std::string path
            = (std::filesystem::temp_directory_path() / ("qv-music-" + std::to_string(::getpid()) + ".m4a")).string();
        EXPECT_TRUE(platform::audio::writeSoundFile(path, tone, platform::audio::SoundContainer::OggVorbis));
        return path;
    }

    Ref<FolderResources> m_resources;
    Ref<LogLines> m_log;
    Ref<LAudioSystem> m_audio;
};

TEST_F(Core_LAudioSystem, AnInterfaceSoundAndLoopingMusicReachTheOutputFile)
{
    constexpr double kMusicSeconds = 0.5;
    m_resources->extra["audio/test_music.m4a"] = shortMusic(kMusicSeconds);
    ASSERT_TRUE(m_audio->playUISound(2)); // "audio/button_click.caf", 0.05 s
    sleepFor(0.4);
    ASSERT_TRUE(m_audio->playBackgroundMusic_volume_loop("audio/test_music.m4a", 1.0f, true));
    EXPECT_TRUE(m_audio->isBackgroundMusicPlaying());
    sleepFor(1.6);
    EXPECT_TRUE(m_audio->isBackgroundMusicPlaying()); // still going after three passes
    m_audio->stopBackgroundMusic();
    m_audio = {};
    LAudioSystem::resetSharedSystem(); // closing the device completes the file

    platform::Expected<DecodedSound> written = platform::audio::decodeSoundFile(wavePath());
    ASSERT_TRUE(written) << written.error().description();
    double seconds = double(written->frames()) / written->sampleRate;
    // The wave writer paces itself by the wall clock and falls a little behind on a busy
    // machine (1.997 s of 2 s seen); the music check below is what shows the looping.
    EXPECT_GE(seconds, 1.5);
    // In 50 ms windows: the click, a quiet gap while the test waited, then the music from when it
    // started until it was stopped, well past one pass. Where each begins depends on the machine.
    std::vector<bool> loud;
    for (double t = 0; t + 0.05 <= seconds; t += 0.05)
        loud.push_back(level(*written, t, t + 0.05) > 100);
    size_t click = std::find(loud.begin(), loud.end(), true) - loud.begin();
    size_t gap = std::find(loud.begin() + std::min(click, loud.size()), loud.end(), false) - loud.begin();
    size_t musicStart = std::find(loud.begin() + std::min(gap, loud.size()), loud.end(), true) - loud.begin();
    size_t musicEnd = loud.size() - (std::find(loud.rbegin(), loud.rend(), true) - loud.rbegin());
    ASSERT_LT(click, loud.size()) << "the click";
    ASSERT_LT(musicStart, loud.size()) << "the music";
    EXPECT_GE(double(musicEnd - musicStart) * 0.05, 2 * kMusicSeconds);
    std::filesystem::remove(wavePath());
}

TEST_F(Core_LAudioSystem, MissingOrUndecodableSoundsAreSilentWithALogLine)
{
    std::string folder = std::filesystem::temp_directory_path().string();
    std::string text = folder + "/qv-not-a-sound-" + std::to_string(::getpid());
    std::string aac = folder + "/qv-aac-" + std::to_string(::getpid());
    ASSERT_TRUE(platform::writeFileAtomically(text, std::string_view("this is not a sound")));
    ASSERT_TRUE(platform::writeFileAtomically(aac,
        std::string_view("\0\0\0\x20"
                         "ftypM4A \0\0\0\0",
            16)));
    m_resources->extra["audio/broken.caf"] = text;
    m_resources->extra["audio/aac_music.m4a"] = aac;
    // A real sound under any name plays: the bytes decide.
    m_resources->extra["audio/renamed.ogg"] = kContentAudio + "/cash.caf";

    struct Case {
        std::function<bool()> play;
        bool plays;
        std::string logLine;
    };
    const Case cases[] = {
        { [&] { return m_audio->playUISound(0); }, false, "Audio resource does not exist in resource cache: " },
        { [&] { return m_audio->playSoundForString("cash"); }, false, "does not exist in resource cache: audio/cash" },
        { [&] { return m_audio->playSoundForString("cash.caf"); }, true, "" },
        { [&] { return m_audio->playSound("audio/broken.caf"); }, false, "Failed to load audio buffer: " + text },
        { [&] { return m_audio->playSound("audio/aac_music.m4a"); }, false, "Failed to load audio buffer: " + aac },
        { [&] { return m_audio->playSound("audio/renamed.ogg"); }, true, "" },
        { [&] { return m_audio->playUISound(21); }, false, "" },
        { [&] { return m_audio->playUISound(-1); }, false, "" },
        { [&] { return m_audio->playBackgroundMusic_volume_loop("audio/broken.caf", 1.0f, true); }, false,
            "Failed to play background music: " + text },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].play(), cases[i].plays) << "case " << i;
        if (!cases[i].logLine.empty()) {
            EXPECT_TRUE(m_log->contains(cases[i].logLine)) << "case " << i << ": " << cases[i].logLine;
        }
    }
    EXPECT_EQ(LAudioSystem::UISoundNames().size(), 21u);
    EXPECT_EQ(LAudioSystem::UISoundNames()[16], "audio/gibberish09.caf");
}

TEST_F(Core_LAudioSystem, MusicAndSoundsAreMutedSeparatelyAndByTheMasterSwitch)
{
    m_audio->setBackgroundMusicMuted(true);
    EXPECT_TRUE(m_audio->backgroundMusicTrack()->muted());
    EXPECT_FALSE(m_audio->device()->listenerMuted());
    m_audio->setMuted(true);
    EXPECT_TRUE(m_audio->device()->listenerMuted());
    m_audio->setMuted(false);
    EXPECT_TRUE(m_audio->backgroundMusicTrack()->muted()); // its own switch still holds it
    EXPECT_FALSE(m_audio->device()->listenerMuted());
    m_audio->setSoundsMuted(true);
    m_audio->setBackgroundMusicMuted(false);
    EXPECT_TRUE(m_audio->device()->listenerMuted());
    EXPECT_FALSE(m_audio->backgroundMusicTrack()->muted());
    m_audio->setSoundVolume(0.5f);
    EXPECT_FLOAT_EQ(m_audio->soundVolume(), 0.5f);
}

TEST_F(Core_LAudioSystem, PreloadingCountsTheDecodedSoundsOffTheMainThreadAndAnswersOnIt)
{
    struct Answer {
        int calls = 0;
        int loaded = -1;
        int asked = -1;
    };
    auto preload = [this](const std::vector<std::string>& names) {
        Answer answer;
        m_audio->preloadSounds_didFinishBlock(names, [&answer](int loaded, int asked) {
            ++answer.calls;
            answer.loaded = loaded;
            answer.asked = asked;
        });
        platform::RunLoop& loop = platform::RunLoop::main();
        EXPECT_TRUE(loop.runUntil([&answer] { return answer.calls > 0; }, loop.now() + 30));
        return answer;
    };
    m_resources->extra["audio/broken.caf"] = std::string(QV_CONTENT_DIR) + "/README.md";
    Answer some = preload({ "audio/cash.caf", "audio/xp.caf", "audio/missing.caf", "audio/broken.caf" });
    EXPECT_EQ(some.calls, 1);
    EXPECT_EQ(some.loaded, 2);
    EXPECT_EQ(some.asked, 4);
    EXPECT_EQ(m_audio->cachedBufferCount(), 2u);

    Answer none = preload({ "audio/missing.caf", "audio/gone.caf" });
    EXPECT_EQ(none.loaded, 0);
    EXPECT_EQ(none.asked, 2);

    // The interface table's 21 names are asked for; its empty "no sound" slot is not fetched
    // and so never loads.
    m_resources->fetched.clear();
    Answer table = preload(LAudioSystem::UISoundNames());
    EXPECT_EQ(table.asked, 21);
    EXPECT_EQ(table.loaded, 20);
    EXPECT_EQ(std::count(m_resources->fetched.begin(), m_resources->fetched.end(), std::string()), 0);

    // After unloading, a sound is decoded again when it plays.
    m_audio->unloadAllSounds();
    EXPECT_TRUE(m_audio->playSound("audio/cash.caf"));
    EXPECT_TRUE(m_log->contains("Loading uncached audio buffer: audio/cash.caf"));

    // The platform's memory warning lets every decoded sound go.
    ASSERT_GT(m_audio->cachedBufferCount(), 0u);
    platform::NotificationCenter::defaultCenter().postNotificationName_object(
        platform::ApplicationDidReceiveMemoryWarningNotification, nullptr);
    EXPECT_EQ(m_audio->cachedBufferCount(), 0u);
}

TEST_F(Core_LAudioSystem, TheWholeInterfaceTableAndTheMusicOfThePackDecode)
{
    for (size_t n = 1; n < LAudioSystem::UISoundNames().size(); ++n)
        EXPECT_TRUE(m_audio->bufferNamed(LAudioSystem::UISoundNames()[n])) << LAudioSystem::UISoundNames()[n];
    bool preloaded = false;
    bool answered = false;
    m_audio->preloadBackgroundMusic_didFinishBlock(LAudioSystem::kBackgroundMusicName, [&](bool ok) {
        answered = true;
        preloaded = ok;
    });
    platform::RunLoop& loop = platform::RunLoop::main();
    ASSERT_TRUE(loop.runUntil([&answered] { return answered; }, loop.now() + 30));
    EXPECT_TRUE(preloaded);
    EXPECT_EQ(m_audio->backgroundMusicTrack()->numberOfLoops(), -1);
    EXPECT_TRUE(m_audio->playBackgroundMusic());
    m_audio->stopBackgroundMusic();
}

// Starts the audio system twice as a game on a machine without sound would, plays a click
// each time, and ends the process: 0 when every line logged suits a healthy start, else 1
// with the reason on stderr.
[[noreturn]] void playTwiceWithoutADeviceAndExit()
{
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "FAILED: %s\n", why.c_str());
        std::_Exit(1);
    };
    // As a game started here: no output chosen for the library.
    for (const char* name : { "ALSOFT_DRIVERS", "ALSOFT_CONF", "QUILLVALE_AUDIO_OUTPUT" })
        ::unsetenv(name);
    struct Levels final : LLogReporter {
        std::mutex lock;
        std::vector<std::pair<LLogLevel, std::string>> lines;
        void reportWithGroup_level_location_message(
            std::string_view, LLogLevel level, const LLogLocation&, std::string_view message) override
        {
            std::lock_guard guard(lock);
            lines.emplace_back(level, std::string(message));
        }
    };
    Ref<Levels> log = makeRef<Levels>();
    LLogger::sharedLogger().addReporter_withName(*log, "test");
    LLogger::sharedLogger().configureGroup_level("Audio", LLogLevel::Debug);
    platform::Services::set<LAudioResourceServices>(makeRef<FolderResources>());
    for (int start = 0; start < 2; ++start) {
        Ref<LAudioSystem> audio = LAudioSystem::sharedSystem();
        if (!audio->hasOutput())
            fail("no output");
        if (!audio->playUISound(2))
            fail("the click does not play");
        audio = {};
        LAudioSystem::resetSharedSystem();
    }
    int told = 0;
    std::lock_guard guard(log->lock);
    for (const auto& [level, line] : log->lines) {
        if (level == LLogLevel::Error)
            fail("an error: " + line);
        if (line.find("No sound device") != std::string::npos && level == LLogLevel::Info)
            ++told;
    }
    if (told != 1)
        fail("told " + std::to_string(told) + " times");
    std::fflush(nullptr);
    std::_Exit(0);
}

// A machine without sound: the game's sounds load and play into the silent output, and the
// start says so once, as information, however often the system is made again. In a process
// of its own: the library settles its output when the first device of a process opens.
TEST(Core_LAudioSystemWithoutDevice, PlaysSilentlyAndSaysSoOnce)
{
    if (platform::audio::AudioOutput::systemHasSoundOutput())
        GTEST_SKIP() << "this machine has a way to play sound";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playTwiceWithoutADeviceAndExit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
