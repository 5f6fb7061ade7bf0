#include "platform/audio/AudioDevice.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

} // namespace
