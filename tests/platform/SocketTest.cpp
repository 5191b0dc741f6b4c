/*
 * Exercises the WinSock-style calls of the winsock namespace on real UDP sockets over loopback,
 * and the names QovNetwork gives to their error codes. BoundSocket does the set-up, and a test
 * must check its ok flag before using the socket or its address. A failing call returns
 * SOCKET_ERROR or INVALID_SOCKET, and the tests read WSAGetLastError straight afterwards, before
 * another socket call can replace the code.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "net/NetAddress.h"
#include "net/QovNetwork.h"
#include "platform/socket/WinSock.h"

using namespace winsock;

namespace {

// A non-blocking UDP socket bound to 127.0.0.1 on a port the system picks.
struct BoundSocket {
  BoundSocket() {
    s = winsock::socket(AF_INET, SOCK_DGRAM, 0);
    uint32_t on = 1;
    // Non-blocking mode lets a receive on an empty socket return an error instead of hanging the
    // test.
    ok = s != INVALID_SOCKET && ioctlsocket(s, FIONBIO, &on) == 0;
    NetAddress local(0x7F000001, 0);
    // Each step runs only if the earlier ones worked, so ok ends up true only for a fully bound
    // socket.
    ok = ok && winsock::bind(s, local.getSockAddr(), NetAddress::SOCKADDR_SIZE) == 0;
    int size = NetAddress::SOCKADDR_SIZE;
    // Binding to port 0 leaves the choice to the system, so the real port has to be read back for
    // others to send to.
    ok = ok && winsock::getsockname(s, address.getSockAddr(), &size) == 0;
  }
  ~BoundSocket() {
    if (s != INVALID_SOCKET) closesocket(s);
  }
  SOCKET s = INVALID_SOCKET;
  bool ok = false;
  NetAddress address;
};

}  // namespace

TEST(SocketTest, StartUpGrantsVersionOneOne) {
  WSADATA data;
  EXPECT_EQ(WSAStartup(0x0101, &data), 0);
  EXPECT_EQ(data.wVersion, 0x0101);
  EXPECT_EQ(WSACleanup(), 0);
}

TEST(SocketTest, DatagramsTravelOverLoopback) {
  BoundSocket a, b;
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.address.getIP(), 0x7F000001u);
  EXPECT_NE(a.address.getPort(), 0);

  char buffer[64];
  NetAddress from;
  int fromSize = NetAddress::SOCKADDR_SIZE;
  EXPECT_EQ(recvfrom(b.s, buffer, sizeof(buffer), 0, from.getSockAddr(), &fromSize), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  EXPECT_EQ(QovNetwork::getWSAErrorString(WSAGetLastError()), "WSAEWOULDBLOCK");

  const char message[] = "datagram";
  // The length 8 leaves out the array's terminating null.
  ASSERT_EQ(sendto(a.s, message, 8, 0, b.address.getSockAddr(), NetAddress::SOCKADDR_SIZE), 8);
  int received = SOCKET_ERROR;
  // Delivery may lag behind the send, so the receive is retried, with a bound that turns a lost
  // datagram into a failure.
  for (int attempt = 0; attempt < 100000 && received == SOCKET_ERROR; ++attempt) {
    // The size is both input and output, so it is reset before each try.
    fromSize = NetAddress::SOCKADDR_SIZE;
    received = recvfrom(b.s, buffer, sizeof(buffer), 0, from.getSockAddr(), &fromSize);
    if (received == SOCKET_ERROR) {
      ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }
  }
  ASSERT_EQ(received, 8);
  EXPECT_EQ(std::string(buffer, 8), "datagram");
  EXPECT_EQ(from, a.address);
}

TEST(SocketTest, TakenPortReportsAddressInUse) {
  BoundSocket a;
  ASSERT_TRUE(a.ok);
  SOCKET s = winsock::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(winsock::bind(s, a.address.getSockAddr(), NetAddress::SOCKADDR_SIZE), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
  EXPECT_EQ(QovNetwork::getWSAErrorString(WSAGetLastError()), "WSAEADDRINUSE");
  closesocket(s);
}

TEST(SocketTest, OptionsAndRefusedRequests) {
  BoundSocket a;
  ASSERT_TRUE(a.ok);
  int size = 262144;
  EXPECT_EQ(winsock::setsockopt(a.s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&size), 4), 0);
  int on = 1;
  EXPECT_EQ(winsock::setsockopt(a.s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char*>(&on), 4), 0);
  EXPECT_EQ(winsock::setsockopt(a.s, SOL_SOCKET, 0x7777, reinterpret_cast<char*>(&on), 4),
            SOCKET_ERROR);
  EXPECT_EQ(winsock::socket(AF_INET, 1, 0), INVALID_SOCKET);
  char byte = 0;
  NetAddress nowhere(0x7F000001, 9);
  EXPECT_EQ(sendto(-1, &byte, 1, 0, nowhere.getSockAddr(), 16), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEBADF);
}

TEST(SocketTest, ByteOrderAndNumericLookups) {
  // These swapped values hold on a little-endian host.
  EXPECT_EQ(htonl(0x01020304u), 0x04030201u);
  EXPECT_EQ(htons(0x1234), 0x3412);
  EXPECT_EQ(ntohl(htonl(0xCAFEBABEu)), 0xCAFEBABEu);
  hostent* entry = winsock::gethostbyname("10.1.2.3");  // a dotted text resolves to itself
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->h_addrtype, AF_INET);
  uint32_t ip;
  // The address bytes are in network order, 0A 01 02 03, which ntohl turns into 0x0A010203.
  std::memcpy(&ip, entry->h_addr_list[0], 4);
  EXPECT_EQ(ntohl(ip), 0x0A010203u);
  EXPECT_EQ(entry->h_addr_list[1], nullptr);
}
