#pragma once
// The writer of one recording of a network game, in the format NetPlayback reads: the header,
// then one record per command packet that the role processes. The recording is written to
// fileName + ".tmp" and renamed over fileName by `finish`, so an unfinished recording never
// replaces a complete one.
#include <cstdint>
#include <string>

#include "engine/QovBase.h"

class DiskFile;
class NetRandom;
class Packet;

class NetRecorder : public QovBase {
public:
  // Opens the temporary file; `file` stays empty (with a WARNING) when it cannot be created.
  explicit NetRecorder(const std::string& fileName);
  // Finishes the recording when that has not been done.
  ~NetRecorder() override;

  // The header: game name, version, the role's host UID, step period and generator state.
  void writeHeader(uint32_t hostUID, double tickPeriod, const NetRandom& random);
  // One record: the packet's time stamp, its content length (written bytes while it is being
  // written, else its size) and its contents. Nothing without a file.
  void recordPacket(Packet* packet);
  // Closes the file and renames it into place; false (with a WARNING) when anything failed,
  // in which case an older recording of that name stays as it was.
  bool finish();

  DiskFile* file = nullptr;

private:
  std::string fileName;
  std::string temporaryName;
};
