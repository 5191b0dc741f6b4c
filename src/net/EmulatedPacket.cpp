/*
 * Takes its own copy of the datagram, so the sender may reuse its buffer; zero length still
 * allocates one byte and copies nothing.
 */
#include "net/EmulatedPacket.h"

#include <cstring>

EmulatedPacket::EmulatedPacket(const uint8_t* bytes, uint32_t length, NetAddress source,
                               NetAddress destination, double queuedAt)
    : source(source),
      destination(destination),
      data(new uint8_t[length > 0 ? length : 1]),
      length(length),
      queuedAt(queuedAt) {
  if (length > 0) std::memcpy(data.get(), bytes, length);
}

EmulatedPacket::~EmulatedPacket() = default;
