/*
 * Encodes mono float samples as an Ogg Vorbis stream in memory. The three header packets go out
 * first, then the samples pass in chunks through analysis and bitrate management into packets,
 * which the Ogg stream groups into pages. Each finished page is appended to the result.
 */
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

#include "Audio.h"

namespace {

// Copied at once because the page only points into the stream's own buffers, which later calls
// reuse.
void appendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> encodeOgg(const std::vector<float>& samples, float quality, int serial) {
  vorbis_info info;
  vorbis_info_init(&info);
  // On failure only `info` exists yet, so it is all there is to release.
  if (vorbis_encode_init_vbr(&info, 1, AUDIO_RATE, quality) != 0) {
    vorbis_info_clear(&info);
    throw std::runtime_error("vorbis_encode_init_vbr failed");
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);

  std::vector<uint8_t> out;
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  // Flushing forces the headers out even if their page is not full, since Vorbis requires audio to
  // begin on a new page.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) appendPage(out, page);

  const size_t chunk = 1024;
  for (size_t at = 0;; at += chunk) {
    // 2500 samples go in as 1024, 1024 and 452, then 0 marks the end. Empty input reaches the end
    // mark on the first pass.
    size_t n = at < samples.size() ? std::min(chunk, samples.size() - at) : 0;
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);  // end of stream
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, int(n));
      std::copy(samples.begin() + long(at), samples.begin() + long(at + n), buffer[0]);
      vorbis_analysis_wrote(&dsp, int(n));
    }
    // One write may complete no block or several, so everything that is ready is drained before
    // the next chunk.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) appendPage(out, page);
      }
    }
    // Leaves only after the drain above, otherwise the last blocks would be lost.
    if (n == 0) break;
  }
  while (ogg_stream_flush(&stream, &page)) appendPage(out, page);
  // Released in reverse order of setup; `info` goes last because the encoder state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}
