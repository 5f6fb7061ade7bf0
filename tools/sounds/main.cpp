// qv-sounds --out DIR: writes the sample pack's sounds, made from simple synthesis so
// that the pack owes nothing to anyone: the 21 interface sounds and three pet voices as
// CAF files with 16-bit linear PCM, and the background music under its fixed ".m4a"
// name as Ogg Vorbis (the audio layer recognises files by their bytes; no decoder we
// install reads AAC).

#include "platform/audio/SoundFile.h"
#include "platform/foundation/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using platform::audio::DecodedSound;
using platform::audio::SoundContainer;

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// One note: a frequency gliding from `from` to `to`, with a few harmonics and a short
// attack and exponential decay.
struct Note {
    double from;
    double to;
    double seconds;
    double harmonics = 0.3;
};

void addNote(std::vector<double>& mix, double start, const Note& note, double gain)
{
    size_t first = size_t(start * kRate);
    size_t count = size_t(note.seconds * kRate);
    if (mix.size() < first + count)
        mix.resize(first + count, 0.0);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        double t = double(i) / kRate;
        double f = note.from + (note.to - note.from) * (t / note.seconds);
        phase += 2 * kPi * f / kRate;
        double envelope = std::min(1.0, t / 0.005) * std::exp(-4.0 * t / note.seconds);
        double wave
            = std::sin(phase) + note.harmonics * std::sin(2 * phase) + 0.5 * note.harmonics * std::sin(3 * phase);
        mix[first + i] += gain * envelope * wave;
    }
}

DecodedSound toSound(const std::vector<double>& mix, int channels)
{
    DecodedSound sound;
    sound.channels = channels;
    sound.sampleRate = kRate;
    double peak = 0;
    for (double v : mix)
        peak = std::max(peak, std::fabs(v));
    double scale = peak > 0 ? 0.7 / peak : 0;
    for (size_t i = 0; i < mix.size(); ++i) {
        auto sample = int16_t(std::lround(mix[i] * scale * 32767));
        for (int c = 0; c < channels; ++c)
            sound.samples.push_back(sample);
    }
    return sound;
}

struct Effect {
    std::string name;
    std::vector<std::pair<double, Note>> notes; // start time and note
};

std::vector<Effect> effects()
{
    std::vector<Effect> list = {
        { "button_click.caf", { { 0, { 1800, 1200, 0.05, 0.1 } } } },
        { "button_cancel.caf", { { 0, { 700, 400, 0.12 } } } },
        { "carrot.caf", { { 0, { 660, 660, 0.12 } }, { 0.1, { 990, 990, 0.2 } } } },
        { "cash.caf", { { 0, { 1320, 1320, 0.08, 0.6 } }, { 0.07, { 1760, 1760, 0.25, 0.6 } } } },
        { "check_in.caf", { { 0, { 523, 523, 0.15 } }, { 0.12, { 659, 659, 0.15 } }, { 0.24, { 784, 784, 0.3 } } } },
        { "cheers.caf", { { 0, { 392, 784, 0.5, 0.5 } }, { 0.1, { 494, 988, 0.5, 0.5 } } } },
        { "Hammer.caf", { { 0, { 180, 90, 0.09, 0.9 } }, { 0.2, { 180, 90, 0.09, 0.9 } } } },
        { "loot.caf", { { 0, { 880, 1760, 0.3 } } } },
        { "steam_train.caf", { { 0, { 440, 415, 0.6, 0.8 } }, { 0, { 554, 523, 0.6, 0.8 } } } },
        { "xp.caf", { { 0, { 1046, 1046, 0.1 } }, { 0.08, { 1318, 1318, 0.1 } }, { 0.16, { 1568, 1568, 0.25 } } } },
        { "bunny.caf", { { 0, { 900, 1300, 0.12 } }, { 0.14, { 1000, 1400, 0.12 } } } },
        { "cat.caf", { { 0, { 600, 900, 0.35, 0.5 } } } },
        { "bird.caf", { { 0, { 2500, 3200, 0.08 } }, { 0.1, { 2600, 3400, 0.08 } } } },
    };
    // Nine "gibberish" babbles: short syllables at pitches of their own.
    for (int k = 1; k <= 9; ++k) {
        Effect babble { "gibberish0" + std::to_string(k) + ".caf", {} };
        for (int s = 0; s < 3 + k % 3; ++s) {
            double base = 300 + 40 * k + 60 * ((s * 7 + k) % 5);
            babble.notes.push_back({ s * 0.09, { base, base * 1.2, 0.08, 0.5 } });
        }
        list.push_back(babble);
    }
    return list;
}

// About four seconds of a gentle tune over a bass line, in stereo.
DecodedSound music()
{
    std::vector<double> mix;
    const double melody[] = { 523, 587, 659, 784, 659, 587, 523, 440, 523, 587, 659, 523, 494, 440, 494, 523 };
    const double bass[] = { 131, 110, 147, 98 };
    for (int i = 0; i < 16; ++i)
        addNote(mix, i * 0.25, { melody[i], melody[i], 0.3, 0.2 }, 0.5);
    for (int i = 0; i < 4; ++i)
        addNote(mix, i * 1.0, { bass[i], bass[i], 1.0, 0.6 }, 0.6);
    mix.resize(size_t(4.0 * kRate), 0.0);
    return toSound(mix, 2);
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path folder;
    CLI::App app("Writes the sample pack's sounds, made from simple synthesis.", "qv-sounds");
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--out", folder, "The folder to write them into (created when missing)")
        ->required()
        ->type_name("DIR");
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    if (folderError)
        return platform::CommandLine::fail("qv-sounds", folder.string() + ": " + folderError.message());
    int failures = 0;
    auto write = [&](const std::string& name, const DecodedSound& sound, SoundContainer container) {
        if (platform::Expected<void> written
            = platform::audio::writeSoundFile((folder / name).string(), sound, container);
            !written) {
            std::fprintf(stderr, "qv-sounds: %s\n", written.error().localizedDescription().c_str());
            ++failures;
            return;
        }
        std::printf("%s\n", name.c_str());
    };
    // Silence is real silence, a tenth of a second long.
    write("silence.caf", toSound(std::vector<double>(kRate / 10, 0.0), 1), SoundContainer::CAFLinearPCM);
    for (const Effect& effect : effects()) {
        std::vector<double> mix;
        for (const auto& [start, note] : effect.notes)
            addNote(mix, start, note, 1.0);
        write(effect.name, toSound(mix, 1), SoundContainer::CAFLinearPCM);
    }
    write("QV_Background_Music.m4a", music(), SoundContainer::OggVorbis);
    return failures ? 1 : 0;
}
