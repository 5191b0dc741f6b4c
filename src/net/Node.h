#pragma once
// One connected peer of a NetHost, in both directions: numbers the fragments sent to the peer
// and keeps them until acknowledged (smoothing the round-trip time), orders the fragments that
// arrive, chooses which missing one to ask for, and joins fragments into whole messages.
//
// Peers are untrusted: parts beyond SEQUENCE_WINDOW above sequenceIn are dropped, and a peer
// that makes the node buffer more than MAX_BUFFERED_BYTES is marked bBroken (the host drops it).
// What is sent waits for acknowledgement in a bounded queue (the host drops a peer past it).
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/QovBase.h"
#include "net/NetAddress.h"
#include "net/Packet.h"

class NetHost;
class NetStatistics;

class Node : public QovBase {
public:
  using PacketQueue = std::deque<std::unique_ptr<Packet>>;
  static constexpr int32_t SEQUENCE_WINDOW = 8192;
  static constexpr int64_t MAX_BUFFERED_BYTES = 4 * 1024 * 1024;
  // A peer that leaves more datagrams than this unacknowledged, or one for longer than
  // MAX_UNACKED_SECONDS, is dropped like a silent one.
  static constexpr size_t MAX_UNACKED = 2048;
  static constexpr double MAX_UNACKED_SECONDS = 10.0;

  // `host` receives the reassembled messages and counts the statistics (may be null in tests:
  // messages then stay in `ready`).
  explicit Node(NetHost* host = nullptr);
  ~Node() override;

  // Takes ownership of a part whose sequence is above sequenceIn: sorted insert, in-order
  // delivery, reassembly. A part outside the window or over the byte budget is dropped.
  void newIncoming(Packet* part);
  // Frees what ackIn covers and updates ping.
  void processAck();
  // The sequence to ask the peer to resend, or 0.
  int32_t getResendRequest();
  // Past either bound of unacknowledged datagrams at engine time `now`.
  bool isOverUnackedBound(double now) const;
  // Past the bound on the number of unacknowledged datagrams.
  bool isOverUnackedCount() const { return outQunacked.size() > MAX_UNACKED; }
  // The stored datagram with that sequence, or null.
  Packet* findUnacked(int32_t sequence);

  void insertSorted(Packet* part);
  void deliverInOrder();
  void reassemble();

  // A fresh id: four 8-bit draws, first most significant, never the control magic.
  static uint32_t drawNodeUID();

  uint32_t nodeUID;
  NetAddress address;
  int32_t ackIn = 0;
  int32_t sequenceIn = 0;
  double ping = 0.25;
  double lastHeard;
  std::string name;
  // The name the peer asked for ("Anonymous" for none); `name` is that, or it with a number while
  // another listed peer carries it.
  std::string requestedName;
  PacketQueue inQarrived;     // beyond a gap, ascending sequence, no duplicates
  PacketQueue inQcontiguous;  // in order, not yet a whole message
  PacketQueue outQunacked;    // sent, waiting for acknowledgement
  int32_t sequenceOut = 0;
  int32_t sentMark = 0;  // see NetHost::markSent
  int32_t lastResendRequest = 0;

  NetHost* host;
  PacketQueue ready;  // whole messages when there is no host
  int64_t bufferedBytes = 0;
  bool bBroken = false;

private:
  NetStatistics* statistics();
  void deliver(std::unique_ptr<Packet> message);
};
