#pragma once
// The UDP endpoint of a network host: a non-blocking datagram socket bound to a local address,
// or, on 127.0.0.1 while the network service emulates localhost, an in-process endpoint that
// exchanges datagrams through the service's queue. Counts traffic in one-second windows and
// can simulate loss, latency and jitter on receipt (all off by default).
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/QovBase.h"
#include "net/NetAddress.h"
#include "net/NetStatistics.h"
#include "net/Packet.h"
#include "platform/socket/WinSock.h"

class NetConnection : public QovBase {
public:
  static constexpr int RECEIVE_BUFFER_SIZE = 0x40000;
  static constexpr int HEADER_BYTES = 28;  // IPv4 20 + UDP 8, counted per datagram
  static constexpr uint32_t LOOPBACK_IP = 0x7F000001;

  // Opens the endpoint. When the socket cannot be opened or bound (the port is taken), the
  // endpoint stays closed: `failure` names the error, nothing is sent or received.
  explicit NetConnection(NetAddress address);
  ~NetConnection() override;

  // Sends the packet's content (written bytes while writing, `length` while reading).
  void sendRaw(Packet* packet, NetAddress to);
  // The next datagram in receivePacket (overwritten by the next call), or null.
  Packet* receiveRaw();
  // The next datagram after the loss and delay simulation, or null.
  Packet* receive();
  // Deletes a packet returned by receive unless it is null or receivePacket.
  void releasePacket(Packet* packet);
  // The current window (never null), rolling windows as engine time passes.
  NetStatistics* getCurrentStatistics();
  bool isOpen() const { return bEmulated || wsaSocket != winsock::INVALID_SOCKET; }
  void renderGraph(class FontQuad* font, const std::string& label, uint32_t NetStatistics::*counter, const struct Rect& rect);

  NetAddress address;
  QovBase history;  // children: NetStatistics, oldest first; the last is current
  NetStatistics totals{0.0};
  double historyLength = 10.0;
  bool bEmulated = false;
  Packet receivePacket{Packet::MODE_SKIP1, RECEIVE_BUFFER_SIZE};
  std::deque<std::unique_ptr<Packet>> inQsimulated;  // delayed copies, in order of receipt
  double simulatedLatency = 0.0;
  double simulatedJitter = 0.0;
  double simulatedLoss = 0.0;
  winsock::SOCKET wsaSocket = winsock::INVALID_SOCKET;
  std::string failure;  // the socket error that left the endpoint closed

private:
  // A LAN without a default route refuses the limited broadcast on every search step, while the
  // interfaces' own broadcasts go out: that failure is logged once per endpoint.
  bool bLimitedBroadcastFailureLogged = false;
  void warnSendFailure(NetAddress to);
  void openSocket();
  void fail(const char* statement);
  Packet* takeDueSimulated();
  static double drawUnit();
};
