// The game's headers first: the socket headers below define macros that its names share.
#include "MasterServerSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

MasterServerSocket::~MasterServerSocket() {
  if (fd >= 0) close(fd);
}

bool MasterServerSocket::open(const std::string& address, int port, std::string& error) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
    error = "not an IPv4 address";
    return false;
  }
  fd = socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  if (fd < 0 || setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    error = std::strerror(errno);
    return false;
  }
  socklen_t length = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  boundPort = ntohs(a.sin_port);
  return true;
}

bool MasterServerSocket::receive(uint8_t* buffer, size_t size, Received& received, int milliseconds) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, milliseconds) <= 0) return false;
  iovec data{buffer, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
  msghdr message{};
  message.msg_name = received.from.getSockAddr();
  message.msg_namelen = NetAddress::SOCKADDR_SIZE;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(fd, &message, MSG_DONTWAIT);
  if (n < 0) return false;
  received.length = size_t(n);
  received.to = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      received.to = ntohl(info.ipi_spec_dst.s_addr);  // the local address, also for a broadcast
    }
  return true;
}

void MasterServerSocket::send(const MasterServer::Outgoing& outgoing) {
  iovec data{const_cast<uint8_t*>(outgoing.bytes.data()), outgoing.bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr message{};
  message.msg_name = const_cast<void*>(static_cast<const void*>(outgoing.to.getSockAddr()));
  message.msg_namelen = NetAddress::SOCKADDR_SIZE;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  if (outgoing.fromIp != 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(outgoing.fromIp);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
  }
  sendmsg(fd, &message, MSG_DONTWAIT);
}
