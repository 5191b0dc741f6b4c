#pragma once
// The engine's network service: starts and stops the socket layer, holds the active network
// role (THEROLE), reads "bEmulateLocalhost", names socket error numbers and carries the queue
// through which emulated endpoints on 127.0.0.1 exchange datagrams.
#include <cstdint>
#include <string>

#include "engine/QovBase.h"
#include "engine/RuntimeClass.h"
#include "net/NetAddress.h"
#include "net/NetWarnings.h"

class NetRole;

class QovNetwork {
  QOV_DECLARE_ROOT_CLASS(QovNetwork)
public:
  QovNetwork();
  virtual ~QovNetwork();
  QovNetwork(const QovNetwork&) = delete;
  QovNetwork& operator=(const QovNetwork&) = delete;

  // The name of a socket error number ("WSAEWOULDBLOCK" for 10035); for a number without a
  // name, logs "Unknown WSA error: %08x" and returns "".
  static std::string getWSAErrorString(int code);
  // Engine time (TimeKeeper::getTime): the clock of the network layer; 0 without a time keeper.
  static double getEngineTime();
  // THEROLE, or null while there is no engine, no network service or no active role.
  static NetRole* getActiveRole();
  // Whether a WARNING line about data received from `source` may be logged now (the per-source
  // rate limit of `warnings`); always true without a network service.
  static bool admitWarning(NetAddress source);

  // Queues a copy of one datagram (never fails).
  void sendEmulatedPacket(const uint8_t* data, uint32_t length, NetAddress source,
                          NetAddress destination);
  // Discards what is older than EMULATED_EXPIRY seconds of engine time, then takes the oldest
  // datagram for `local` into `buffer`. A datagram larger than `capacity` is dropped with a
  // warning and the search goes on. False, outputs untouched, when there is none.
  bool receiveEmulatedPacket(NetAddress local, NetAddress& source, uint8_t* buffer,
                             uint32_t capacity, uint32_t& length);
  // Discards every datagram queued for `address`.
  void flushEmulatedPackets(NetAddress address);
  // Next port of an emulated endpoint (1, 2, 3 ... for the life of the service).
  uint16_t takeEmulatedPort() { return nextEmulatedPort++; }

  static constexpr double EMULATED_EXPIRY = 1.0;

  bool bEmulateLocalhost = true;
  NetRole* currentRole = nullptr;
  uint16_t nextEmulatedPort = 1;
  QovBase EmulatedPacketQueue;  // children: EmulatedPacket, oldest first
  NetWarnings warnings;

private:
  void expireEmulatedPackets();
};

// The active network role (assignable).
#define THEROLE (qov->network->currentRole)
