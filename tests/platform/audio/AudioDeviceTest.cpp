#include "platform/audio/AudioDevice.h"

#include "platform/foundation/Clock.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::audio::AudioDevice;
using platform::audio::AudioOutput;

void touch(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path).put('\n');
}

// A system's places laid out in a folder: which of them make a way to play sound.
TEST(Platform_AudioOutput, ASoundDeviceIsSeenOnlyWhereTheSystemShowsAWayToPlay)
{
    struct Case {
        const char* what;
        std::vector<std::string> files; // below the folder
        bool serverNamed;
        bool expected;
    };
    const Case cases[] = {
        { "nothing at all", {}, false, false },
        { "a capture device and ALSA's control and timer", { "snd/pcmC0D0c", "snd/controlC0", "snd/timer" }, false,
            false },
        { "a playback device", { "snd/controlC0", "snd/pcmC0D3p" }, false, true },
        { "a sound server's socket", { "run/pulse/native" }, false, true },
        { "a sound server named in the environment", {}, true, true },
        { "an OSS device", { "dsp" }, false, true },
        { "an ALSA configuration", { "home/.asoundrc" }, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TemporaryFolder folder("audio-places");
        for (const std::string& file : c.files)
            touch(folder / file);
        AudioOutput::SystemPlaces places;
        places.deviceFolder = (folder / "snd").string();
        places.ossDevice = (folder / "dsp").string();
        places.alsaConfigurations = { (folder / "etc/asound.conf").string(), (folder / "home/.asoundrc").string() };
        places.soundServerSocket = (folder / "run/pulse/native").string();
        places.soundServerNamed = c.serverNamed;
        EXPECT_EQ(AudioOutput::systemHasSoundOutput(places), c.expected);
    }
}

// What the game meets on a machine without sound: a device that plays silently, and not a
// line from the sound libraries. In a process of its own, since the library settles its
// output once per process, when the first device opens.
TEST(Platform_AudioDevice, WithoutASoundDeviceTheNullOutputPlaysAndNothingIsPrinted)
{
    if (AudioOutput::systemHasSoundOutput())
        GTEST_SKIP() << "this machine has a way to play sound";
    testsupport::TemporaryFolder folder("audio-silent");
    std::string tone = (folder / "tone.caf").string();
    platform::audio::DecodedSound sound;
    sound.channels = 1;
    sound.sampleRate = 22050;
    for (int i = 0; i < 22050; ++i)
        sound.samples.push_back(int16_t(8000 * std::sin(2 * 3.14159265 * 440 * i / 22050.0)));
    ASSERT_TRUE(platform::audio::writeSoundFile(tone, sound, platform::audio::SoundContainer::CAFLinearPCM));

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto fail = [](const char* why) {
                std::fprintf(stderr, "%s\n", why);
                std::_Exit(1);
            };
            // As a game started here: no output chosen for the library.
            for (const char* name : { "ALSOFT_DRIVERS", "ALSOFT_CONF", "QUILLVALE_AUDIO_OUTPUT" })
                ::unsetenv(name);
            platform::Expected<Ref<AudioDevice>> device = AudioDevice::openDefault();
            if (!device)
                fail("no device");
            if (!(*device)->standsInForMissingDevice())
                fail("the device does not say it stands in for a missing one");
            platform::Expected<Ref<platform::audio::SoundBuffer>> buffer = platform::audio::SoundBuffer::loadFile(tone);
            if (!buffer)
                fail("the sound did not load");
            Ref<platform::audio::SoundChannel> channel = makeRef<platform::audio::SoundChannel>(2);
            Ref<platform::audio::PlayingSound> playing = channel->play(**buffer, 1.0f, 1.0f, 0.0f, false);
            if (!playing || !playing->isPlaying())
                fail("the sound does not play");
            std::fflush(nullptr);
            // Leaves at once: what the library keeps for the process is not this test's to check.
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
}

// A headless game's recording: it lasts the game's time however fast that time went by,
// stands still while the game's time does, keeps looping music fed through jumps of time,
// and limits a loud mix instead of clipping it.
TEST(Platform_AudioRecording, ARecordingFollowsTheGamesClockAndNeverClips)
{
    using platform::audio::DecodedSound;
    testsupport::TemporaryFolder folder("audio-recording");
    constexpr int kRate = 22050;
    // A full-scale square wave, played six times over at once.
    DecodedSound loud;
    loud.channels = 1;
    loud.sampleRate = kRate;
    for (int i = 0; i < kRate / 2; ++i)
        loud.samples.push_back((i / 50) % 2 ? 32767 : -32767);
    std::string loudPath = (folder / "loud.caf").string();
    ASSERT_TRUE(platform::audio::writeSoundFile(loudPath, loud, platform::audio::SoundContainer::CAFLinearPCM));
    // Music shorter than one jump of time, looping.
    DecodedSound music;
    music.channels = 2;
    music.sampleRate = kRate;
    for (int i = 0; i < kRate * 3 / 10; ++i) {
        auto sample = int16_t(8000 * std::sin(2 * 3.14159265 * 330 * i / double(kRate)));
        music.samples.push_back(sample);
        music.samples.push_back(sample);
    }
    std::string musicPath = (folder / "music.ogg").string();
    ASSERT_TRUE(platform::audio::writeSoundFile(musicPath, music, platform::audio::SoundContainer::OggVorbis));

    std::string wave = (folder / "recording.wav").string();
    platform::ManualClock clock(100.0);
    platform::Clock::ScopedOverride useGameTime(clock);
    ASSERT_TRUE(AudioOutput::useWaveFile(wave, kRate));
    {
        platform::Expected<Ref<AudioDevice>> device = AudioDevice::openDefault();
        ASSERT_TRUE(device) << device.error().description();
        platform::Expected<Ref<platform::audio::SoundBuffer>> buffer = platform::audio::SoundBuffer::loadFile(loudPath);
        ASSERT_TRUE(buffer);
        Ref<platform::audio::SoundChannel> channel = makeRef<platform::audio::SoundChannel>(6);
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(channel->play(**buffer, 1.0f, 1.0f, 0.0f, false));
        // Half a second in frames, then the wall clock runs while the game's time stands still.
        for (int frame = 0; frame < 30; ++frame)
            clock.advance(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Ref<platform::audio::MusicTrack> track = makeRef<platform::audio::MusicTrack>();
        ASSERT_TRUE(track->playFile(musicPath, -1));
        clock.advance(2.0); // one jump, as a run waiting for a timer makes
        track->stop();
        track = {};
        channel = {};
    }

    platform::Expected<DecodedSound> written = platform::audio::decodeSoundFile(wave);
    ASSERT_TRUE(written) << written.error().description();
    EXPECT_EQ(written->sampleRate, kRate);
    EXPECT_NEAR(double(written->frames()) / kRate, 2.5, 1.0 / kRate);
    auto peakBetween = [&](double from, double to) {
        int peak = 0;
        for (size_t i = size_t(from * kRate) * 2; i < size_t(to * kRate) * 2 && i < written->samples.size(); ++i)
            peak = std::max(peak, std::abs(int(written->samples[i])));
        return peak;
    };
    int loudest = peakBetween(0, 0.5);
    EXPECT_GT(loudest, 20000) << "the loud sounds were heard";
    EXPECT_LT(loudest, 32000) << "and limited below full scale";
    // The music plays through the whole jump, not just its first queued buffers.
    for (double t = 0.6; t < 2.45; t += 0.25)
        EXPECT_GT(peakBetween(t, t + 0.05), 2000) << "music at " << t << " s";
}

} // namespace
