/*
 * Writes a session in the byte layout whose offsets NetPlayback defines, so writer and reader
 * share one set of constants. The header has to be written once before the first packet, and
 * packets follow in the order they are processed. A null file pointer marks a failed opening or a
 * finished recording, and the writing calls then do nothing.
 */
#include "net/NetRecorder.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "engine/DiskFile.h"
#include "engine/LittleEndian.h"
#include "engine/Logger.h"
#include "engine/StringHelpers.h"
#include "net/NetPlayback.h"
#include "net/NetRandom.h"
#include "net/Packet.h"

namespace {

void putLEDouble(uint8_t* p, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  putLE32(p, uint32_t(bits));
  putLE32(p + 4, uint32_t(bits >> 32));
}

}  // namespace

NetRecorder::NetRecorder(const std::string& name)
    : fileName(toDiskPath(name)), temporaryName(toDiskPath(name) + ".tmp") {
  file = new DiskFile(temporaryName, DiskFile::MODE_WRITE);
  if (file->bOk) return;
  delete file;
  file = nullptr;
  qovLog("NetRecorder::NetRecorder", "WARNING: Could not create the recording '%s'.", fileName.c_str());
}

NetRecorder::~NetRecorder() {
  if (file) finish();
}

void NetRecorder::writeHeader(uint32_t hostUID, double tickPeriod, const NetRandom& random) {
  if (!file) return;
  // Zeroed first, so the bytes behind the two short texts have a fixed value in the file.
  uint8_t header[NetPlayback::HEADER_SIZE] = {};
  std::memcpy(header, kGameShortNameText, sizeof(kGameShortNameText));
  std::memcpy(header + NetPlayback::NAME_SIZE, kGameVersionText, sizeof(kGameVersionText));
  putLE32(header + NetPlayback::HOST_UID_OFFSET, hostUID);
  putLEDouble(header + NetPlayback::PERIOD_OFFSET, tickPeriod);
  putLE32(header + NetPlayback::RANDOM_SIZE_OFFSET, NetPlayback::RANDOM_SIZE);
  uint8_t* state = header + NetPlayback::RANDOM_OFFSET;
  for (int i = 0; i < NetRandom::N; i++) putLE32(state + 4 * i, random.state[i]);
  putLE32(state + 4 * NetRandom::N, uint32_t(random.index));
  file->write(header, sizeof(header));
}

void NetRecorder::recordPacket(Packet* packet) {
  if (!file) return;
  uint8_t fields[NetPlayback::TIME_SIZE + NetPlayback::LENGTH_SIZE];
  int32_t length = packet->getSize();
  // Playback uses stamps only relative to the first one, so the clock they come from may start
  // anywhere.
  putLEDouble(fields, packet->time);
  putLE32(fields + NetPlayback::TIME_SIZE, uint32_t(length));
  file->write(fields, sizeof(fields));
  // An empty packet still leaves its 12 bytes of time and length, which playback reads as a valid
  // record.
  if (length > 0) file->write(packet->getBuffer(), length);
}

bool NetRecorder::finish() {
  if (!file) return false;
  bool written = file->close();
  delete file;
  file = nullptr;
  // The rename is tried only after a successful close; if either fails, the temporary file is
  // removed.
  if (written && std::rename(temporaryName.c_str(), fileName.c_str()) == 0) return true;
  std::remove(temporaryName.c_str());
  qovLog("NetRecorder::finish", "WARNING: Could not write the recording '%s'.", fileName.c_str());
  return false;
}
