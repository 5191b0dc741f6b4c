// Encodes and decodes a packet of replicated-object spawns (command code, class id, UID and a
// dozen mixed fields) and, as the baseline, memcpys the same fields raw into and out of a buffer.
//
// Baseline choice: "the same bytes" are the bytes of the same fields. The baseline visits every
// field the serialiser visits, in the same order, and copies its in-memory bytes (the class as
// its pointer, the string as its length and characters) into the buffer and back into the same
// destination objects. That is the serialiser with the encoding taken out. A single memcpy of
// the encoded packet would not be the same work: it would skip the per-field visit that any
// serialiser, encoded or not, has to do, and compare a field walk with a block copy. That block
// copy is timed too and printed, as an information line, beside the result lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/RuntimeClass.h"
#include "engine/RuntimeClassManager.h"
#include "engine/StringHelpers.h"
#include "engine/Vec3.h"
#include "net/Packet.h"

namespace {

RuntimeClass shipClass(hashString("BenchShip"), RuntimeClass::hashName(hashString("BenchShip")),
                       nullptr, nullptr);

constexpr uint8_t SPAWNNAMED = 1;  // two-bit command code

struct Spawn {
  uint8_t command = SPAWNNAMED;
  RuntimeClass* cls = &shipClass;
  int32_t uid = 1234;
  int32_t team = 2;
  int32_t health = -250;
  int32_t score = 90000;
  float angle = 1.25f;
  float speed = 310.5f;
  Vec3 position{412.0f, -133.5f, 8.0f};
  Vec3 velocity{-3.5f, 12.25f, 0.0f};
  double timeInState = 2.75;
  bool bVisible = true;
  bool bFiring = false;
  bool bBoss = true;
  std::string name = "Interceptor";
  uint32_t color = 0xFF80FF00u;
};

void serialize(Packet& p, Spawn& s) {
  p.doBit(s.command, 0);
  p.doBit(s.command, 1);
  p.doClassID(s.cls);
  p.doUInt(s.uid);
  p.doUInt(s.team);
  p.doInt(s.health);
  p.doInt(s.score);
  p.doFloat(s.angle);
  p.doFloat(s.speed);
  p.doVector3(s.position);
  p.doVector2(s.velocity);
  p.doDouble16(s.timeInState);
  p.doBool(s.bVisible);
  p.doBool(s.bFiring);
  p.doBool(s.bBoss);
  p.doUString(s.name, 32);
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

void rawString(uint8_t*& cursor, std::string& s, bool bWriting) {
  uint32_t n = static_cast<uint32_t>(s.size());
  raw(cursor, n, bWriting);
  if (bWriting)
    std::memcpy(cursor, s.data(), n);
  else
    s.assign(reinterpret_cast<const char*>(cursor), n);
  cursor += n;
}

void copyRaw(uint8_t*& c, Spawn& s, bool bWriting) {
  raw(c, s.command, bWriting); raw(c, s.cls, bWriting); raw(c, s.uid, bWriting);
  raw(c, s.team, bWriting); raw(c, s.health, bWriting); raw(c, s.score, bWriting);
  raw(c, s.angle, bWriting); raw(c, s.speed, bWriting); raw(c, s.position, bWriting);
  raw(c, s.velocity, bWriting); raw(c, s.timeInState, bWriting); raw(c, s.bVisible, bWriting);
  raw(c, s.bFiring, bWriting); raw(c, s.bBoss, bWriting); rawString(c, s.name, bWriting);
  raw(c, s.color, bWriting);
}

constexpr int OBJECTS = 200;    // spawns per packet
constexpr int ROUNDS = 250;     // packets per timing: far above the timer's resolution
constexpr int BATCHES = 7;      // interleaved timings per repetition; the fastest is kept
constexpr int REPETITIONS = 9;  // the median of the repetitions' ratios is reported

using Clock = std::chrono::steady_clock;

template <class F>
double seconds(F&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

volatile uint32_t sink;

bool sameFields(const Spawn& a, const Spawn& b) {
  return a.command == b.command && a.cls == b.cls && a.uid == b.uid && a.team == b.team &&
         a.health == b.health && a.score == b.score && a.bVisible == b.bVisible &&
         a.bFiring == b.bFiring && a.bBoss == b.bBoss && a.name == b.name && a.color == b.color;
}

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "bench_packet: %s\n", what);
  std::exit(1);
}

}  // namespace

int main() {
  RuntimeClassManager* classes = RuntimeClassManager::getInstance();
  if (classes->classArray.empty()) classes->assignClassIDs();

  // Every object differs a little; values stay in the ranges a game sends (small team codes,
  // UIDs of one or two varint bytes, positions within the play field).
  std::vector<Spawn> objects(OBJECTS);
  for (int i = 0; i < OBJECTS; ++i) {
    Spawn& s = objects[i];
    s.uid += i;
    s.team = i % 4;
    s.health -= i;
    s.score += 37 * i;
    s.angle += 0.01f * static_cast<float>(i);
    s.position.x -= 3.0f * static_cast<float>(i);
    s.bFiring = i % 3 == 0;
    s.name += std::to_string(i % 10);
  }
  Spawn blank;
  blank.command = 0, blank.cls = nullptr, blank.uid = blank.team = blank.health = blank.score = 0;
  blank.bVisible = blank.bBoss = false, blank.name.clear(), blank.color = 0;
  std::vector<Spawn> decoded(OBJECTS, blank), rawDecoded(OBJECTS, blank);
  Packet packet(1, 1 << 16);
  std::vector<uint8_t> rawBuffer(OBJECTS * 128);
  std::vector<double> encodeRatios, decodeRatios, blockEncodeRatios, blockDecodeRatios;
  std::vector<uint8_t> blockCopy(1 << 16);

  packet.clear();
  for (Spawn& s : objects) serialize(packet, s);
  const int size = packet.getSize();
  size_t rawSize = 0;
  for (int rep = 0; rep < REPETITIONS; ++rep) {
    // On a shared machine a timing can be preempted; the four workloads take turns and each
    // keeps its fastest batch, so an interruption does not land on one side only.
    double encode = 1e9, rawEncode = 1e9, decode = 1e9, rawDecode = 1e9, block = 1e9;
    for (int batch = 0; batch < BATCHES; ++batch) {
      encode = std::min(encode, seconds([&] {
        for (int r = 0; r < ROUNDS; ++r) {
          packet.clear();
          for (Spawn& s : objects) serialize(packet, s);
          sink = packet.getSize();
        }
      }));
      rawEncode = std::min(rawEncode, seconds([&] {
        for (int r = 0; r < ROUNDS; ++r) {
          uint8_t* c = rawBuffer.data();
          for (Spawn& s : objects) copyRaw(c, s, true);
          rawSize = static_cast<size_t>(c - rawBuffer.data());
          sink = static_cast<uint32_t>(rawSize);
        }
      }));
      decode = std::min(decode, seconds([&] {
        for (int r = 0; r < ROUNDS; ++r) {
          packet.setReceived(size);
          for (Spawn& s : decoded) serialize(packet, s);
          sink = static_cast<uint32_t>(decoded[r % OBJECTS].uid) + packet.hasError();
        }
      }));
      rawDecode = std::min(rawDecode, seconds([&] {
        for (int r = 0; r < ROUNDS; ++r) {
          uint8_t* c = rawBuffer.data();
          for (Spawn& s : rawDecoded) copyRaw(c, s, false);
          sink = static_cast<uint32_t>(rawDecoded[r % OBJECTS].uid);
        }
      }));
      // For comparison only: one memcpy of the encoded packet, without the per-field walk.
      block = std::min(block, seconds([&] {
        for (int r = 0; r < ROUNDS; ++r) {
          std::memcpy(blockCopy.data(), packet.getBuffer(), static_cast<size_t>(size));
          sink = blockCopy[static_cast<size_t>(r % size)];
        }
      }));
    }
    blockEncodeRatios.push_back(encode / block);
    blockDecodeRatios.push_back(decode / block);
    encodeRatios.push_back(encode / rawEncode);
    decodeRatios.push_back(decode / rawDecode);
    std::printf("rep %d: encode %.3f ms (raw %.3f), decode %.3f ms (raw %.3f), %d bytes vs %zu\n",
                rep, encode * 1e3, rawEncode * 1e3, decode * 1e3, rawDecode * 1e3, size, rawSize);
  }
  check(!packet.hasError() && packet.getUnread() == 0, "decode did not consume the packet");
  for (int i = 0; i < OBJECTS; ++i) {
    check(sameFields(decoded[i], objects[i]), "decoded spawn differs");
    check(sameFields(rawDecoded[i], objects[i]), "raw copy differs");
  }

  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("against one block memcpy of the %d encoded bytes: encode %.2f, decode %.2f\n", size,
              median(blockEncodeRatios), median(blockDecodeRatios));
  std::printf("result: packet.encode.ratio = %.2f\n", median(encodeRatios));
  std::printf("result: packet.decode.ratio = %.2f\n", median(decodeRatios));
  return 0;
}
