#pragma once
// The socket calls of the network layer, shaped like Winsock 1.1 over POSIX sockets.
// Errors come back as Winsock error numbers through WSAGetLastError (10035 would-block,
// 10048 address in use, 10054 connection reset...). Only IPv4 UDP is offered.
#include <cstdint>

namespace winsock {

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

constexpr int AF_INET = 2;
constexpr int SOCK_DGRAM = 2;
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_BROADCAST = 0x0020;
constexpr int SO_RCVBUF = 0x1002;
constexpr long FIONBIO = 0x8004667E;
constexpr uint32_t INADDR_ANY = 0;

// Winsock error numbers produced by this layer.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSCALLFAILURE = 10107;

struct WSADATA {
  uint16_t wVersion = 0;
  uint16_t wHighVersion = 0;
};

struct in_addr {
  uint32_t s_addr;  // network byte order
};

// Same size and field order as the system's IPv4 socket address (16 bytes).
struct sockaddr_in {
  uint16_t sin_family;
  uint16_t sin_port;  // network byte order
  in_addr sin_addr;
  uint8_t sin_zero[8];
};

struct sockaddr {
  uint16_t sa_family;
  uint8_t sa_data[14];
};

struct hostent {
  int16_t h_addrtype;
  int16_t h_length;
  char** h_addr_list;  // null-terminated; each entry h_length bytes in network order
};

int WSAStartup(uint16_t versionRequested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();

SOCKET socket(int af, int type, int protocol);
int ioctlsocket(SOCKET s, long command, uint32_t* argument);
int setsockopt(SOCKET s, int level, int option, const char* value, int length);
int bind(SOCKET s, const sockaddr* address, int length);
int getsockname(SOCKET s, sockaddr* address, int* length);
int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
int closesocket(SOCKET s);

// First IPv4 address of a host name or dotted text; null when the name does not resolve.
// The result lives until the next call on the same thread.
hostent* gethostbyname(const char* name);

// The broadcast address (host order) of every IPv4 interface that is up and broadcasts (its
// subnet's all-ones address when none is set), each once, at most `capacity` of them; the count
// written (0 when none or the list is unavailable).
int getBroadcastAddresses(uint32_t* ipHostOrder, int capacity);

// Test hook: answers name look-ups instead of the system resolver (null restores it).
// The function returns false for an unknown name, else true with the address in host order.
using ResolverForTests = bool (*)(const char* name, uint32_t* ipHostOrder);
void setResolverForTests(ResolverForTests resolver);

constexpr uint32_t byteSwap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
constexpr uint16_t byteSwap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline uint32_t (htonl)(uint32_t v) { return byteSwap32(v); }
inline uint16_t (htons)(uint16_t v) { return byteSwap16(v); }
#else
inline uint32_t (htonl)(uint32_t v) { return v; }
inline uint16_t (htons)(uint16_t v) { return v; }
#endif
inline uint32_t (ntohl)(uint32_t v) { return (htonl)(v); }
inline uint16_t (ntohs)(uint16_t v) { return (htons)(v); }

}  // namespace winsock
