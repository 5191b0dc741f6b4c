#pragma once
// One datagram queued between emulated endpoints of the same process.
#include <cstdint>
#include <memory>

#include "engine/QovBase.h"
#include "net/NetAddress.h"

class EmulatedPacket : public QovBase {
public:
  // Copies `length` bytes of `bytes`.
  EmulatedPacket(const uint8_t* bytes, uint32_t length, NetAddress source,
                 NetAddress destination, double queuedAt);
  ~EmulatedPacket() override;

  NetAddress source;
  NetAddress destination;
  std::unique_ptr<uint8_t[]> data;
  uint32_t length;
  double queuedAt;
};
