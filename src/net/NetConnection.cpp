/*
 * Carries datagrams for a host through a real socket or the in-process queue, chosen once in the
 * constructor and hidden behind sendRaw and receiveRaw. On receipt, receive draws from receiveRaw,
 * may drop or delay what it gets, and hands back either the shared receivePacket or a heap copy;
 * releasePacket tells the two apart, so a caller passes back what receive returned. Both
 * directions count into the current statistics window, which rolls forward on access and not by a
 * timer. A socket that fails to open leaves the object usable but silent.
 */
#include "net/NetConnection.h"

#include "engine/Logger.h"
#include "engine/Qov.h"
#include "net/QovNetwork.h"
#include "platform/win32/CRandom.h"

using namespace winsock;

// Returns from the enclosing function on failure, so later steps never run on a closed socket. It
// fits only void members, since it returns the result of fail.
#define QOV_SOCKET_CHECK(expr, statement) \
  do {                                    \
    if (!(expr)) return fail(statement);  \
  } while (0)

NetConnection::NetConnection(NetAddress address) : address(address) {
  QovNetwork* network = qov ? qov->network : nullptr;
  bEmulated = address.getIP() == LOOPBACK_IP && network && network->bEmulateLocalhost;
  if (bEmulated) {
    // The parameter hides the member, hence this->address. The requested port is dropped for one
    // handed out by the network service, which keeps the queue's endpoints apart.
    this->address = NetAddress(LOOPBACK_IP, network->takeEmulatedPort());
    qovLog("NetConnection::NetConnection", "Creating emulated localhost connection: %s.",
           this->address.toString().c_str());
  } else {
    openSocket();
  }
  qovLog("NetConnection::NetConnection", "Done.");
}

void NetConnection::openSocket() {
  wsaSocket = socket(AF_INET, SOCK_DGRAM, 0);
  QOV_SOCKET_CHECK(wsaSocket != INVALID_SOCKET, "socket(AF_INET, SOCK_DGRAM, 0)");
  // The host polls for datagrams in its own loop; a blocking socket would stall that loop whenever
  // nothing is waiting.
  uint32_t nonBlocking = 1;
  QOV_SOCKET_CHECK(ioctlsocket(wsaSocket, FIONBIO, &nonBlocking) == 0,
                   "ioctlsocket(wsaSocket, FIONBIO, &nonBlocking)");
  int receiveBufferSize = RECEIVE_BUFFER_SIZE;
  QOV_SOCKET_CHECK(setsockopt(wsaSocket, SOL_SOCKET, SO_RCVBUF,
                              reinterpret_cast<const char*>(&receiveBufferSize), sizeof(int)) == 0,
                   "setsockopt(wsaSocket, SOL_SOCKET, SO_RCVBUF, (char*) &receiveBufferSize, "
                   "sizeof(int))");
  int allowBroadcasting = 1;
  QOV_SOCKET_CHECK(setsockopt(wsaSocket, SOL_SOCKET, SO_BROADCAST,
                              reinterpret_cast<const char*>(&allowBroadcasting), sizeof(int)) == 0,
                   "setsockopt(wsaSocket, SOL_SOCKET, SO_BROADCAST, (char*) &allowBroadcasting, "
                   "sizeof(int))");
  qovLog("NetConnection::NetConnection", "Binding to address: %s.", address.toString().c_str());
  int sizeofSockAddr = NetAddress::SOCKADDR_SIZE;
  QOV_SOCKET_CHECK(bind(wsaSocket, address.getSockAddr(), sizeofSockAddr) == 0,
                   "bind(wsaSocket,address.getSockAddr(),sizeofSockAddr)");
  // Reads back the real address: after a bind to port 0 the system has picked the port, and only
  // this call makes it known.
  getsockname(wsaSocket, address.getSockAddr(), &sizeofSockAddr);
  qovLog("NetConnection::NetConnection", "Bound to address: %s.", address.toString().c_str());
}

// The error is read before closesocket, which could replace it. Resetting wsaSocket is what makes
// isOpen false and keeps the destructor from closing the handle twice.
void NetConnection::fail(const char* statement) {
  failure = QovNetwork::getWSAErrorString(WSAGetLastError());
  qovLog("NetConnection::NetConnection", "WARNING: %s failed with error %s.", statement, failure.c_str());
  if (wsaSocket != INVALID_SOCKET) closesocket(wsaSocket);
  wsaSocket = INVALID_SOCKET;
}

NetConnection::~NetConnection() {
  if (bEmulated) {
    // Datagrams still queued for this address are discarded, since no endpoint will fetch them.
    // The service may already be gone at shutdown, hence the test.
    if (qov && qov->network) qov->network->flushEmulatedPackets(address);
  } else if (wsaSocket != INVALID_SOCKET) {
    closesocket(wsaSocket);
  }
  inQsimulated.clear();
  history.deleteChildren();
}

void NetConnection::sendRaw(Packet* packet, NetAddress to) {
  // The stamp is renewed on each send, resends included; NetHost::answerResendRequest measures
  // from it how long ago a datagram last went out.
  packet->time = QovNetwork::getEngineTime();
  const int n = packet->getSize();
  if (bEmulated) {
    if (qov && qov->network)
      qov->network->sendEmulatedPacket(packet->getBuffer(), static_cast<uint32_t>(n), address, to);
  } else if (!isOpen()) {
    return;
  } else if (sendto(wsaSocket, reinterpret_cast<const char*>(packet->getBuffer()), n, 0,
                    to.getSockAddr(), NetAddress::SOCKADDR_SIZE) == SOCKET_ERROR) {
    warnSendFailure(to);
  }
  NetStatistics* statistics = getCurrentStatistics();
  statistics->packetsOut += 1;
  // A packet of 100 bytes counts as 128 here and as 100 in payloadOut.
  statistics->bytesOut += static_cast<uint32_t>(n + HEADER_BYTES);
  statistics->payloadOut += static_cast<uint32_t>(n);
}

void NetConnection::warnSendFailure(NetAddress to) {
  // The error code is fetched first, before another call can overwrite it.
  const int error = WSAGetLastError();
  if (to.getIP() == NetAddress::BROADCAST_IP) {
    if (bLimitedBroadcastFailureLogged) return;
    bLimitedBroadcastFailureLogged = true;
  } else if (!QovNetwork::admitWarning(to)) {
    return;
  }
  qovLog("NetConnection::sendRaw", "WARNING: sendto() failed with error %s.",
         QovNetwork::getWSAErrorString(error).c_str());
}

Packet* NetConnection::receiveRaw() {
  receivePacket.setReceived(receivePacket.capacity);
  uint32_t received = 0;
  if (bEmulated) {
    if (!qov || !qov->network ||
        !qov->network->receiveEmulatedPacket(address, receivePacket.address,
                                             receivePacket.getBuffer(),
                                             static_cast<uint32_t>(receivePacket.capacity), received))
      return nullptr;
  } else if (!isOpen()) {
    return nullptr;
  } else {
    int fromLength = NetAddress::SOCKADDR_SIZE;
    const int result = recvfrom(wsaSocket, reinterpret_cast<char*>(receivePacket.getBuffer()),
                                receivePacket.capacity, 0, receivePacket.address.getSockAddr(),
                                &fromLength);
    if (result == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      // Neither is worth a log line: the first means nothing is waiting, the second that an
      // earlier send reached a port where nobody listens.
      if (error != WSAEWOULDBLOCK && error != WSAECONNRESET)
        qovLog("NetConnection::receiveRaw", "WARNING: recvfrom() failed with error %s.",
               QovNetwork::getWSAErrorString(error).c_str());
      return nullptr;
    }
    received = static_cast<uint32_t>(result);
  }
  receivePacket.setReceived(static_cast<int>(received));
  receivePacket.time = QovNetwork::getEngineTime();
  NetStatistics* statistics = getCurrentStatistics();
  statistics->packetsIn += 1;
  statistics->bytesIn += received + HEADER_BYTES;
  statistics->payloadIn += received;
  return &receivePacket;
}

// Stays below 1 as long as crtRand stays below 32768. With simulatedLoss at 0 the test r < 0 never
// holds, so nothing is dropped.
double NetConnection::drawUnit() { return crtRand() / 32768.0; }

Packet* NetConnection::receive() {
  for (Packet* p = receiveRaw(); p; p = receiveRaw()) {
    const double r = drawUnit();
    if (r < simulatedLoss) {
      getCurrentStatistics()->packetsLost += 1;
      return nullptr;
    }
    // Without a delay the shared packet goes straight out. Otherwise the loop keeps moving
    // arrivals into the queue until the socket is empty, then hands out one that is due.
    if (simulatedLatency == 0.0 && simulatedJitter == 0.0) return p;
    // A copy is needed because the next receiveRaw overwrites receivePacket.
    Packet* copy = p->createSubPacket(p->getUnread());
    // Latency 0.1 and jitter 0.05 with a draw of 0.5 move the due time 0.125 s later.
    copy->time += simulatedLatency + drawUnit() * simulatedJitter;
    inQsimulated.emplace_back(copy);
  }
  return takeDueSimulated();
}

// Takes the first due entry in order of receipt, not the one with the earliest time, so jitter can
// let a later datagram overtake. Ownership passes to the caller, who gives the packet to
// releasePacket.
Packet* NetConnection::takeDueSimulated() {
  const double now = QovNetwork::getEngineTime();
  for (auto it = inQsimulated.begin(); it != inQsimulated.end(); ++it) {
    if ((*it)->time <= now) {
      Packet* due = it->release();
      inQsimulated.erase(it);
      return due;
    }
  }
  return nullptr;
}

void NetConnection::releasePacket(Packet* packet) {
  if (packet && packet != &receivePacket) delete packet;
}

NetStatistics* NetConnection::getCurrentStatistics() {
  const double now = QovNetwork::getEngineTime();
  auto* current = static_cast<NetStatistics*>(history.lastChild);
  if (!current) {
    current = new NetStatistics(now);
    history.appendChild(current);
    return current;
  }
  if (now <= current->endTime) return current;
  // Totals take a window only once it is complete, so the current window's counts are not yet in
  // them.
  totals.add(current);
  // The new window starts where the last one ended, not at now, so windows join without gaps. One
  // call adds at most one window.
  auto* next = new NetStatistics(current->endTime);
  history.appendChild(next);
  auto* first = static_cast<NetStatistics*>(history.firstChild);
  // With one-second windows and a length of 10, the window from 10 to 11 gives 1 > 0 and drops the
  // one that began at 0, leaving ten.
  if (next->endTime - historyLength > first->startTime) delete first;
  return next;
}
