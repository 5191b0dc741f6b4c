// Boundary values of the inlined varint, 16-bit float and vector paths, both ways: at the
// length changes of the encodings, at the very end of the data and cut one byte short.
#include <cmath>
#include <limits>
#include <memory>

#include "support/NetFixture.h"

namespace {

// The 7-bit-group encoding spelt out: the first group holds `firstBits` bits and `firstFlags`.
Bytes referenceVarint(uint32_t value, int firstBits, uint8_t firstFlags) {
  Bytes out{static_cast<uint8_t>((value & ((1u << firstBits) - 1)) | firstFlags)};
  for (value >>= firstBits; value != 0; value >>= 7) {
    out.back() |= 0x80;
    out.push_back(static_cast<uint8_t>(value & 0x7F));
  }
  return out;
}

}  // namespace

TEST(PacketBoundaryTest, VarintsAtEveryLengthChange) {
  struct Form {
    const char* name;
    void (*op)(Packet&, int32_t&);
    int firstBits;
    bool bSigned;
  };
  const Form forms[] = {
      {"doUInt", [](Packet& p, int32_t& v) { p.doUInt(v); }, 7, false},
      {"doInt", [](Packet& p, int32_t& v) { p.doInt(v); }, 6, true},
  };
  for (const Form& form : forms) {
    std::vector<int32_t> values{0, 1, 0x7FFFFFFF};
    for (int bits = form.firstBits; bits < 31; bits += 7) {
      values.push_back((1 << bits) - 1);
      values.push_back(1 << bits);
    }
    if (form.bSigned) {
      const size_t positives = values.size();
      for (size_t i = 0; i < positives; ++i) values.push_back(-values[i]);
    }
    for (int32_t value : values) {
      SCOPED_TRACE(std::string(form.name) + " " + std::to_string(value));
      const uint32_t magnitude =
          value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
      const Bytes bytes = referenceVarint(magnitude, form.firstBits, value < 0 ? 0x40 : 0);

      Packet writer(Packet::MODE_SKIP1, 8);
      int32_t v = value;
      form.op(writer, v);
      EXPECT_EQ(contentOf(writer), bytes);

      // Exactly at the end of the data, then followed by a byte that must stay unread.
      Bytes followed = bytes;
      followed.push_back(0x7F);
      const Bytes* readable[] = {&bytes, &followed};
      for (const Bytes* data : readable) {
        std::unique_ptr<Packet> r(readerOf(*data));
        int32_t read = 12345;
        form.op(*r, read);
        EXPECT_EQ(read, value);
        EXPECT_FALSE(r->hasError());
        EXPECT_EQ(r->getUnread(), static_cast<int>(data->size() - bytes.size()));
      }

      // One byte short: an error and a neutral value, nothing left to read.
      if (bytes.size() > 1) {
        std::unique_ptr<Packet> cut(readerOf(Bytes(bytes.begin(), bytes.end() - 1)));
        int32_t read = 12345;
        form.op(*cut, read);
        EXPECT_EQ(read, 0);
        EXPECT_TRUE(cut->hasError());
        EXPECT_FALSE(cut->hasMoreData());
      }
    }
  }
}

// Every 16-bit pattern reads as (-1)^s * 2^(e-15) * (1 + m/1024) and writes back to itself,
// except the magnitudes outside [3.1e-5, 130000], which write as the clamp bounds.
TEST(PacketBoundaryTest, HalfFloatsEveryPatternBothWays) {
  Packet reader(Packet::MODE_SKIP1, 2);
  Packet writer(Packet::MODE_SKIP1, 2);
  for (uint32_t h = 1; h <= 0xFFFF; ++h) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8)};
    std::memcpy(reader.getBuffer(), bytes, 2);
    reader.setReceived(2);
    float value = 0.0f;
    reader.doFloat(value);
    const int e = static_cast<int>((h >> 10) & 31);
    const float expected =
        (h & 0x8000 ? -1.0f : 1.0f) * std::ldexp(1.0f + static_cast<float>(h & 0x3FF) / 1024, e - 15);
    ASSERT_EQ(value, expected) << "pattern " << h;

    const uint32_t sign = h & 0x8000, magnitude = h & 0x7FFF;
    const uint32_t clamped = sign | (magnitude < 0x0010 ? 0x0010 : magnitude > 0x7FEF ? 0x7FEF : magnitude);
    writer.clear();
    writer.doFloat(value);
    ASSERT_EQ(contentOf(writer), (Bytes{uint8_t(clamped), uint8_t(clamped >> 8)})) << "pattern " << h;
  }

  const std::pair<float, Bytes> outsideTheRange[] = {
      {std::numeric_limits<float>::infinity(), {0xEF, 0x7F}},
      {-std::numeric_limits<float>::infinity(), {0xEF, 0xFF}},
      {std::numeric_limits<float>::denorm_min(), {0x10, 0x00}},
  };
  for (const auto& [value, bytes] : outsideTheRange) {
    float v = value;
    writer.clear();
    writer.doFloat(v);
    EXPECT_EQ(contentOf(writer), bytes) << value;
  }
}

// A vector is read in one go when all of it is there; cut short, its components are read as far
// as the data go and the rest are 0.
TEST(PacketBoundaryTest, VectorsAtAndPastTheEndOfTheData) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool bThree;
    Vec3 expected;
    bool bError;
  };
  const Case cases[] = {
      {"three at the end", {0x00, 0x3C, 0x00, 0x38, 0x00, 0xC1}, true, Vec3(1.0f, 0.5f, -2.5f), false},
      {"three, z cut", {0x00, 0x3C, 0x00, 0x38, 0x00}, true, Vec3(1.0f, 0.5f, 0.0f), true},
      {"two at the end", {0x00, 0x3C, 0x00, 0x38}, false, Vec3(1.0f, 0.5f, 0.0f), false},
      {"two, y cut", {0x00, 0x3C, 0x00}, false, Vec3(1.0f, 0.0f, 0.0f), true},
      {"two, nothing", {}, false, Vec3(0.0f, 0.0f, 0.0f), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Packet> r(readerOf(c.bytes));
    Vec3 v(7.0f, 7.0f, 7.0f);
    if (c.bThree)
      r->doVector3(v);
    else
      r->doVector2(v);
    EXPECT_EQ(v, c.expected);
    EXPECT_EQ(r->hasError(), c.bError);
    EXPECT_FALSE(r->hasMoreData());
  }
}
