// Sound effect synthesis: oscillators with pitch sweeps, noise, envelopes and a one-pole filter.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Audio.h"

namespace {

constexpr double TAU = 6.283185307179586;

// Returns one sample for a phase counted in cycles, of which only the fraction matters. An unknown
// wave name falls through to a sine. Only "noise" draws from rng, and it ignores the phase.
double oscillator(const std::string& wave, double phase, std::mt19937& rng) {
  double p = phase - std::floor(phase);
  if (wave == "square") return p < 0.5 ? 0.6 : -0.6;
  if (wave == "saw") return 2 * p - 1;
  if (wave == "tri") return 4 * std::fabs(p - 0.5) - 1;
  if (wave == "noise") return double(rng() % 20001) / 10000.0 - 1;
  return std::sin(TAU * p);
}

// Equal temperament around note 69 at 440 Hz, so 12 notes up doubles the pitch: 81 gives 880 Hz.
double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

// Times are in seconds and pitches in Hz. Keep the order of the leading fields: boom, munch and
// bells fill wave, f0, f1, dur, attack and decay by position.
struct Voice {
  std::string wave = "sine";
  double f0 = 440, f1 = 440, dur = 0.2, attack = 0.005, decay = 0, vibrato = 0, depth = 0;
  double noise = 0, lowpass = 1, tone = 0;
  bool crackle = false, loop = false;
};

Voice voiceOf(const ManifestRow& row) {
  Voice v;
  v.wave = row.arg("wave", "sine");
  v.f0 = row.number("f0", 440);
  // Falls back to f0, so a row that gives only f0 holds a steady pitch.
  v.f1 = row.number("f1", v.f0);
  v.dur = row.number("dur", 0.2);
  v.attack = row.number("attack", 0.005);
  v.decay = row.number("decay", 0);
  v.vibrato = row.number("vibrato", 0);
  v.depth = row.number("depth", 0);
  v.noise = row.number("noise", 0);
  v.lowpass = row.number("lowpass", 1);
  v.tone = row.number("tone", 0);
  v.crackle = row.number("crackle", 0) > 0;
  v.loop = row.number("loop", 0) > 0;
  return v;
}

// One voice: exponential pitch sweep, attack then exponential decay (or a plain release).
std::vector<float> render(const Voice& v, uint32_t seed) {
  // A generator local to the call makes the same voice and seed give the same samples.
  std::mt19937 rng(seed);
  size_t n = size_t(v.dur * AUDIO_RATE);
  std::vector<float> out(n);
  double phase = 0, filtered = 0;
  for (size_t i = 0; i < n; i++) {
    double t = double(i) / AUDIO_RATE, k = t / v.dur;
    // The sweep moves by equal ratios: from 900 to 600 Hz, the halfway point is about 735 Hz, not
    // 750. Vibrato then scales the pitch by up to depth either way.
    double f = v.f0 * std::pow(v.f1 / v.f0, k) * (1 + v.depth * std::sin(TAU * v.vibrato * t));
    // Summing the phase step by step keeps the wave continuous while the frequency changes.
    phase += f / AUDIO_RATE;
    double s = oscillator(v.wave, phase, rng);
    if (v.noise > 0) s = s * (1 - v.noise) + v.noise * oscillator("noise", 0, rng);
    if (v.tone > 0) s = s * (1 - v.tone) + v.tone * std::sin(TAU * phase);
    // About 85 in 100 samples drop to 15 percent of their level, leaving scattered louder ones as
    // the crackle.
    if (v.crackle && rng() % 100 < 85) s *= 0.15;
    // Each output moves the fraction lowpass of the way to the input, so 1 leaves the signal
    // unfiltered and smaller values muffle it.
    filtered += v.lowpass * (s - filtered);
    // The floor on attack avoids dividing by zero. After the attack, a positive decay is the time
    // in which the level falls to about 37 percent; without one, the last 0.02 s fade out
    // linearly.
    double env = std::min(1.0, t / std::max(v.attack, 1e-4));
    if (v.loop) env = 1;  // loops keep a steady level so the seam is silent
    else if (v.decay > 0) env *= std::exp(-std::max(0.0, t - v.attack) / v.decay);
    else env *= std::min(1.0, (v.dur - t) / 0.02);
    out[i] = float(0.7 * filtered * env);
  }
  return out;
}

// Adds part to out starting at sample `at`, growing out with silence when needed. Sums may pass 1;
// synthesize clamps them at the end.
void mixInto(std::vector<float>& out, const std::vector<float>& part, size_t at, float gain = 1) {
  if (out.size() < at + part.size()) out.resize(at + part.size(), 0.0f);
  for (size_t i = 0; i < part.size(); i++) out[at + i] += gain * part[i];
}

std::vector<double> numbers(const std::string& list) {
  std::vector<double> values;
  std::string item;
  std::istringstream stream(list);
  while (std::getline(stream, item, ',')) values.push_back(std::stod(item));
  return values;
}

std::vector<float> synth(const ManifestRow& row) { return render(voiceOf(row), uint32_t(row.number("seed", 1))); }

// A short melody of notes (MIDI numbers), each `step` seconds, ringing out a little.
std::vector<float> jingle(const ManifestRow& row) {
  Voice v;
  v.wave = row.arg("wave", "square");
  double step = row.number("step", 0.1);
  // Notes outlast their step, so they overlap: at step 0.1 each lasts 0.16 s while the next starts
  // after 0.1 s.
  v.dur = step * 1.6;
  v.decay = step * 0.6;
  v.lowpass = 0.5;
  std::vector<float> out;
  std::vector<double> notes = numbers(row.arg("notes", "72"));
  for (size_t i = 0; i < notes.size(); i++) {
    v.f0 = v.f1 = midiHz(notes[i]);
    // The last note rings longer: at step 0.1 its decay goes from 0.06 to 0.15 s and its length
    // from 0.16 to 0.32 s.
    if (i + 1 == notes.size()) v.decay *= 2.5, v.dur *= 2;
    mixInto(out, render(v, 1), size_t(i * step * AUDIO_RATE), 0.8f);
  }
  return out;
}

// Explosion or impact: filtered noise with a falling low thump.
std::vector<float> boom(const ManifestRow& row) {
  Voice noise;
  noise.wave = "noise";
  noise.dur = row.number("dur", 1);
  noise.decay = noise.dur * 0.3;
  noise.lowpass = row.number("lowpass", 0.3);
  Voice thump;
  thump.f0 = row.number("f0", 80);
  thump.f1 = thump.f0 * 0.4;
  thump.dur = noise.dur;
  thump.decay = noise.dur * 0.25;
  // The noise seed comes from the thump's pitch, so rows with different whole-number f0 values get
  // different noise.
  std::vector<float> out = render(noise, uint32_t(thump.f0));
  mixInto(out, render(thump, 2), 0, 0.9f);
  if (row.number("ring", 0) > 0) {
    Voice ring{"sine", row.number("ring", 0), row.number("ring", 0), noise.dur, 0.005, noise.dur * 0.3};
    mixInto(out, render(ring, 3), 0, 0.3f);
  }
  // tanh bends loud peaks smoothly towards 1 instead of cutting them off: a sum of 1.0 becomes
  // about 0.91.
  for (float& s : out) s = float(std::tanh(1.5 * s));
  return out;
}

// A clucking squawk: a nasal sawtooth sliding down with a fast warble.
std::vector<float> squawk(const ManifestRow& row) {
  Voice v;
  v.wave = "saw";
  v.f0 = row.number("f0", 900);
  v.f1 = row.number("f1", 600);
  v.dur = row.number("dur", 0.2);
  v.attack = 0.01;
  v.decay = v.dur * 0.5;
  v.vibrato = 35;
  v.depth = 0.06;
  v.lowpass = 0.45;
  v.noise = 0.1;
  std::vector<float> out = render(v, 4);
  Voice overtone = v;
  // Slightly more than an octave up, so 900 Hz pairs with 1809 Hz and beats against the sawtooth's
  // own second harmonic at 1800 Hz.
  overtone.f0 *= 2.01;
  overtone.f1 *= 2.01;
  mixInto(out, render(overtone, 5), 0, 0.35f);
  return out;
}

// Chewing: a few short muffled noise bites.
std::vector<float> munch(const ManifestRow& row) {
  int bites = int(row.number("bites", 3));
  // Each bite lasts 0.09 s and starts 0.13 s after the previous one, leaving short gaps. Seeds are
  // ten times the row's seed plus the bite index, so bites differ from each other.
  Voice v{"noise", 0, 0, 0.09, 0.005, 0.025};
  v.lowpass = 0.12;
  std::vector<float> out;
  for (int i = 0; i < bites; i++)
    mixInto(out, render(v, uint32_t(row.number("seed", 1)) * 10 + uint32_t(i)), size_t(i * 0.13 * AUDIO_RATE), 1.2f);
  return out;
}

// Sleigh bells: many short bright metallic pings.
std::vector<float> bells(const ManifestRow& row) {
  std::mt19937 rng(uint32_t(row.number("seed", 1)));
  std::vector<float> out(size_t(row.number("dur", 1) * AUDIO_RATE), 0.0f);
  for (int i = 0; i < 24; i++) {
    Voice ping{"sine", 0, 0, 0.15, 0.002, 0.04};
    ping.f0 = ping.f1 = 3000 + double(rng() % 2000);
    // Start points are limited so that a whole 0.15 s ping fits inside the buffer, which means dur
    // has to be longer than 0.15.
    size_t at = size_t(rng() % (out.size() - size_t(0.15 * AUDIO_RATE)));
    mixInto(out, render(ping, 6), at, 0.4f);
  }
  return out;
}

}  // namespace

// Declared outside the anonymous namespace because it needs external linkage.
std::vector<float> makeSong(const ManifestRow& row);

std::vector<float> synthesize(const ManifestRow& row) {
  // Keyed by the row's maker and built once, on the first call. A new kind of sound needs an entry
  // here.
  static const std::map<std::string, std::function<std::vector<float>(const ManifestRow&)>> makers = {
      {"synth", synth}, {"jingle", jingle}, {"boom", boom}, {"squawk", squawk},
      {"munch", munch}, {"bells", bells},   {"song", makeSong}};
  auto maker = makers.find(row.maker);
  if (maker == makers.end()) throw std::runtime_error("no sound maker '" + row.maker + "' for " + row.name);
  std::vector<float> samples = maker->second(row);
  for (float& s : samples) s = std::clamp(s, -1.0f, 1.0f);
  return samples;
}
