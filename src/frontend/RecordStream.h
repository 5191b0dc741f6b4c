#pragma once
// Symmetric cursor over a fixed-size little-endian record image: each do... call writes the
// field at the cursor while writing, or reads it while reading, so one serialise function per
// record serves the file, the upload and the defaults. Reading past the end sets a sticky
// error and yields zeros; writing past the end is the program's own mistake (fatal).
#include <cstddef>
#include <cstdint>
#include <vector>

// A value read from a file brought into [low, high]; true when it had to change (the records'
// sanitize steps).
bool clampRecordValue(int32_t& value, int32_t low, int32_t high);

class RecordStream {
public:
  // A counter slot: one signed 32-bit value, little-endian in the first four bytes, zeros after.
  static constexpr size_t COUNTER_SLOT_SIZE = 264;

  RecordStream(uint8_t* bytes, size_t size, bool bWriting);
  RecordStream(const uint8_t* bytes, size_t size);  // reading only

  void doBytes(void* data, size_t n);
  void doByte(uint8_t& v) { doBytes(&v, 1); }
  void doChar(char& v) { doBytes(&v, 1); }
  void doInt32(int32_t& v);
  void doUInt32(uint32_t& v);
  void doInt64(int64_t& v);
  void doFloat(float& v);
  void doDouble(double& v);
  void doCounter(int32_t& v);
  // Unused or padding bytes: written as zeros, skipped when reading.
  void doZeros(size_t n);

  // The stored image of a record that has serialize(RecordStream&); it must fill it exactly.
  template <typename Record>
  static std::vector<uint8_t> imageOf(const Record& record, size_t size) {
    std::vector<uint8_t> image(size);
    RecordStream stream(image.data(), size, true);
    const_cast<Record&>(record).serialize(stream);
    stream.assertFilled();
    return image;
  }
  // Reads a record from an image; false, with nothing read, when its length is not `size`.
  template <typename Record>
  static bool readImage(Record& record, const uint8_t* bytes, size_t length, size_t size) {
    if (length != size) return false;
    RecordStream stream(bytes, length);
    record.serialize(stream);
    return !stream.hasError();
  }

  bool hasError() const { return bError; }
  size_t getOffset() const { return offset; }
  size_t getSize() const { return size; }
  bool isWriting() const { return bWriting; }

private:
  void assertFilled() const;
  uint8_t* at(size_t n);  // n bytes at the cursor, or null (sticky error) past the end

  uint8_t* bytes;
  size_t size;
  size_t offset = 0;
  bool bWriting;
  bool bError = false;
};
