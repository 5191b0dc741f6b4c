#pragma once
// Audio data made by the tests: 16-bit PCM WAV files and Ogg Vorbis files encoded with libvorbisenc.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "support/ByteFiles.h"

using Bytes = std::vector<uint8_t>;

inline void putLE(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Interleaved samples in [-1, 1] as a 16-bit PCM WAV file.
inline Bytes makeWav(const std::vector<float>& samples, int chans, int rate) {
  Bytes out = {'R', 'I', 'F', 'F'};
  putLE(out, static_cast<uint32_t>(36 + samples.size() * 2), 4);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
  putLE(out, 16, 4);
  putLE(out, 1, 2);
  putLE(out, chans, 2);
  putLE(out, rate, 4);
  putLE(out, rate * chans * 2, 4);
  putLE(out, chans * 2, 2);
  putLE(out, 16, 2);
  for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
  putLE(out, static_cast<uint32_t>(samples.size() * 2), 4);
  for (float s : samples) putLE(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767))), 2);
  return out;
}

inline std::vector<float> constantFrames(float value, long frames, int chans = 1) {
  return std::vector<float>(static_cast<size_t>(frames * chans), value);
}

// A mono sine of `period` frames per cycle.
inline std::vector<float> sineFrames(long frames, int period, float amplitude = 0.5f) {
  std::vector<float> out(static_cast<size_t>(frames));
  for (long i = 0; i < frames; ++i) out[i] = amplitude * std::sin(2.0 * M_PI * i / period);
  return out;
}

inline void appendPage(Bytes& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// Interleaved samples as an Ogg Vorbis file.
inline Bytes makeOgg(const std::vector<float>& samples, int chans, int rate) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, chans, rate, 0.5f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  Bytes out;
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) appendPage(out, page);
  long frames = static_cast<long>(samples.size()) / chans;
  for (long done = 0; done <= frames;) {
    long n = std::min(1024L, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < chans; ++c) buffer[c][i] = samples[(done + i) * chans + c];
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    done += n > 0 ? n : 1;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page)) appendPage(out, page);
      }
    }
  }
  while (ogg_stream_flush(&os, &page)) appendPage(out, page);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

