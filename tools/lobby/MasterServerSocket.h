#pragma once
// The master server's UDP socket. Bound to 0.0.0.0 on a machine with several addresses, a
// reply must leave from the address its request was sent to: a home router passes, and the
// game takes, only replies from the address that was asked, and the route alone may pick
// another. So each datagram's destination is read (IP_PKTINFO) and each reply names its source.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MasterServer.h"
#include "net/NetAddress.h"

class MasterServerSocket {
public:
  struct Received {
    NetAddress from;
    uint32_t to = 0;  // the address it was sent to, host byte order
    size_t length = 0;
  };

  MasterServerSocket() = default;
  ~MasterServerSocket();
  MasterServerSocket(const MasterServerSocket&) = delete;
  MasterServerSocket& operator=(const MasterServerSocket&) = delete;

  // Binds `address` (dotted IPv4) and `port` (0: any free port); false with the reason.
  bool open(const std::string& address, int port, std::string& error);
  uint16_t port() const { return boundPort; }
  // The next datagram within `milliseconds` into `buffer`; false when none came.
  bool receive(uint8_t* buffer, size_t size, Received& received, int milliseconds);
  void send(const MasterServer::Outgoing& outgoing);

private:
  int fd = -1;
  uint16_t boundPort = 0;
};
