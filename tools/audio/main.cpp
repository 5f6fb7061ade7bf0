// qv-audio --sounds DIR --wave OUT.wav [--ui N]... [--music NAME] [--seconds S]
//
// Plays the given interface sounds (by number) and, when asked, a music resource looping,
// for S seconds (2 by default) into OUT.wav, never to a sound card. Resources
// "audio/<file>" are the files of DIR (the sample pack's content/audio).

#include "core/LAudioResourceServices.h"
#include "core/LAudioSystem.h"
#include "platform/audio/AudioDevice.h"
#include "platform/foundation/Services.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FolderResources final : LAudioResourceServices {
    explicit FolderResources(std::string folder)
        : m_folder(std::move(folder))
    {
    }
    std::optional<std::string> pathForCachedResource(const std::string& name) override
    {
        if (!name.starts_with("audio/") || name.find("..") != std::string::npos)
            return std::nullopt;
        std::filesystem::path path = std::filesystem::path(m_folder) / name.substr(6);
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(path, ignored))
            return std::nullopt;
        return path.string();
    }

private:
    std::string m_folder;
};

int usage()
{
    std::fprintf(stderr, "usage: qv-audio --sounds DIR --wave OUT.wav [--ui N]... [--music NAME] [--seconds S]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string sounds, wave, music;
    std::vector<int> uiSounds;
    double seconds = 2.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        std::string value = argv[i + 1];
        if (option == "--sounds")
            sounds = value;
        else if (option == "--wave")
            wave = value;
        else if (option == "--ui")
            uiSounds.push_back(std::atoi(value.c_str()));
        else if (option == "--music")
            music = value;
        else if (option == "--seconds")
            seconds = std::strtod(value.c_str(), nullptr);
        else
            return usage();
    }
    if (argc % 2 == 0 || sounds.empty() || wave.empty() || !(seconds > 0 && seconds <= 600))
        return usage();

    if (platform::Expected<void> output = platform::audio::AudioOutput::useWaveFile(wave); !output) {
        std::fprintf(stderr, "qv-audio: %s\n", output.error().localizedDescription().c_str());
        return 1;
    }
    platform::Services::set<LAudioResourceServices>(makeRef<FolderResources>(sounds));
    Ref<LAudioSystem> audio = LAudioSystem::sharedSystem();
    if (!audio->hasOutput()) {
        std::fprintf(stderr, "qv-audio: no audio output\n");
        return 1;
    }
    int failures = 0;
    for (int number : uiSounds) {
        bool played = audio->playUISound(number);
        std::printf("ui sound %d: %s\n", number, played ? "playing" : "silent");
        failures += played ? 0 : 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    if (!music.empty()) {
        bool played = audio->playBackgroundMusic_volume_loop(music, 1.0f, true);
        std::printf("music %s: %s\n", music.c_str(), played ? "playing" : "silent");
        failures += played ? 0 : 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    audio->stopBackgroundMusic();
    audio = {};
    LAudioSystem::resetSharedSystem();

    platform::Expected<platform::audio::DecodedSound> written = platform::audio::decodeSoundFile(wave);
    if (!written) {
        std::fprintf(stderr, "qv-audio: %s\n", written.error().localizedDescription().c_str());
        return 1;
    }
    int16_t peak = 0;
    for (int16_t sample : written->samples)
        peak = std::max<int16_t>(peak, int16_t(std::abs(int(sample)) > 32767 ? 32767 : std::abs(int(sample))));
    std::printf("%s: %.2f s at %d Hz, %d channels, peak %d\n", wave.c_str(),
        double(written->frames()) / written->sampleRate, written->sampleRate, written->channels, int(peak));
    return failures ? 1 : 0;
}
