/*
 * Decodes and encodes JPEG data in memory through libjpeg. Decoding reads from a source whose
 * buffer is complete from the start, so its callbacks have nothing to load. Errors leave libjpeg
 * through raise, which jumps back to the setjmp in decode or encode; that branch destroys the
 * libjpeg struct, hands the message to the caller and returns false.
 */
#include "graphics/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// libjpeg's error fields plus the way back to our frame.
struct ErrorManagerJmp {
  // Must stay the first member: cinfo->err points at pub, and the handlers cast that pointer back
  // to the whole struct.
  jpeg_error_mgr pub;
  jmp_buf back;
  char message[JMSG_LENGTH_MAX];
  const char* function;
};

void raise(j_common_ptr cinfo, const char* function) {
  ErrorManagerJmp* err = reinterpret_cast<ErrorManagerJmp*>(cinfo->err);
  err->function = function;
  // libjpeg requires error_exit not to return, so control goes straight back to the setjmp frame,
  // skipping the C frames between.
  std::longjmp(err->back, 1);
}

void my_error_exit(j_common_ptr cinfo) {
  ErrorManagerJmp* err = reinterpret_cast<ErrorManagerJmp*>(cinfo->err);
  cinfo->err->format_message(cinfo, err->message);
  raise(cinfo, "my_error_exit");
}

void kb_init_source(j_decompress_ptr) {}
void kb_term_source(j_decompress_ptr) {}

// All data is in the buffer from the start: needing more means the file is cut short.
boolean kb_fill_input_buffer(j_decompress_ptr cinfo) {
  ErrorManagerJmp* err = reinterpret_cast<ErrorManagerJmp*>(cinfo->err);
  std::snprintf(err->message, sizeof(err->message), "%s", "Should not ever be called.");
  raise(reinterpret_cast<j_common_ptr>(cinfo), "kb_fill_input_buffer");
  return FALSE;
}

void kb_skip_input_data(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  // A skip past the end is cut to what is left; the next read then finds an empty buffer and fails
  // through kb_fill_input_buffer.
  size_t skip = size_t(count) < src->bytes_in_buffer ? size_t(count) : src->bytes_in_buffer;
  src->next_input_byte += skip;
  src->bytes_in_buffer -= skip;
}

}  // namespace

bool JpegCodec::decode(const uint8_t* data, uint32_t size, JpegImage& out) {
  jpeg_decompress_struct cinfo;
  ErrorManagerJmp err;
  jpeg_source_mgr source;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = my_error_exit;
  err.message[0] = 0;
  err.function = "";
  // Set before jpeg_create_decompress, since creation can already raise an error and needs a valid
  // place to jump to.
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&cinfo);
    out.pixels.reset();
    out.error = err.message;
    out.errorFunction = err.function;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  source.next_input_byte = data;
  source.bytes_in_buffer = size;
  source.init_source = kb_init_source;
  source.fill_input_buffer = kb_fill_input_buffer;
  source.skip_input_data = kb_skip_input_data;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = kb_term_source;
  cinfo.src = &source;

  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  uint64_t pixels = uint64_t(cinfo.output_width) * cinfo.output_height;
  // Greyscale (1 component) and CMYK (4) are refused here. The limit of 2^26 pixels still lets
  // 8192 x 8192 through.
  if (cinfo.output_components != 3 || pixels > MAX_PIXELS) {
    std::snprintf(err.message, sizeof(err.message), "%s",
                  cinfo.output_components != 3 ? "Not implemented." : "JPEG is too large.");
    jpeg_destroy_decompress(&cinfo);
    out.error = err.message;
    out.errorFunction = "MemoryImageFile::loadJPG";
    return false;
  }
  out.width = int32_t(cinfo.output_width);
  out.height = int32_t(cinfo.output_height);
  out.pixels.reset(new UColor[pixels]);
  // The row belongs to libjpeg's image pool and is freed with it, so no delete is needed here.
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * 3, 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    jpeg_read_scanlines(&cinfo, row, 1);
    // output_scanline has already moved past the row just read, hence the - 1.
    UColor* target = &out.pixels[size_t(cinfo.output_scanline - 1) * cinfo.output_width];
    const JSAMPLE* s = row[0];
    for (JDIMENSION x = 0; x < cinfo.output_width; x++, s += 3)
      target[x] = UColor::fromARGB(0xFF, s[0], s[1], s[2]);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool JpegCodec::encode(const UColor* pixels, int32_t width, int32_t height, int quality,
                       std::vector<uint8_t>& out, std::string& error) {
  jpeg_compress_struct cinfo;
  ErrorManagerJmp err;
  unsigned char* buffer = nullptr;
  unsigned long bufferSize = 0;
  // Built before setjmp, so an error jump does not bypass its construction or destructor. A width
  // of 0 still gets one pixel of room; libjpeg then rejects the empty image.
  std::vector<JSAMPLE> row(size_t(width > 0 ? width : 1) * 3);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = my_error_exit;
  err.message[0] = 0;
  if (setjmp(err.back)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    error = err.message;
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &bufferSize);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that comes first; they also set a quality, so
  // jpeg_set_quality must follow.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const UColor* source = pixels + size_t(cinfo.next_scanline) * size_t(width);
    for (int32_t x = 0; x < width; x++) {
      row[3 * x] = source[x].getR();
      row[3 * x + 1] = source[x].getG();
      row[3 * x + 2] = source[x].getB();
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  out.assign(buffer, buffer + bufferSize);
  jpeg_destroy_compress(&cinfo);
  // jpeg_mem_dest allocated this with malloc and leaves it to the caller, so it is freed once
  // copied into out.
  std::free(buffer);
  return true;
}
