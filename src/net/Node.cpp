/*
 * Turns the parts arriving from one peer into whole messages and tracks what was sent to it. A
 * part passes from inQarrived, which may have gaps, to inQcontiguous once its predecessors are in,
 * and leaves joined with its neighbours for the host's inQready, or for ready without a host.
 * bufferedBytes covers both receive queues: it grows on insertion and shrinks when a message is
 * delivered. On the sending side, processAck frees datagrams from the front of outQunacked.
 */
#include "net/Node.h"

#include <algorithm>

#include "engine/Logger.h"
#include "net/NetConnection.h"
#include "net/NetHost.h"
#include "net/QovNetwork.h"
#include "platform/win32/CRandom.h"

Node::Node(NetHost* host)
    : nodeUID(drawNodeUID()), lastHeard(QovNetwork::getEngineTime()), host(host) {}

Node::~Node() = default;

uint32_t Node::drawNodeUID() {
  uint32_t id;
  do {
    id = 0;
    for (int i = 0; i < 4; ++i) id = (id << 8) | static_cast<uint32_t>(crtRand() % 256);
  } while (id == NetHost::CONTROL_MAGIC);
  return id;
}

NetStatistics* Node::statistics() {
  return host && host->connection ? host->connection->getCurrentStatistics() : nullptr;
}

void Node::newIncoming(Packet* part) {
  std::unique_ptr<Packet> owned(part);
  // With sequenceIn 100, sequences 101 to 8292 are accepted. Anything at or below 100 was already
  // delivered in order.
  if (part->sequence <= sequenceIn || part->sequence - sequenceIn > SEQUENCE_WINDOW) {
    if (QovNetwork::admitWarning(address))
      qovLog("Node::newIncoming", "WARNING: dropped part %d from %s outside the window after %d.",
           part->sequence, address.toString().c_str(), sequenceIn);
    return;
  }
  if (bufferedBytes + part->getSize() > MAX_BUFFERED_BYTES) {
    qovLog("Node::newIncoming", "WARNING: %s exceeds %lld buffered bytes; dropping the peer.",
           address.toString().c_str(), static_cast<long long>(MAX_BUFFERED_BYTES));
    // Only marks the peer; the part is freed by owned on return and the queues stay as they are.
    bBroken = true;
    return;
  }
  insertSorted(owned.release());
  deliverInOrder();
  reassemble();
}

void Node::insertSorted(Packet* part) {
  std::unique_ptr<Packet> owned(part);
  // Searches from the back, so a part that arrives in order is placed without walking the queue.
  auto it = inQarrived.end();
  while (it != inQarrived.begin()) {
    auto before = std::prev(it);
    if ((*before)->sequence == part->sequence) return;  // duplicate
    if ((*before)->sequence < part->sequence) break;
    it = before;
  }
  if (it != inQarrived.end()) {
    if (NetStatistics* s = statistics()) s->outOfOrder += 1;
  }
  bufferedBytes += part->getSize();
  inQarrived.insert(it, std::move(owned));
}

void Node::deliverInOrder() {
  while (!inQarrived.empty() && inQarrived.front()->sequence == sequenceIn + 1) {
    inQcontiguous.push_back(std::move(inQarrived.front()));
    inQarrived.pop_front();
    sequenceIn += 1;
    lastHeard = QovNetwork::getEngineTime();
  }
}

void Node::reassemble() {
  for (;;) {
    // The first part without the continued flag ends a message; until it arrives, the parts wait
    // here.
    auto end = std::find_if(inQcontiguous.begin(), inQcontiguous.end(),
                            [](const std::unique_ptr<Packet>& p) { return !p->continued; });
    if (end == inQcontiguous.end()) return;
    const size_t count = static_cast<size_t>(end - inQcontiguous.begin()) + 1;
    if (count == 1) {
      bufferedBytes -= inQcontiguous.front()->getSize();
      deliver(std::move(inQcontiguous.front()));
      inQcontiguous.pop_front();
      continue;
    }
    int size = 0;
    for (size_t i = 0; i < count; ++i) size += inQcontiguous[i]->getSize();
    auto message = std::make_unique<Packet>(Packet::MODE_SKIP1, size);
    for (size_t i = 0; i < count; ++i) message->append(*inQcontiguous[i]);
    // The header comes from the first part, so it must be copied before the erase below frees the
    // parts.
    message->copyHeaderFrom(*inQcontiguous.front());
    message->bWriting = true;
    message->rewindToRead();
    inQcontiguous.erase(inQcontiguous.begin(), inQcontiguous.begin() + static_cast<long>(count));
    bufferedBytes -= size;
    deliver(std::move(message));
  }
}

void Node::deliver(std::unique_ptr<Packet> message) {
  if (host)
    host->inQready.push_back(std::move(message));
  else
    ready.push_back(std::move(message));
}

void Node::processAck() {
  const double now = QovNetwork::getEngineTime();
  // The start value means that nothing was freed, in which case ping stays. Otherwise the shortest
  // wait counts: ping 0.25 and a sample of 0.05 give 0.23.
  double sample = 1000000.0;
  while (!outQunacked.empty() && outQunacked.front()->sequence <= ackIn) {
    sample = std::min(sample, now - outQunacked.front()->time);
    outQunacked.pop_front();
  }
  if (sample < 1000000.0) ping = 0.9 * ping + 0.1 * sample;
}

// Successive calls cycle through the missing sequences. With sequenceIn 5 and parts 8 and 10
// waiting, they return 6, 7, 9 and then 6 again, since lastResendRequest remembers the last one
// asked for and falls back to the lowest gap after the final one.
int32_t Node::getResendRequest() {
  if (inQarrived.empty()) return 0;
  int32_t lowest = 0;
  int32_t expected = sequenceIn + 1;
  for (const auto& part : inQarrived) {
    if (part->sequence > expected) {
      if (lowest == 0) lowest = expected;
      if (part->sequence - 1 > lastResendRequest) {
        lastResendRequest = std::max(expected, lastResendRequest + 1);
        return lastResendRequest;
      }
    }
    expected = part->sequence + 1;
  }
  lastResendRequest = lowest;
  return lowest;
}

bool Node::isOverUnackedBound(double now) const {
  if (outQunacked.empty()) return false;
  // Only the front datagram's age is tested: one stamped 5.0 is over the bound once now exceeds
  // 15.0.
  return isOverUnackedCount() || outQunacked.front()->time + MAX_UNACKED_SECONDS < now;
}

Packet* Node::findUnacked(int32_t sequence) {
  for (const auto& datagram : outQunacked)
    if (datagram->sequence == sequence) return datagram.get();
  return nullptr;
}
