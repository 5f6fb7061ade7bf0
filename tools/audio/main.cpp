// qv-audio --sounds DIR --wave OUT.wav [--ui N]... [--music NAME] [--seconds S]
//
// Plays the given interface sounds (by number) and, when asked, a music resource looping,
// for S seconds (2 by default) into OUT.wav, never to a sound card. Resources
// "audio/<file>" are the files of DIR (the sample pack's content/audio).

#include "base/core/LAudioResourceServices.h"
#include "base/core/LAudioSystem.h"
#include "platform/audio/AudioDevice.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Services.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Finds audio resources in one folder: with the folder DIR, the name audio/tap.wav gives
// DIR/tap.wav. A name of another form, or one without a regular file behind it, gives nullopt.
struct FolderResources final : LAudioResourceServices {
    explicit FolderResources(std::string folder)
        : m_folder(std::move(folder))
    {
    }
    std::optional<std::string> pathForCachedResource(const std::string& name) override
    {
        // The dots are searched for in the whole name, so a file called a..b.wav is refused as
        // well as a parent step.
        if (!name.starts_with("audio/") || name.find("..") != std::string::npos)
            return std::nullopt;
        // Drops the six characters of the audio/ prefix, which the test above has found.
        std::filesystem::path path = std::filesystem::path(m_folder) / name.substr(6);
        // With an error code the file check does not throw; an error counts as no such file.
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(path, ignored))
            return std::nullopt;
        return path.string();
    }

private:
    std::string m_folder;
};

constexpr const char* kAudioProgram = "qv-audio";

} // namespace

int main(int argc, char** argv)
{
    std::string sounds, wave, music;
    std::vector<int> uiSounds;
    double seconds = 2.0;
    CLI::App app("Plays interface sounds and music from a folder of sounds into a WAVE file, never to a sound card.",
        kAudioProgram);
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--sounds", sounds, "The folder of sounds (the sample pack's content/audio)")->required();
    app.add_option("--wave", wave, "The WAVE file to write")->required()->type_name("OUT.wav");
    app.add_option("--ui", uiSounds, "An interface sound to play, by number (repeatable)")->type_name("N");
    app.add_option("--music", music, "A music resource to play looping, as audio/<file>");
    app.add_option("--seconds", seconds, "How long to play (0..600, default 2)")
        ->check(CLI::Range(0.0, 600.0))
        ->type_name("S");
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    // The range check above lets 0 through, so it is turned away here. The negated comparison also
    // refuses NaN, which a plain test for seconds <= 0 would let pass.
    if (!(seconds > 0))
        return platform::CommandLine::usageError(app, "--seconds: must be more than 0");

    // The output and the resource folder are set before the shared audio system is first asked
    // for, so both are in place when it comes up.
    if (platform::Expected<void> output = platform::audio::AudioOutput::useWaveFile(wave); !output) {
        return platform::CommandLine::fail(kAudioProgram, output.error().localizedDescription());
    }
    platform::Services::set<LAudioResourceServices>(makeRef<FolderResources>(sounds));
    Ref<LAudioSystem> audio = LAudioSystem::sharedSystem();
    if (!audio->hasOutput()) {
        return platform::CommandLine::fail(kAudioProgram, "no audio output");
    }
    // A silent sound or music resource does not stop the run, but one is enough to make the exit
    // status 1.
    int failures = 0;
    for (int number : uiSounds) {
        bool played = audio->playUISound(number);
        std::printf("ui sound %d: %s\n", number, played ? "playing" : "silent");
        failures += played ? 0 : 1;
        // These pauses come on top of the seconds asked for: three sounds and the default 2
        // seconds make a wait of at least 2.45 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    if (!music.empty()) {
        bool played = audio->playBackgroundMusic_volume_loop(music, 1.0f, true);
        std::printf("music %s: %s\n", music.c_str(), played ? "playing" : "silent");
        failures += played ? 0 : 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    audio->stopBackgroundMusic();
    // Gives up the local reference before the reset, so it does not hold on to the old system
    // while the file is read back.
    audio = {};
    LAudioSystem::resetSharedSystem();

    // Decodes the finished file, so the printed length, rate and peak describe what was written,
    // and a file that cannot be decoded fails the run.
    platform::Expected<platform::audio::DecodedSound> written = platform::audio::decodeSoundFile(wave);
    if (!written) {
        return platform::CommandLine::fail(kAudioProgram, written.error().localizedDescription());
    }
    int16_t peak = 0;
    // The absolute value is taken as an int because -32768 has no positive int16_t counterpart: it
    // becomes 32768 and is capped at 32767. A peak of 0 means that no sample differs from silence.
    for (int16_t sample : written->samples)
        peak = std::max<int16_t>(peak, int16_t(std::abs(int(sample)) > 32767 ? 32767 : std::abs(int(sample))));
    std::printf("%s: %.2f s at %d Hz, %d channels, peak %d\n", wave.c_str(),
        double(written->frames()) / written->sampleRate, written->sampleRate, written->channels, int(peak));
    return failures ? 1 : 0;
}
