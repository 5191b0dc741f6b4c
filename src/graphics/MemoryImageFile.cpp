/*
 * Decodes an image file into a top-first array of 32-bit pixels, edits it in place and encodes it
 * again. The file constructor picks a loader by name; the loader checks the header against the
 * byte count, fills pImageData and sets bHasAlpha, after which the raw file bytes are dropped.
 * halveSize and ditherTo work on that array, and the encoders flip the rows back to the
 * bottom-first order of BMP and TGA.
 */
#include "graphics/MemoryImageFile.h"

#include <algorithm>
#include <cstring>

#include "engine/DiskFile.h"
#include "engine/ErrorManager.h"
#include "engine/LittleEndian.h"
#include "engine/Logger.h"
#include "graphics/JpegCodec.h"

namespace {

// Fatal decode error in the form of QOV_ERROR, reported from the image file.
[[noreturn]] void imageError(const std::string& message, const char* function, int line) {
  ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", message.c_str(),
                      function, "MemoryImageFile", line);
}
#define IMAGE_ERROR(message) imageError((message), QOV_FUNCTION, __LINE__)


constexpr uint32_t TGA_HEADER = 18;
constexpr uint32_t BMP_HEADER = 54;

// BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets 16.
uint32_t bmpStride(int32_t width) { return (uint32_t(width) * 3 + 3) & ~3u; }

// Dimensions must be positive, below the pixel limit, and their data must lie within the file.
bool fitsInFile(int64_t w, int64_t h, uint64_t start, uint64_t rowBytes, uint64_t fileSize) {
  if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > JpegCodec::MAX_PIXELS) return false;
  // Testing start first keeps the unsigned subtraction from wrapping below zero.
  return start <= fileSize && rowBytes * uint64_t(h) <= fileSize - start;
}

}  // namespace

MemoryImageFile::MemoryImageFile(const std::string& fileName) : MemoryFile(fileName) {
  std::string name = fileName;
  toLowerCase(name);
  if (name.find(".tga") != std::string::npos)
    loadTGA();
  else if (name.find(".bmp") != std::string::npos)
    loadBMP();
  else if (name.find(".jpg") != std::string::npos)
    loadJPG();
  else
    IMAGE_ERROR(stringFormat("Unknown image format (%s).", name.c_str()));
  // The pixels now live in pImageData, so the file bytes are released; clearing pData and size
  // leaves no dangling pointer in the base class.
  delete[] pData;
  pData = nullptr;
  size = 0;
}

MemoryImageFile::MemoryImageFile(int32_t w, int32_t h) : MemoryFile(std::string()) {
  bHasAlpha = true;
  allocate(w, h);
  std::fill(pImageData, pImageData + size_t(width) * size_t(height), UColor(0xFF000000u));
}

MemoryImageFile::~MemoryImageFile() { delete[] pImageData; }

void MemoryImageFile::allocate(int32_t w, int32_t h) {
  QOV_ASSERT(w >= 0 && h >= 0);
  delete[] pImageData;
  width = w;
  height = h;
  // At least one element is allocated, so an image with a zero side still has a valid pointer to
  // delete.
  pImageData = new UColor[std::max<size_t>(size_t(w) * size_t(h), 1)];
}

void MemoryImageFile::loadTGA() {
  if (size < TGA_HEADER) IMAGE_ERROR("TGA header is cut short.");
  if (pData[2] != 2) IMAGE_ERROR("TGA is compressed.");
  if (pData[16] != 32) IMAGE_ERROR("TGA depth is not 32 bits");
  // Bit 5 of the descriptor marks top-first rows. The copy below assumes bottom-first rows and
  // would turn such an image upside down.
  if (pData[17] & 0x20) IMAGE_ERROR("TGA is flipped vertically.");
  // Read as signed 16-bit values: a side of 32768 or more turns negative and fitsInFile rejects
  // it.
  int32_t w = int16_t(getLE16(pData + 12));
  int32_t h = int16_t(getLE16(pData + 14));
  if (!fitsInFile(w, h, TGA_HEADER, uint64_t(w) * 4, size))
    IMAGE_ERROR(stringFormat("TGA of %dx%d pixels does not fit its %u bytes.", w, h, size));
  allocate(w, h);
  size_t rowBytes = size_t(w) * 4;
  // File row 0 is the bottom one: with h = 3 it lands in image row 2. TGA stores B, G, R, A, the
  // byte order of a little-endian ARGB word, so whole rows can be copied.
  for (int32_t r = 0; r < h; r++)
    std::memcpy(&pixel(0, h - 1 - r), pData + TGA_HEADER + rowBytes * r, rowBytes);
  bHasAlpha = true;
}

void MemoryImageFile::loadBMP() {
  // The highest header field read is the 16-bit depth at offset 28, so 30 bytes cover these reads.
  if (size < 30) IMAGE_ERROR("BMP header is cut short.");
  if (getLE16(pData + 28) != 24) IMAGE_ERROR("Only 24-bit BMPs are supported.");
  int32_t w = int32_t(getLE32(pData + 18));
  // A negative height means top-first rows in a BMP; fitsInFile refuses it along with zero.
  int32_t h = int32_t(getLE32(pData + 22));
  uint32_t start = getLE32(pData + 10);
  uint32_t stride = w > 0 ? bmpStride(w) : 0;
  if (!fitsInFile(w, h, start, stride, size))
    IMAGE_ERROR(stringFormat("BMP of %dx%d pixels does not fit its %u bytes.", w, h, size));
  allocate(w, h);
  for (int32_t r = 0; r < h; r++) {
    const uint8_t* s = pData + start + size_t(stride) * r;
    UColor* target = &pixel(0, h - 1 - r);
    for (int32_t x = 0; x < w; x++, s += 3) target[x] = UColor::fromARGB(0xFF, s[2], s[1], s[0]);
  }
  bHasAlpha = false;
}

void MemoryImageFile::loadJPG() {
  JpegImage image;
  if (!JpegCodec::decode(pData, size, image))
    imageError(image.error, image.errorFunction, __LINE__);
  delete[] pImageData;
  width = image.width;
  height = image.height;
  // Takes over the decoder's array, which came from new[] and so matches the delete[] in the
  // destructor.
  pImageData = image.pixels.release();
  bHasAlpha = false;
}

void MemoryImageFile::halveSize() {
  qovLog("MemoryImageFile::halveSize", "Halving texture size (original size: %dx%d)", width,
         height);
  // An odd last column or row is dropped: 5 x 3 becomes 2 x 1.
  int32_t w = width / 2, h = height / 2;
  UColor* halved = new UColor[std::max<size_t>(size_t(w) * size_t(h), 1)];
  for (int32_t y = 0; y < h; y++) {
    for (int32_t x = 0; x < w; x++) {
      const UColor block[4] = {pixel(2 * x, 2 * y), pixel(2 * x + 1, 2 * y),
                               pixel(2 * x, 2 * y + 1), pixel(2 * x + 1, 2 * y + 1)};
      uint32_t result = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 0;
        // Quartering each byte before adding keeps the sum within 4 * 63 = 252, so no channel
        // carries into the next one, alpha included.
        for (const UColor& c : block) sum += ((c.argb >> shift) & 0xFF) >> 2;
        result |= sum << shift;
      }
      halved[size_t(y) * w + x] = UColor(result);
    }
  }
  delete[] pImageData;
  pImageData = halved;
  width = w;
  height = h;
}

void MemoryImageFile::ditherTo12Bits() { ditherTo(0xF0, 0x0F); }
void MemoryImageFile::ditherTo15Bits() { ditherTo(0xF8, 0x07); }

// Floyd-Steinberg in sixteenths on blue, green and red; error rows carry one margin entry on
// each side, the left margin of the next row goes into that row's first pixel, the right one
// is dropped.
void MemoryImageFile::ditherTo(uint8_t mask, uint8_t remainderMask) {
  if (width <= 0 || height <= 0) return;
  size_t entries = size_t(width) + 2;
  // Bytes are wide enough: an entry collects at most 7 + 3 + 5 + 1 = 16 times an error of up to
  // 15, which is 240.
  std::vector<uint8_t> current(entries * 3, 0), next(entries * 3, 0);
  for (int32_t y = 0; y < height; y++) {
    for (int32_t x = 0; x < width; x++) {
      uint8_t* bytes = reinterpret_cast<uint8_t*>(&pixel(x, y));  // B, G, R, A
      size_t e = size_t(x) + 1;
      for (int c = 0; c < 3; c++) {
        // The carried error is in sixteenths, hence the shift. With mask 0xF0 a value of 91 keeps
        // 80 and leaves 11, spread as 77 right, 33 below left, 55 below and 11 below right.
        int value = std::min(bytes[c] + (current[e * 3 + c] >> 4), 255);
        bytes[c] = uint8_t(value & mask);
        uint8_t error = uint8_t(value & remainderMask);
        current[(e + 1) * 3 + c] += uint8_t(7 * error);
        next[(e - 1) * 3 + c] += uint8_t(3 * error);
        next[e * 3 + c] += uint8_t(5 * error);
        next[(e + 1) * 3 + c] += error;
      }
    }
    for (int c = 0; c < 3; c++) {
      next[3 + c] += next[c];
      next[c] = 0;
    }
    // The used row is zeroed before the swap, so it returns as an empty next row.
    std::fill(current.begin(), current.end(), 0);
    current.swap(next);
  }
}

std::vector<uint8_t> MemoryImageFile::encodeBMP() const {
  uint32_t stride = bmpStride(width);
  // Zero filling also supplies the row padding and the header fields not set below.
  std::vector<uint8_t> file(BMP_HEADER + size_t(stride) * height, 0);
  file[0] = 'B';
  file[1] = 'M';
  putLE32(&file[2], uint32_t(file.size()));
  putLE32(&file[10], BMP_HEADER);
  putLE32(&file[14], 40);
  putLE32(&file[18], uint32_t(width));
  putLE32(&file[22], uint32_t(height));
  putLE16(&file[26], 1);
  putLE16(&file[28], 24);
  for (int32_t r = 0; r < height; r++) {
    uint8_t* row = &file[BMP_HEADER + size_t(stride) * r];
    const UColor* source = pImageData + size_t(height - 1 - r) * width;
    for (int32_t x = 0; x < width; x++, row += 3) {
      row[0] = source[x].getB();
      row[1] = source[x].getG();
      row[2] = source[x].getR();
    }
  }
  return file;
}

std::vector<uint8_t> MemoryImageFile::encodeTGA() const {
  size_t rowBytes = size_t(width) * 4;
  std::vector<uint8_t> file(TGA_HEADER + rowBytes * height, 0);
  file[2] = 2;
  putLE16(&file[12], uint32_t(width));
  putLE16(&file[14], uint32_t(height));
  file[16] = 32;
  // The low bits announce 8 alpha bits; bit 5 stays clear for bottom-first rows, which loadTGA
  // requires.
  file[17] = 8;
  for (int32_t r = 0; r < height; r++)
    std::memcpy(&file[TGA_HEADER + rowBytes * r], pImageData + size_t(height - 1 - r) * width,
                rowBytes);
  return file;
}

bool MemoryImageFile::saveBMP(const std::string& fileName) const {
  std::vector<uint8_t> file = encodeBMP();
  return DiskFile::replaceFile(fileName, file.data(), file.size());
}

bool MemoryImageFile::saveTGA(const std::string& fileName) const {
  std::vector<uint8_t> file = encodeTGA();
  return DiskFile::replaceFile(fileName, file.data(), file.size());
}

bool MemoryImageFile::saveJPG(const std::string& fileName, int quality) const {
  std::vector<uint8_t> file;
  std::string error;
  // An encoder failure is logged and returned before anything is written to disk.
  if (!JpegCodec::encode(pImageData, width, height, quality, file, error)) {
    qovLog("MemoryImageFile::saveJPG", "WARNING: %s", error.c_str());
    return false;
  }
  return DiskFile::replaceFile(fileName, file.data(), file.size());
}
