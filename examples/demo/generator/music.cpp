#include "music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace demo {

namespace {

constexpr double kTau = 2 * std::numbers::pi;
constexpr double kBeat = 0.5;  // seconds: 120 beats a minute
constexpr int kBeatsPerBar = 4;
constexpr int kBars = 4;

double Frequency(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

// One chord a bar: A minor, F major, C major, G major (root, third, fifth).
constexpr std::array<std::array<int, 3>, kBars> kChords = {{{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}}};
// The tune, one note a beat; 0 holds the note before.
constexpr std::array<int, kBars * kBeatsPerBar> kTune = {76, 0, 74, 72, 69, 72, 0, 77, 76, 0, 79, 76, 74, 71, 67, 0};

double Envelope(double age, double attack, double decay) {
  if (age < 0) return 0;
  if (age < attack) return age / attack;
  return std::exp(-(age - attack) / decay);
}

// A square wave with its corners rounded off by keeping the first three odd harmonics.
double SoftSquare(double phase) {
  return std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
}

double Triangle(double phase) {
  const double x = std::fmod(phase / kTau, 1.0);
  return x < 0.5 ? 4 * x - 1 : 3 - 4 * x;
}

}  // namespace

std::vector<int16_t> Music(double seconds) {
  const size_t count = static_cast<size_t>(seconds * kSampleRate);
  std::vector<int16_t> out(count);
  uint32_t noise = 0x1234567u;  // a fixed seed: the same file at every build
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / kSampleRate;
    const double loop = kBeat * kBeatsPerBar * kBars;
    const double inLoop = std::fmod(t, loop);
    const int beat = static_cast<int>(inLoop / kBeat);
    const int bar = beat / kBeatsPerBar;
    const double beatAge = inLoop - beat * kBeat;
    const auto& chord = kChords[size_t(bar)];

    // Bass: the chord's root an octave down, on every half beat.
    const double halfAge = std::fmod(beatAge, kBeat / 2);
    double mix = 0.22 * SoftSquare(kTau * Frequency(chord[0] - 12) * t) * Envelope(halfAge, 0.005, 0.12);

    // Arpeggio: root, third, fifth, third in quarter beats.
    const int step = static_cast<int>(inLoop / (kBeat / 4)) % 4;
    const int arpNote = chord[size_t(step == 3 ? 1 : step)] + 12;
    mix += 0.10 * Triangle(kTau * Frequency(arpNote) * t) * Envelope(std::fmod(inLoop, kBeat / 4), 0.003, 0.06);

    // Tune: a sine with a little vibrato, held through the beats marked 0.
    int noteBeat = beat;
    while (noteBeat > 0 && kTune[size_t(noteBeat)] == 0) --noteBeat;
    const double noteAge = inLoop - noteBeat * kBeat;
    const double vibrato = 1 + 0.004 * std::sin(kTau * 5.5 * t);
    mix += 0.25 * std::sin(kTau * Frequency(kTune[size_t(noteBeat)]) * vibrato * t) * Envelope(noteAge, 0.02, 0.6);

    // Drums: a falling sine on beats one and three, a noise tick on every off-beat.
    if (beat % 2 == 0) {
      const double kickPhase = kTau * (50 * beatAge + 60 * (1 - std::exp(-beatAge * 30)) / 30);
      mix += 0.45 * std::sin(kickPhase) * Envelope(beatAge, 0.001, 0.08);
    }
    noise = noise * 1664525u + 1013904223u;
    const double white = (int32_t(noise >> 8) - (1 << 23)) / double(1 << 23);
    const double offAge = beatAge - kBeat / 2;
    mix += 0.08 * white * Envelope(offAge, 0.001, 0.02);

    // A short fade at both ends so the track starts and stops without a click.
    const double edge = std::min({1.0, t / 0.05, (seconds - t) / 0.05});
    out[i] = static_cast<int16_t>(std::lround(std::clamp(mix * edge, -1.0, 1.0) * 30000));
  }
  return out;
}

}  // namespace demo
