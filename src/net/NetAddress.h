#pragma once
// An IPv4 address and UDP port, held as the socket layer's address record (16 bytes) so that
// it can be passed to bind, sendto, recvfrom and getsockname directly. Passed by value.
#include <cstdint>
#include <string>

#include "platform/socket/WinSock.h"

class NetAddress {
public:
  NetAddress();                                  // 0.0.0.0:0
  NetAddress(uint32_t ip, uint16_t port);        // host byte order (0x7F000001 is 127.0.0.1)
  NetAddress(const std::string& host, uint16_t port);

  // "host:port"; the port is the low 16 bits of the number after the first ':' (0 without one).
  static NetAddress fromText(const std::string& text);
  // True when the text reads as "%d.%d.%d.%d:%d" (no range test; trailing text ignored).
  static bool isValidText(const std::string& text);

  // "localhost" gives 127.0.0.1 without a look-up; an unknown name gives 127.0.0.1:0.
  void setBoth(const std::string& host, uint16_t port);
  std::string toString() const;  // "%d.%d.%d.%d:%d"
  uint32_t getIP() const;        // host byte order
  uint16_t getPort() const;      // host byte order
  bool operator==(const NetAddress& other) const;
  bool operator!=(const NetAddress& other) const { return !(*this == other); }

  const winsock::sockaddr* getSockAddr() const;
  winsock::sockaddr* getSockAddr();
  static constexpr int SOCKADDR_SIZE = 16;
  static constexpr uint32_t BROADCAST_IP = 0xFFFFFFFF;  // 255.255.255.255, the limited broadcast

private:
  void clear();
  winsock::sockaddr_in addr;
};
