/*
 * Plays a recorded session back on the current clock. The constructor opens the file,
 * playbackHeader then fills the caller's fields and schedules the first record, and each later
 * feed call yields at most one packet. Past the header, reading alternates between a record's body
 * and the time stamp of the record after it, so nextPacketTime belongs to the record at the file
 * position. Unusable content goes through stop, which sets bFinished and thereby silences feed.
 */
#include "net/NetPlayback.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/DiskFile.h"
#include "engine/LittleEndian.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "input/QovInput.h"
#include "net/NetRandom.h"
#include "net/Packet.h"

namespace {

double getLEDouble(const uint8_t* p) {
  uint64_t bits = uint64_t(getLE32(p)) | uint64_t(getLE32(p + 4)) << 32;
  return std::bit_cast<double>(bits);
}

// The zero-terminated text at `field` (of `size` bytes) equals `expected`.
bool fieldEquals(const uint8_t* field, int size, const char* expected) {
  // The added 1 includes the terminating zero in the comparison: "3.72" compares five bytes, so a
  // field holding "3.721" does not match.
  size_t n = std::strlen(expected) + 1;
  return n <= size_t(size) && std::memcmp(field, expected, n) == 0;
}

}  // namespace

NetPlayback::NetPlayback(const std::string& name) : fileName(name) {
  file = new DiskFile(fileName, DiskFile::MODE_READ);
  if (!file->bOk) {
    delete file;
    file = nullptr;
    qovLog("NetPlayback::NetPlayback", "WARNING: Could not open the recording '%s'.", fileName.c_str());
    failure = "it cannot be opened";
    return;
  }
  // With a negative size the file sets no limit, and only MAX_RECORD_LENGTH and short reads bound
  // a record.
  unread = file->size >= 0 ? file->size : std::numeric_limits<int64_t>::max();
}

NetPlayback::~NetPlayback() { delete file; }

const char* NetPlayback::checkHeader(const uint8_t* header) {
  if (!fieldEquals(header, NAME_SIZE, kGameShortNameText))
    return "it is not a recording of this game";
  if (!fieldEquals(header + NAME_SIZE, VERSION_SIZE, kGameVersionText)) return "it is of another version";
  if (getLE32(header + RANDOM_SIZE_OFFSET) != uint32_t(RANDOM_SIZE))
    return "its generator state has the wrong size";
  int32_t index = int32_t(getLE32(header + RANDOM_OFFSET + 4 * NetRandom::N));
  if (index < 0 || index > NetRandom::UNSEEDED) return "its generator state is out of range";
  double period = getLEDouble(header + PERIOD_OFFSET);
  // The negated form also refuses NaN, for which both comparisons are false.
  if (!(period >= MIN_PERIOD && period <= MAX_PERIOD)) return "its step period is out of range";
  return nullptr;
}

void NetPlayback::playbackHeader(uint32_t& hostUID, double& tickPeriod, NetRandom& random) {
  if (!file) return;
  uint8_t header[HEADER_SIZE];
  if (readField(header, HEADER_SIZE) != uint32_t(HEADER_SIZE))
    return stop("NetPlayback::playbackHeader", "its header is cut short");
  if (const char* problem = checkHeader(header)) return stop("NetPlayback::playbackHeader", problem);
  hostUID = getLE32(header + HOST_UID_OFFSET);
  tickPeriod = getLEDouble(header + PERIOD_OFFSET);
  const uint8_t* state = header + RANDOM_OFFSET;
  for (int i = 0; i < NetRandom::N; i++) random.state[i] = getLE32(state + 4 * i);
  random.index = int32_t(getLE32(state + 4 * NetRandom::N));
  // A bad first time stamp finishes the playback, but the caller's three fields have already been
  // filled by then.
  readFirstTime();
}

void NetPlayback::readFirstTime() {
  uint8_t field[TIME_SIZE];
  uint32_t got = readField(field, TIME_SIZE);
  if (got == 0) return;  // a recording without records: finished at once
  double t0 = getLEDouble(field);
  if (got != uint32_t(TIME_SIZE) || !std::isfinite(t0))
    return stop("NetPlayback::playbackHeader", "its first time stamp is cut short or out of range");
  double t = now();
  bFinished = false;
  // Maps recorded time to current time: with a first stamp of 100 and a clock at 7 the offset is
  // -93, so a record stamped 100.5 falls due at 7.5.
  timeOffset = t - t0;
  nextPacketTime = t;
}

Packet* NetPlayback::feed() {
  if (!file || bFinished) return nullptr;
  double t = now();
  if (t < nextPacketTime) return nullptr;
  Packet* packet = readRecord();
  // This can set bFinished while the last packet is still being returned, so a caller must process
  // the packet before acting on bFinished.
  if (packet) readNextTime(t);
  return packet;
}

Packet* NetPlayback::readRecord() {
  uint8_t field[LENGTH_SIZE];
  if (readField(field, LENGTH_SIZE) != uint32_t(LENGTH_SIZE)) {
    stop("NetPlayback::feed", "a record ends after its time stamp");
    return nullptr;
  }
  uint32_t length = getLE32(field);
  // Checked before the allocation, so that a damaged length cannot request up to 4 GiB.
  if (length > MAX_RECORD_LENGTH || int64_t(length) > unread) {
    stop("NetPlayback::feed", "a record is longer than the rest of the file");
    return nullptr;
  }
  auto packet = std::make_unique<Packet>(Packet::MODE_SKIP1, int(length));
  if (readField(packet->getBuffer(), length) != length) {
    stop("NetPlayback::feed", "a record is cut short");
    return nullptr;
  }
  packet->setReceived(int(length));
  return packet.release();
}

void NetPlayback::readNextTime(double t) {
  uint8_t field[TIME_SIZE];
  uint32_t got = readField(field, TIME_SIZE);
  // No bytes at a record boundary is the regular end of a recording; one to seven bytes is a cut
  // stamp and fails below.
  if (got == 0) {
    bFinished = true;
    return;
  }
  double next = got == uint32_t(TIME_SIZE) ? getLEDouble(field) + timeOffset : NAN;
  if (!std::isfinite(next)) return stop("NetPlayback::feed", "a time stamp is cut short or out of range");
  nextPacketTime = next;
  if (qov->input && qov->input->isKeyDown(QovInput::KEY_F11)) {
    // The skipped wait is taken out of the offset too, so later records keep their spacing: due at
    // 12 with the clock at 10, everything after moves 2 seconds earlier.
    timeOffset -= nextPacketTime - t;
    nextPacketTime = t;
  }
}

uint32_t NetPlayback::readField(void* bytes, uint32_t count) {
  // An empty record asks for no bytes; the 0 returned equals its length, so readRecord accepts it.
  if (count == 0) return 0;
  int32_t got = file->read(bytes, int32_t(count));
  if (got <= 0) return 0;
  unread -= got;
  return uint32_t(got);
}

void NetPlayback::stop(const char* function, const char* reason) {
  qovLog(function, "WARNING: The recording '%s' is unusable: %s.", fileName.c_str(), reason);
  failure = reason;
  bFinished = true;
}

double NetPlayback::now() { return qov->timeKeeper->getTime(); }
