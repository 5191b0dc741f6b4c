/*
 * Converts between host names, text and numbers on one side and the socket record on the other.
 * The record holds address and port in network byte order, so values are swapped on the way in and
 * again in the getters. Text goes through setBoth, which may block on a name look-up.
 */
#include "net/NetAddress.h"

#include <cstdio>
#include <cstring>

#include "engine/ErrorManager.h"
#include "engine/StringHelpers.h"

using namespace winsock;

// The socket calls are given SOCKADDR_SIZE as the record's length, so the class may hold nothing
// besides the record.
static_assert(sizeof(NetAddress) == NetAddress::SOCKADDR_SIZE);

NetAddress::NetAddress() { clear(); }

NetAddress::NetAddress(uint32_t ip, uint16_t port) {
  clear();
  addr.sin_addr.s_addr = htonl(ip);
  addr.sin_port = htons(port);
}

NetAddress::NetAddress(const std::string& host, uint16_t port) {
  clear();
  setBoth(host, port);
}

void NetAddress::clear() {
  std::memset(&addr, 0, sizeof(addr));
  addr.sin_family = AF_INET;
}

NetAddress NetAddress::fromText(const std::string& text) {
  std::string host = text;
  int port = 0;
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    if (std::sscanf(text.c_str() + colon + 1, "%d", &port) < 1) port = 0;
  }
  // Only the low 16 bits stay: "host:70000" gives port 4464.
  return NetAddress(host, static_cast<uint16_t>(port & 0xFFFF));
}

bool NetAddress::isValidText(const std::string& text) {
  int a, b, c, d, port;
  return std::sscanf(text.c_str(), "%d.%d.%d.%d:%d", &a, &b, &c, &d, &port) == 5;
}

void NetAddress::setBoth(const std::string& host, uint16_t port) {
  clear();
  if (host == "localhost") {
    addr.sin_addr.s_addr = htonl(0x7F000001u);
    addr.sin_port = htons(port);
    return;
  }
  hostent* hostEntry = gethostbyname(host.c_str());
  if (!hostEntry) {
    // This cannot recurse again, because "localhost" returns above before any look-up.
    setBoth("localhost", 0);
    return;
  }
  QOV_ASSERT(hostEntry -> h_addrtype == AF_INET);
  // The resolver's bytes are already in network order, so they are copied without htonl.
  std::memcpy(&addr.sin_addr.s_addr, hostEntry->h_addr_list[0], 4);
  addr.sin_port = htons(port);
}

std::string NetAddress::toString() const {
  const uint32_t ip = getIP();
  return stringFormat("%d.%d.%d.%d:%d", int(ip >> 24), int((ip >> 16) & 255), int((ip >> 8) & 255), int(ip & 255),
                      getPort());
}

uint32_t NetAddress::getIP() const { return ntohl(addr.sin_addr.s_addr); }

uint16_t NetAddress::getPort() const { return ntohs(addr.sin_port); }

bool NetAddress::operator==(const NetAddress& other) const {
  return getIP() == other.getIP() && getPort() == other.getPort();
}

const sockaddr* NetAddress::getSockAddr() const {
  return reinterpret_cast<const sockaddr*>(&addr);
}

sockaddr* NetAddress::getSockAddr() { return reinterpret_cast<sockaddr*>(&addr); }
