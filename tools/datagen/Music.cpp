// Music loops: a chord progression with bass, pad, arpeggio, melody and drums.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Audio.h"

namespace {

constexpr double TAU = 6.283185307179586;

// Times are in seconds and pitch is a MIDI note number; drums pass pitch 0 because their sound
// ignores it.
struct Note {
  double start, length, pitch, gain;
  int instrument;  // 0 bass, 1 pad, 2 lead, 3 kick, 4 snare, 5 hat
};

// Semitone offsets of the seven scale steps; any unknown mode gives natural minor. pitchOf()
// relies on there being exactly seven.
std::vector<int> scaleOf(const std::string& mode) {
  if (mode == "major") return {0, 2, 4, 5, 7, 9, 11};
  if (mode == "dorian") return {0, 2, 3, 5, 7, 9, 10};
  return {0, 2, 3, 5, 7, 8, 10};
}

double pitchOf(const std::vector<int>& scale, int root, int degree) {
  // Rounds down for negative degrees too, so `step` stays within 0 to 6. Degree -1 gives octave -1
  // and step 6, which in minor is root - 12 + 10.
  int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
  int step = degree - octave * 7;
  return root + 12 * octave + scale[size_t(step)];
}

double sample(int instrument, double t, double hz, std::mt19937& rng) {
  double p = hz * t;
  switch (instrument) {
    case 0: return 0.6 * std::sin(TAU * p) + 0.3 * std::sin(TAU * 2 * p) * std::exp(-t * 8);
    // The second sine is 0.4% sharp, so the two drift in and out of phase and the pad shimmers.
    case 1: return 0.25 * (std::sin(TAU * p) + std::sin(TAU * p * 1.004) + 0.5 * std::sin(TAU * p * 2));
    case 2: return (p - std::floor(p) < 0.5 ? 0.35 : -0.35) + 0.2 * std::sin(TAU * p);
    // The extra phase term makes the pitch fall quickly from about 98 Hz to 50 Hz, the thump of a
    // kick.
    case 3: return std::sin(TAU * 50 * t + 10 * (1 - std::exp(-t * 30)));
    // White noise from -1 to 1 for snare and hat, the only instruments that draw from the
    // generator.
    default: return double(rng() % 2001) / 1000.0 - 1;
  }
}

double envelope(int instrument, double t, double length) {
  switch (instrument) {
    // The pad fades in over 0.15 s and reaches zero exactly at the note's end.
    case 1: return std::min(1.0, t / 0.15) * std::min(1.0, (length - t) / 0.2);
    case 3: return std::exp(-t * 18);
    case 4: return std::exp(-t * 25);
    case 5: return std::exp(-t * 60);
    // Bass and lead decay, with a 10 ms rise and a 30 ms release so that notes do not click at
    // their edges.
    default: return std::min(1.0, t / 0.01) * std::exp(-t * 3) * std::min(1.0, (length - t) / 0.03);
  }
}

void renderNote(std::vector<float>& out, const Note& note, bool wrap, std::mt19937& rng) {
  // Equal temperament around A4: pitch 69 gives 440 Hz and 57 gives 220 Hz.
  double hz = 440.0 * std::pow(2.0, (note.pitch - 69) / 12);
  size_t start = size_t(note.start * AUDIO_RATE), n = size_t(note.length * AUDIO_RATE);
  // Pad, lead and kick go through a low-pass that moves 35% of the way to each new sample, the
  // snare 60%. The bass is left unfiltered.
  double smooth = 0, cutoff = note.instrument == 4 ? 0.6 : note.instrument == 5 ? 1.0 : 0.35;
  for (size_t i = 0; i < n; i++) {
    size_t at = start + i;
    // A note running past the end either continues at the start of the loop or is cut off.
    if (at >= out.size()) {
      if (!wrap) break;
      at %= out.size();
    }
    double t = double(i) / AUDIO_RATE;
    double s = sample(note.instrument, t, hz, rng);
    if (note.instrument == 5) {  // one-pole high-pass: a hiss
      double x = s;
      s = x - smooth;
      smooth += 0.3 * (x - smooth);
    } else if (note.instrument >= 1) smooth += cutoff * (s - smooth), s = smooth;
    // Notes are added to what is already there, so overlapping ones mix.
    out[at] += float(note.gain * s * envelope(note.instrument, t, note.length));
  }
}

std::vector<Note> compose(const ManifestRow& row) {
  // The seed fixes the whole song. One more or one fewer draw anywhere below changes everything
  // drawn after it.
  std::mt19937 rng(uint32_t(row.number("seed", 1)));
  std::string mode = row.arg("mode", "minor");
  std::vector<int> scale = scaleOf(mode);
  int root = int(row.number("root", 57)), bars = int(row.number("bars", 16));
  // Seconds per beat: tempo 120 gives 0.5, so a bar of four beats lasts 2 s.
  double beat = 60.0 / row.number("tempo", 120);
  static const int progressions[4][4] = {{0, 5, 2, 6}, {0, 3, 4, 0}, {0, 5, 3, 4}, {0, 6, 5, 4}};
  const int* chords = progressions[rng() % 4];
  std::vector<Note> notes;
  // Degree 7 is the root one octave up. The walk carries on from bar to bar instead of restarting.
  int melody = 7;
  for (int bar = 0; bar < bars; bar++) {
    int degree = chords[bar % 4];
    double t0 = bar * 4 * beat;
    // Every second scale degree forms a triad: degree 0 in minor gives 0, 3 and 7 semitones.
    for (int i = 0; i < 3; i++)  // pad chord
      notes.push_back({t0, 4 * beat, pitchOf(scale, root, degree + 2 * i), 0.18, 1});
    // Two octaves below the root; the seventh eighth jumps four degrees up to the chord's fifth.
    for (int e = 0; e < 8; e++)  // bass eighths
      notes.push_back({t0 + e * beat / 2, beat / 2, pitchOf(scale, root - 24, degree + (e == 6 ? 4 : 0)), 0.35, 0});
    // Bars 0 to 3 are an intro without melody; after that bars 4-5, 8-13, 16-21 and so on have it,
    // and the arpeggio fills the rest.
    bool lead = bar >= 4 && bar % 8 < 6;
    for (int s = 0; lead && s < 8; s++) {  // melody: a walk over the chord's scale
      // Moves by -2 to 2 degrees and is held within 4 to 14. It also moves on the one step in
      // four, on average, that stays silent.
      melody += int(rng() % 5) - 2;
      melody = std::clamp(melody, 4, 14);
      if (rng() % 4) notes.push_back({t0 + s * beat / 2, beat / 2, pitchOf(scale, root, melody), 0.13, 2});
    }
    for (int s = 0; !lead && s < 16; s++)  // arpeggio sixteenths
      notes.push_back({t0 + s * beat / 4, beat / 4, pitchOf(scale, root + 12, degree + 2 * (s % 3)), 0.07, 2});
    for (int b = 0; b < 4; b++) {
      // Kick on beats 0 and 2, snare on 1 and 3. The silent ones are listed with gain 0 and
      // dropped by makeSong().
      notes.push_back({t0 + b * beat, 0.3, 0, b % 2 ? 0 : 0.7, 3});
      notes.push_back({t0 + b * beat, 0.2, 0, b % 2 ? 0.3 : 0, 4});
      notes.push_back({t0 + b * beat + beat / 2, 0.08, 0, 0.12, 5});
    }
  }
  return notes;
}

}  // namespace

// The song of a music row; with loop=1 note tails wrap round to the start so the loop is seamless.
std::vector<float> makeSong(const ManifestRow& row) {
  // Uses the same defaults for bars and tempo as compose(), and the two must agree or the loop
  // point misses the bar line. The defaults give 32 s.
  double seconds = row.number("bars", 16) * 4 * 60.0 / row.number("tempo", 120);
  std::vector<float> out(size_t(seconds * AUDIO_RATE), 0.0f);
  // Separate from compose()'s generator, so the noise does not affect which notes are chosen.
  std::mt19937 rng(99);
  bool wrap = row.number("loop", 1) > 0;
  for (const Note& note : compose(row))
    if (note.gain > 0) renderNote(out, note, wrap, rng);
  // i counts back from the last sample, which becomes 0; full volume is reached one second before
  // the end.
  if (!wrap)
    for (size_t i = 0; i < out.size() && i < size_t(AUDIO_RATE); i++)  // fade out at the end
      out[out.size() - 1 - i] *= float(i) / AUDIO_RATE;
  return out;
}
