#pragma once
// Sound effects and music: synthesized mono samples and their Ogg Vorbis encoding.
#include <cstdint>
#include <vector>

#include "Manifest.h"

constexpr int AUDIO_RATE = 22050;

// Samples in [-1, 1] for a sound row (makers synth, jingle, boom, squawk, munch, bells) or a
// music row (maker song). Unknown maker: std::runtime_error.
std::vector<float> synthesize(const ManifestRow& row);
// Ogg Vorbis, mono, AUDIO_RATE, with a fixed stream serial number (byte-identical output).
std::vector<uint8_t> encodeOgg(const std::vector<float>& samples, float quality, int serial);
