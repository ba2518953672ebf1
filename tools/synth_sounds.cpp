// Synthesises the alert sounds of a recipe file (data/sounds.txt) into WAV files:
//
//     vx_synth_sounds RECIPE OUTPUT_DIR
//
// Each sound is a sequence of parts: sine tones (one or more frequencies mixed) or silence, each
// with a short fade in and out so that no part clicks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Samples per second. Part lengths, fade length and the WAV header all derive from it, so pitch
// and duration stay right if it changes.
constexpr int kRate = 22050;
constexpr double kVolume = 0.35;
constexpr double kFadeMs = 8;

// Writes the low byte first, the order WAV requires, whatever the byte order of the host.
void put16(std::ofstream &out, std::uint16_t v)
{
    const char bytes[] = { char(v & 0xff), char(v >> 8) };
    out.write(bytes, 2);
}

void put32(std::ofstream &out, std::uint32_t v)
{
    put16(out, std::uint16_t(v & 0xffff));
    put16(out, std::uint16_t(v >> 16));
}

// A failed open leaves the stream in a failed state through all later writes, so the check at the
// end reports it too.
bool writeWav(const std::string &path, const std::vector<std::int16_t> &samples)
{
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t bytes = std::uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk header make 36.
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kRate);
    // Bytes per second: 22050 mono samples of 2 bytes give 44100.
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, bytes);
    for (std::int16_t s : samples)
        put16(out, std::uint16_t(s));
    return bool(out);
}

// "440+480@800" or "-@400"; false when the part is malformed.
bool addPart(const std::string &part, std::vector<std::int16_t> &samples)
{
    const auto at = part.find('@');
    if (at == std::string::npos)
        return false;
    // std::stoi and std::stod throw on text that is not a number; main catches that and reports it
    // as a bad part.
    const int ms = std::stoi(part.substr(at + 1));
    const std::string tones = part.substr(0, at);
    std::vector<double> frequencies;
    if (tones != "-") {
        std::stringstream list(tones);
        std::string f;
        while (std::getline(list, f, '+'))
            frequencies.push_back(std::stod(f));
    }
    // 800 ms gives 22050 * 800 / 1000 = 17640 samples.
    const int count = kRate * ms / 1000;
    const int fade = int(kRate * kFadeMs / 1000);
    for (int i = 0; i < count; ++i) {
        double value = 0;
        for (double f : frequencies)
            value += std::sin(2 * std::numbers::pi * f * i / kRate);
        // The mean keeps mixed tones within -1 to 1, so the scaled sample fits 16 bits. Silence
        // has no frequencies and must skip the division by zero.
        if (!frequencies.empty())
            value /= double(frequencies.size());
        // The gain rises from 0 over 176 samples and falls back to 0 at the last one; sample 88 of
        // a long part gets 0.5.
        const double edge = std::min({ 1.0, double(i) / fade, double(count - 1 - i) / fade });
        samples.push_back(std::int16_t(std::lround(value * edge * kVolume * 32767)));
    }
    // A zero or negative length has added no samples by now and is refused here.
    return ms > 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: vx_synth_sounds RECIPE OUTPUT_DIR\n";
        return 2;
    }
    std::ifstream recipe(argv[1]);
    if (!recipe) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string line;
    int made = 0;
    while (std::getline(recipe, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::stringstream words(line);
        std::string name, part;
        words >> name;
        std::vector<std::int16_t> samples;
        while (words >> part) {
            try {
                if (!addPart(part, samples))
                    throw std::invalid_argument(part);
            } catch (const std::exception &) {
                std::cerr << name << ": bad part " << part << "\n";
                return 1;
            }
        }
        if (!writeWav(std::string(argv[2]) + "/" + name + ".wav", samples)) {
            std::cerr << "cannot write " << name << "\n";
            return 1;
        }
        ++made;
    }
    // A recipe without a single sound counts as a failure.
    return made > 0 ? 0 : 1;
}
