// Encodes and decodes a typical replicated-object packet (a spawn command with a dozen mixed
// fields) and, as the baseline, memcpys the same fields raw into and out of a buffer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Vec3.h"
#include "net/Packet.h"

namespace {

struct Spawn {
  int32_t uid = 1234;
  int32_t kind = 17;
  int32_t health = -250;
  int32_t score = 90000;
  float angle = 1.25f;
  float speed = 310.5f;
  Vec3 position{412.0f, -133.5f, 0.0f};
  Vec3 velocity{-3.5f, 12.25f, 0.0f};
  double timeInState = 2.75;
  bool bVisible = true;
  bool bFiring = false;
  bool bBoss = true;
  uint32_t color = 0xFF80FF00u;
};

void serialize(Packet& p, Spawn& s) {
  uint8_t code = 1;
  p.doBit(code, 0);
  p.doBit(code, 1);
  p.doUInt(s.uid);
  p.doUInt(s.kind);
  p.doInt(s.health);
  p.doInt(s.score);
  p.doFloat(s.angle);
  p.doFloat(s.speed);
  p.doVector2(s.position);
  p.doVector2(s.velocity);
  p.doDouble16(s.timeInState);
  p.doBool(s.bVisible);
  p.doBool(s.bFiring);
  p.doBool(s.bBoss);
  p.doRawDWORD(s.color);
}

template <class T>
void raw(uint8_t*& cursor, T& value, bool bWriting) {
  if (bWriting)
    std::memcpy(cursor, &value, sizeof(T));
  else
    std::memcpy(&value, cursor, sizeof(T));
  cursor += sizeof(T);
}

void copyRaw(uint8_t* buffer, Spawn& s, bool bWriting) {
  uint8_t* c = buffer;
  raw(c, s.uid, bWriting); raw(c, s.kind, bWriting); raw(c, s.health, bWriting);
  raw(c, s.score, bWriting); raw(c, s.angle, bWriting); raw(c, s.speed, bWriting);
  raw(c, s.position, bWriting); raw(c, s.velocity, bWriting); raw(c, s.timeInState, bWriting);
  raw(c, s.bVisible, bWriting); raw(c, s.bFiring, bWriting); raw(c, s.bBoss, bWriting);
  raw(c, s.color, bWriting);
}

constexpr int OBJECTS = 200;     // objects per packet
constexpr int ROUNDS = 2000;     // packets per measurement
constexpr int REPETITIONS = 9;

using Clock = std::chrono::steady_clock;

template <class F>
double seconds(F&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

volatile uint32_t sink;

}  // namespace

int main() {
  std::vector<Spawn> objects(OBJECTS);
  for (int i = 0; i < OBJECTS; ++i) objects[i].uid += i, objects[i].health -= i;
  Packet packet(1, 1 << 16);
  std::vector<uint8_t> rawBuffer(OBJECTS * sizeof(Spawn) * 2);
  std::vector<double> encodeRatios, decodeRatios;
  Spawn in;

  for (int rep = 0; rep < REPETITIONS; ++rep) {
    const double encode = seconds([&] {
      for (int r = 0; r < ROUNDS; ++r) {
        packet.clear();
        for (Spawn& s : objects) serialize(packet, s);
        sink = packet.getSize();
      }
    });
    const double rawEncode = seconds([&] {
      for (int r = 0; r < ROUNDS; ++r) {
        uint8_t* c = rawBuffer.data();
        for (Spawn& s : objects) copyRaw(c, s, true), c += sizeof(Spawn);
        sink = rawBuffer[r % rawBuffer.size()];
      }
    });
    packet.clear();
    for (Spawn& s : objects) serialize(packet, s);
    const int size = packet.getSize();
    const double decode = seconds([&] {
      for (int r = 0; r < ROUNDS; ++r) {
        packet.setReceived(size);
        for (int i = 0; i < OBJECTS; ++i) serialize(packet, in);
        sink = static_cast<uint32_t>(in.uid) + packet.hasError();
      }
    });
    const double rawDecode = seconds([&] {
      for (int r = 0; r < ROUNDS; ++r) {
        const uint8_t* c = rawBuffer.data();
        for (int i = 0; i < OBJECTS; ++i, c += sizeof(Spawn))
          copyRaw(const_cast<uint8_t*>(c), in, false);
        sink = static_cast<uint32_t>(in.uid);
      }
    });
    encodeRatios.push_back(encode / rawEncode);
    decodeRatios.push_back(decode / rawDecode);
    std::printf("rep %d: encode %.3f ms (raw %.3f), decode %.3f ms (raw %.3f), %d bytes vs %zu\n",
                rep, encode * 1e3, rawEncode * 1e3, decode * 1e3, rawDecode * 1e3, size,
                OBJECTS * sizeof(Spawn));
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("result: packet.encode.ratio = %.2f\n", median(encodeRatios));
  std::printf("result: packet.decode.ratio = %.2f\n", median(decodeRatios));
  return 0;
}
