// Winsock-shaped calls over POSIX sockets. This header comes first: the system headers below
// define macros under some of the same names, so past them only system names are used.
#include "platform/socket/WinSock.h"

namespace {
namespace ws = winsock;
// Copied while these names still mean the constants of winsock: once <sys/socket.h> makes
// SOL_SOCKET a macro, ws::SOL_SOCKET no longer compiles. The values are the callers' and differ
// from the system's, so they are only compared here, never handed to the kernel.
constexpr int WS_SOL_SOCKET = ws::SOL_SOCKET;
constexpr int WS_SO_BROADCAST = ws::SO_BROADCAST;
constexpr int WS_SO_RCVBUF = ws::SO_RCVBUF;
constexpr long WS_FIONBIO = ws::FIONBIO;
constexpr int WS_AF_INET = ws::AF_INET;
constexpr int WS_SOCK_DGRAM = ws::SOCK_DGRAM;
}  // namespace

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// The calls below cast pointers between the two families of address types, and the kernel reads
// and writes through them; a size that differed would shift or overrun fields.
static_assert(sizeof(ws::sockaddr_in) == sizeof(::sockaddr_in));
static_assert(sizeof(ws::sockaddr) == sizeof(::sockaddr));

namespace {

// One per thread, like errno. A call that succeeds leaves it alone, so it means something only
// right after a failure.
thread_local int lastError = 0;

// Shared by all threads without a lock: set it while no look-up runs.
ws::ResolverForTests resolverForTests = nullptr;

// Only for an address known to be IPv4; the family is not checked here.
uint32_t hostOrderIP(const ::sockaddr* address) {
  return ntohl(reinterpret_cast<const ::sockaddr_in*>(address)->sin_addr.s_addr);
}

// An IPv4 interface address's broadcast address (host order; 0: none). An address added
// without one (`ip addr add 10.0.0.1/24 dev eth0`; getifaddrs then gives the address itself)
// still has its subnet's all-ones address, which the kernel routes as a broadcast all the same;
// /31 and /32 have none.
uint32_t broadcastAddressOf(const ifaddrs& a) {
  const uint32_t ip = hostOrderIP(a.ifa_addr);
  const uint32_t set = a.ifa_broadaddr ? hostOrderIP(a.ifa_broadaddr) : 0;
  // A broadcast address equal to the interface's own counts as not set.
  if (set != 0 && set != ip) return set;
  if (!a.ifa_netmask) return 0;
  const uint32_t mask = hostOrderIP(a.ifa_netmask);
  return mask >= 0xFFFFFFFEu ? 0 : ip | ~mask;
}

// The system's errno values are numbered differently from Winsock's, so each is mapped by name;
// one without a case becomes the general system call failure.
int toWinsockError(int error) {
  switch (error) {
    case EWOULDBLOCK: return 10035;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ECONNREFUSED: return 10054;  // the reply to an earlier datagram sent to a closed port
    case ENOBUFS: return 10055;
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    default: return 10107;  // WSASYSCALLFAILURE
  }
}

// To be called straight after the failing system call, before anything else can change errno.
int failed() {
  lastError = toWinsockError(errno);
  return ws::SOCKET_ERROR;
}

// Writes the address only on success. The hook, while set, answers alone: a name it does not know
// is not passed on to the system.
bool resolve(const char* name, uint32_t* ipHostOrder) {
  if (resolverForTests) return resolverForTests(name, ipHostOrder);
  addrinfo hints{};
  // IPv4 only, so a name with nothing but IPv6 addresses fails; the socket type keeps an address
  // from being listed once per type. The first result is taken.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) return false;
  *ipHostOrder = ntohl(reinterpret_cast<::sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(result);
  return true;
}

}  // namespace

namespace winsock {

// Accepts whatever version is asked for and reports it back; there is nothing to set up, hence
// nothing for WSACleanup to undo.
int WSAStartup(uint16_t versionRequested, WSADATA* data) {
  data->wVersion = versionRequested;
  data->wHighVersion = versionRequested;
  return 0;
}

int WSACleanup() { return 0; }

int WSAGetLastError() { return lastError; }

SOCKET socket(int af, int type, int protocol) {
  if (af != WS_AF_INET || type != WS_SOCK_DGRAM) {
    // No system call failed here, so the error is set directly and not through failed(), which
    // would translate a stale errno.
    lastError = WSAEAFNOSUPPORT;
    return INVALID_SOCKET;
  }
  const int s = ::socket(AF_INET, SOCK_DGRAM, protocol);
  if (s < 0) failed();
  return s < 0 ? INVALID_SOCKET : s;
}

int ioctlsocket(SOCKET s, long command, uint32_t* argument) {
  if (command != WS_FIONBIO) {
    lastError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  // The present flags are read first so that only O_NONBLOCK changes; setting it alone would clear
  // the others.
  const int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0) return failed();
  const int wanted = *argument ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(s, F_SETFL, wanted) < 0 ? failed() : 0;
}

int setsockopt(SOCKET s, int level, int option, const char* value, int length) {
  // Stays -1 for a pair of level and option that has no translation, which is then refused without
  // reaching the system.
  int systemOption = -1;
  if (level == WS_SOL_SOCKET && option == WS_SO_RCVBUF) systemOption = SO_RCVBUF;
  if (level == WS_SOL_SOCKET && option == WS_SO_BROADCAST) systemOption = SO_BROADCAST;
  if (systemOption < 0) {
    lastError = 10042;  // WSAENOPROTOOPT
    return SOCKET_ERROR;
  }
  return ::setsockopt(s, SOL_SOCKET, systemOption, value, static_cast<socklen_t>(length)) < 0
             ? failed() : 0;
}

int bind(SOCKET s, const sockaddr* address, int length) {
  return ::bind(s, reinterpret_cast<const ::sockaddr*>(address), static_cast<socklen_t>(length)) < 0
             ? failed() : 0;
}

int getsockname(SOCKET s, sockaddr* address, int* length) {
  // *length is the room at the address on entry and the size of the address on return; a failure
  // leaves it unchanged.
  socklen_t size = static_cast<socklen_t>(*length);
  if (::getsockname(s, reinterpret_cast<::sockaddr*>(address), &size) < 0) return failed();
  *length = static_cast<int>(size);
  return 0;
}

int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength) {
  // MSG_NOSIGNAL has a broken connection come back as an error and not as a SIGPIPE, which would
  // end the process by default.
  const ssize_t sent = ::sendto(s, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL,
                                reinterpret_cast<const ::sockaddr*>(to),
                                static_cast<socklen_t>(toLength));
  return sent < 0 ? failed() : static_cast<int>(sent);
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
  socklen_t size = static_cast<socklen_t>(*fromLength);
  const ssize_t received = ::recvfrom(s, buffer, static_cast<size_t>(length), flags,
                                      reinterpret_cast<::sockaddr*>(from), &size);
  // Only a negative count is a failure: 0 is an empty datagram, which UDP allows, and not the end
  // of a connection.
  if (received < 0) return failed();
  *fromLength = static_cast<int>(size);
  return static_cast<int>(received);
}

int closesocket(SOCKET s) { return ::close(s) < 0 ? failed() : 0; }

hostent* gethostbyname(const char* name) {
  // The entry points to the list and the list to the address, so all three must outlive the call.
  // The caller frees nothing and copies what it wants to keep.
  thread_local uint32_t address;
  thread_local char* list[2];
  thread_local hostent entry;
  uint32_t ip = 0;
  if (!name || !resolve(name, &ip)) {
    lastError = 11001;  // WSAHOST_NOT_FOUND
    return nullptr;
  }
  address = htonl(ip);
  list[0] = reinterpret_cast<char*>(&address);
  list[1] = nullptr;
  entry.h_addrtype = static_cast<int16_t>(WS_AF_INET);
  entry.h_length = 4;
  entry.h_addr_list = list;
  return &entry;
}

// getifaddrs gives an entry per address, not per interface, so one interface may come up several
// times.
int getBroadcastAddresses(uint32_t* ipHostOrder, int capacity) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  int count = 0;
  for (const ifaddrs* a = list; a && count < capacity; a = a->ifa_next) {
    // An interface without an address has a null ifa_addr.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_BROADCAST)) continue;
    const uint32_t ip = broadcastAddressOf(*a);
    if (ip == 0 || std::find(ipHostOrder, ipHostOrder + count, ip) != ipHostOrder + count) continue;
    ipHostOrder[count++] = ip;
  }
  freeifaddrs(list);
  return count;
}

void setResolverForTests(ResolverForTests resolver) { resolverForTests = resolver; }

}  // namespace winsock
