/*
 * Runs the connection handshake and the reliable message stream for both server and client, with
 * isServer choosing the differences. On the way in, service reads datagrams, tells control
 * datagrams from numbered ones by their first four bytes, passes fragments to the sending peer's
 * Node, and then hands the messages waiting in inQready to processPacket. On the way out,
 * sendReliable cuts a message into numbered fragments, each kept in the node's outQunacked so that
 * a resend request can be answered. Control datagrams carry no number and are not kept, so the
 * handshake relies on repeated requests. Derived classes act through the empty hooks.
 */
#include "net/NetHost.h"

#include <cstdarg>
#include <cstdlib>

#include "engine/BasicLinkIterator.h"
#include "engine/Console.h"
#include "engine/Crc32.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/NetConnection.h"
#include "net/Node.h"
#include "net/QovNetwork.h"
#include "platform/socket/WinSock.h"

namespace {

constexpr const char* GAME_TAG = "QZ5";
constexpr int CONTROL_CAPACITY = 4096;
// Bounds one service call under a flood; conforming peers send a few datagrams per step.
constexpr int MAX_DATAGRAMS_PER_SERVICE = 4096;

// A text of the current language ("" while no language is chosen).
std::string text(int id) {
  Language* language = qov ? qov->language : nullptr;
  return language && language->currentLanguage >= 0 ? language->get(id) : "";
}

double minimumVersion() { return std::atof(NetHost::MIN_VERSION_TEXT); }

// The slack keeps a version equal to the minimum from failing over a rounding difference; one that
// is 0.002 lower is too old.
bool isTooOld(double version) { return version + 0.001 < minimumVersion(); }

void writeControlHead(Packet& p, uint32_t command) {
  // The same do calls read or write depending on the packet, so they need a variable and not a
  // constant.
  uint32_t magic = NetHost::CONTROL_MAGIC;
  p.doRawDWORD(magic);
  p.doRawDWORD(command);
}

}  // namespace

NetHost::NetHost(const std::string& gameName, double version, const std::string& playerName,
                 int gameType, bool isServer)
    : gameType(gameType),
      isServer(isServer),
      gameName(gameName),
      version(version),
      playerName(playerName) {
  qovLog("NetHost::NetHost", "Creating %s host...", isServer ? "SERVER" : "CLIENT");
}

NetHost::~NetHost() {
  // Must come before the connection is deleted, as the disconnect notices go out through it.
  // During destruction onDisconnect runs the empty body of this class, so a derived class that
  // needs its own hook must disconnect earlier, in its own destructor.
  disconnectAll();
  if (bOwnsConnection) delete connection;
}

void NetHost::onConnect(Node*) {}
void NetHost::onDisconnect(Node*) {}
void NetHost::onRename(Node*) {}
void NetHost::processPacket(Packet*) {}
void NetHost::onFailure(std::string) {}
void NetHost::flush() {}

const char* NetHost::sideTag() const { return isServer ? "S      " : "     C "; }

void NetHost::print(const char* function, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = stringFormatV(format, args);
  va_end(args);
  if (qov && qov->console)
    qov->console->print("%s %s |   %s", sideTag(), function, message.c_str());
  qovLog(function, "%s", message.c_str());
}

// --- sending ---------------------------------------------------------------------------------

void NetHost::sendReliable(Packet& message, Node* node) {
  const int32_t size = message.getSize();
  // Splits evenly instead of leaving a tiny last piece, and a piece never exceeds MAX_FRAGMENT. If
  // that were 1000, 2500 bytes would give 3 pieces of 834, 834 and 832. An empty message still
  // sends one fragment of length 0, because the loop body runs before its test.
  const int32_t pieces = size / MAX_FRAGMENT + 1;
  const int32_t piece = size / pieces + 1;
  int32_t offset = 0;
  do {
    sendFragment(message, node, offset, piece);
    offset += piece;
  } while (offset < size);
}

// Fragments are built anew for each node, since sequence numbers, acknowledgements and stored
// copies belong to one connection.
void NetHost::broadcast(Packet& message) {
  for (BasicLinkIterator it(&connections); !it.bEnd; it.next())
    sendReliable(message, static_cast<Node*>(it.current));
}

void NetHost::sendFragment(Packet& message, Node* node, int32_t offset, int32_t length) {
  const int32_t size = message.getSize();
  sendPacket.continued = true;
  if (offset + length >= size) {
    sendPacket.continued = false;
    length = size - offset;
  }
  sendPacket.clear();
  // The receiver looks up the connection by this leading id, so it comes before the header.
  sendPacket.doRawDWORD(hostUID);
  // Numbers rise by one per datagram and per node; the receiver discards what is not above its
  // sequenceIn. The number must be set before doHeader writes it.
  node->sequenceOut += 1;
  sendPacket.sequence = node->sequenceOut;
  sendPacket.doHeader();
  // Each datagram also acknowledges what has arrived from the peer, so no separate acknowledgement
  // is sent.
  int32_t acknowledgement = node->sequenceIn;
  sendPacket.doUInt(acknowledgement);
  // A resend request rides only on the first fragment of a message, so a long message does not
  // repeat it.
  if (offset == 0) {
    int32_t request = node->getResendRequest();
    if (request > 0) {
      uint8_t resendCommand = 0;
      sendPacket.doBit(resendCommand, 0);
      sendPacket.doUInt(request);
    }
  }
  uint8_t fragmentCommand = 1;
  sendPacket.doBit(fragmentCommand, 0);
  sendPacket.doUInt(length);
  // The checksum covers this fragment alone, so the receiver can judge it without the others.
  // Command, length, checksum and bytes must keep the order in which receiveFragment reads them.
  uint32_t crc = crc32(message.getBuffer() + offset, length);
  sendPacket.doRawDWORD(crc);
  Packet* datagram = sendPacket.createJoined(message, offset, length);
  if (connection) connection->sendRaw(datagram, node->address);
  // The node keeps the datagram from here on, even when there was no connection to send it
  // through; a resend sends these same bytes with the same number.
  node->outQunacked.emplace_back(datagram);
}

void NetHost::sendControl(Packet& datagram, NetAddress to) {
  if (connection) connection->sendRaw(&datagram, to);
}

void NetHost::sendConnectRequest(NetAddress to) {
  connectTarget = to;
  Packet p(Packet::MODE_SKIP1, CONTROL_CAPACITY);
  writeControlHead(p, CONTROL_CONNECT);
  p.doUString(gameName);
  p.doDouble32(version);
  p.doUString(playerName);
  sendControl(p, to);
  // A broadcast request also goes to the broadcast address of each interface found; the limited
  // broadcast is skipped there, having just been sent. One server may therefore see several
  // copies, which receiveConnectRequest sorts out.
  if (to.getIP() != NetAddress::BROADCAST_IP) return;
  uint32_t interfaces[MAX_BROADCAST_INTERFACES];
  const int count = winsock::getBroadcastAddresses(interfaces, MAX_BROADCAST_INTERFACES);
  for (int i = 0; i < count; i++)
    if (interfaces[i] != NetAddress::BROADCAST_IP) sendControl(p, NetAddress(interfaces[i], to.getPort()));
}

void NetHost::sendAccept(Node* node) {
  Packet p(Packet::MODE_SKIP1, CONTROL_CAPACITY);
  writeControlHead(p, CONTROL_ACCEPTED);
  p.doUString(gameName);
  p.doDouble32(version);
  // The sender's id goes first, then the id given to the client; receiveAccepted reads them in
  // this order and would swap the two ends otherwise.
  p.doRawDWORD(hostUID);
  p.doRawDWORD(node->nodeUID);
  sendControl(p, node->address);
}

void NetHost::sendRefuse(const std::string& reason, NetAddress to) {
  Packet p(Packet::MODE_SKIP1, CONTROL_CAPACITY);
  writeControlHead(p, CONTROL_REFUSED);
  std::string text = reason;
  p.doUString(text);
  sendControl(p, to);
}

void NetHost::sendDisconnect(Node* node) { sendDisconnectAs(hostUID, node->address, DISCONNECT_COPIES); }

// The notice is never acknowledged, so copies make up for loss. Further copies find no connection
// at the receiver and are ignored.
void NetHost::sendDisconnectAs(uint32_t id, NetAddress to, int copies) {
  Packet p(Packet::MODE_SKIP1, CONTROL_CAPACITY);
  writeControlHead(p, CONTROL_DISCONNECT);
  p.doRawDWORD(id);
  for (int copy = 0; copy < copies; copy++) sendControl(p, to);
}

// --- receiving -------------------------------------------------------------------------------

void NetHost::service() {
  if (connection) {
    int count = 0;
    for (Packet* datagram = connection->receive();
         datagram && count < MAX_DATAGRAMS_PER_SERVICE; datagram = connection->receive()) {
      serviceInPacket(datagram);
      connection->releasePacket(datagram);
      ++count;
    }
  }
  serviceReadyMessages();
  dropSilentPeers();
}

// A message leaves the queue before it is processed, because processing may remove a connection,
// and removeConnection erases entries from this same queue.
void NetHost::serviceReadyMessages() {
  while (!inQready.empty()) {
    std::unique_ptr<Packet> message = std::move(inQready.front());
    inQready.pop_front();
    processPacket(message.get());
  }
}

void NetHost::dropSilentPeers() {
  const double now = QovNetwork::getEngineTime();
  // The peers of an emulated endpoint run in this process's own frames: they are never silent
  // while it runs, and only the memory bound applies to them.
  const bool bInProcess = connection && connection->bEmulated;
  for (BasicLinkIterator it(&connections); !it.bEnd; it.next()) {
    auto* node = static_cast<Node*>(it.current);
    // With lastHeard at 100 and a timeout of 10, the peer is dropped once now passes 110. It is
    // not notified, here or for too many unacknowledged datagrams.
    if (!bInProcess && node->lastHeard + timeout < now) {
      qovLog("NetHost::dropSilentPeers", "%s has been silent for %.1f s; dropping it.",
             node->address.toString().c_str(), now - node->lastHeard);
      removeConnection(node, false);
    } else if (bInProcess ? node->isOverUnackedCount() : node->isOverUnackedBound(now)) {
      qovLog("NetHost::dropSilentPeers", "%s leaves %d datagrams unacknowledged; dropping it.",
             node->address.toString().c_str(), static_cast<int>(node->outQunacked.size()));
      removeConnection(node, false);
    }
  }
}

void NetHost::serviceInPacket(Packet* datagram) {
  if (datagram->getUnread() < 4) return datagram->fail("datagram shorter than its id");
  uint32_t id = 0;
  datagram->doRawDWORD(id);
  if (id == CONTROL_MAGIC)
    serviceInPacketSpecial(datagram);
  else
    serviceInPacketNormal(datagram, id);
}

void NetHost::serviceInPacketSpecial(Packet* datagram) {
  if (datagram->getUnread() == 0) {  // a probe: the magic alone
    hearFromTarget(datagram->address);
    return;
  }
  if (datagram->getUnread() < 4) return;
  uint32_t command = 0;
  datagram->doRawDWORD(command);
  switch (command) {
    case CONTROL_CONNECT:
      if (isServer) receiveConnectRequest(datagram);
      break;
    case CONTROL_ACCEPTED:
      // When hearFromTarget returns true the target has just moved to another port, and this
      // accept is passed over: the next request goes to the new port and is answered from there.
      if (!isServer && !hearFromTarget(datagram->address)) receiveAccepted(datagram);
      break;
    case CONTROL_REFUSED:
      if (!hearFromTarget(datagram->address)) receiveRefusal(datagram);
      break;
    case CONTROL_DISCONNECT:
      receiveDisconnect(datagram);
      break;
    default:
      break;  // commands above 3 are ignored
  }
}

// Leaves the read position just after the version, where each caller goes on with its own fields.
// Another game is told why it is refused; a malformed datagram gets no answer.
bool NetHost::readPeerGame(Packet* datagram, double& peerVersion) {
  std::string peerGame;
  datagram->doUString(peerGame, GAME_NAME_BOUND);
  if (datagram->hasError()) return false;
  if (peerGame.find(GAME_TAG) == std::string::npos) {
    sendRefuse(text(TextId::ERRORINCOMPATIBLEGAME), datagram->address);
    return false;
  }
  datagram->doDouble32(peerVersion);
  return !datagram->hasError();
}

// A broadcast target does not count, since there is then no single peer whose port could be
// followed.
bool NetHost::isConnecting() const {
  return !isServer && !connections.firstChild && connectTarget.getPort() != 0 &&
         connectTarget.getIP() != NetAddress::BROADCAST_IP;
}

bool NetHost::hearFromTarget(NetAddress sender) {
  if (!isConnecting() || sender.getIP() != connectTarget.getIP()) return false;
  bTargetHeard = true;
  if (sender.getPort() == connectTarget.getPort() || sender.getPort() == 0) return false;
  if (QovNetwork::admitWarning(sender))
    qovLog("NetHost::serviceInPacketSpecial", "%s answers from %s; asking there.",
           connectTarget.toString().c_str(), sender.toString().c_str());
  connectTarget = sender;
  return true;
}

void NetHost::receiveConnectRequest(Packet* datagram) {
  const char* function = "NetHost::serviceInPacketSpecial";
  const NetAddress sender = datagram->address;
  const std::string senderText = sender.toString();
  // A flood of requests must not flood the log: these lines share the warnings' rate limit.
  const bool bLog = QovNetwork::admitWarning(sender);
  if (bLog) print(function, "New Connect attempt from %s", senderText.c_str());
  // Known peers are looked up before the test for a full host; otherwise a peer that holds the
  // last place would be refused when it repeats its request.
  if (Node* known = findConnection(sender)) {
    // The accept may have been lost: the repeated request is answered again.
    if (bLog) print(function, "%s already exists", senderText.c_str());
    return sendAccept(known);
  }
  if (Node* asking = findUnheardPeerOnPort(sender)) {
    // The same request through another of the peer's addresses (a LAN request goes to every
    // broadcast address): its place is given, so this copy neither takes another nor is refused.
    if (bLog) print(function, "%s is %s asking again", senderText.c_str(), asking->address.toString().c_str());
    return;
  }
  if (isFull()) {
    if (bLog)
      print(function, "Sending FULL to %s (%d of %d places taken)", senderText.c_str(),
            getConnectionCount(), maxConnections);
    return sendRefuse(text(TextId::ERRORSERVERISFULL), sender);
  }
  double peerVersion = 0.0;
  if (!readPeerGame(datagram, peerVersion)) return;
  if (isTooOld(peerVersion))
    return sendRefuse(
        stringFormat(text(TextId::ERRORMINVERSIONCLIENT).c_str(), MIN_VERSION_TEXT, peerVersion),
        sender);
  std::string peerName;
  datagram->doUString(peerName, PLAYER_NAME_BOUND);
  if (datagram->hasError()) return;
  print(function, "Accepting connection...");
  Node* node = addConnection(datagram, peerName);
  // The accept goes out before onConnect, so that anything the hook sends follows the ids the
  // client needs to recognise it.
  sendAccept(node);
  print(function, "Done.");
  onConnect(node);
}

void NetHost::receiveAccepted(Packet* datagram) {
  const char* function = "NetHost::serviceInPacketSpecial";
  const NetAddress sender = datagram->address;
  if (!isConnectTarget(sender)) return;
  const std::string senderText = sender.toString();
  if (QovNetwork::admitWarning(sender)) print(function, "Connection acccepted by %s", senderText.c_str());
  // Comes before the look-up of known peers, so a full client also gets here on a repeated accept;
  // giveBackExtraPlace recognises its own id and does nothing.
  if (isFull()) return giveBackExtraPlace(datagram);
  if (findConnection(sender))
    return qovLog(function, "%s already exists", senderText.c_str());
  double peerVersion = 0.0;
  if (!readPeerGame(datagram, peerVersion)) return;
  if (isTooOld(peerVersion))
    return reportPeerFailure(
        sender, stringFormat(text(TextId::ERRORMINVERSIONSERVER).c_str(), MIN_VERSION_TEXT, peerVersion));
  uint32_t serverUID = 0, assignedUID = 0;
  datagram->doRawDWORD(serverUID);
  datagram->doRawDWORD(assignedUID);
  if (datagram->hasError()) return;
  Node* node = addConnection(datagram, "ServerPlayer");
  // Each end now knows the other by the id that leads its datagrams: the node takes the server's
  // id, and this host takes the one the server assigned, which the server looks for in
  // findConnectionFrom.
  node->nodeUID = serverUID;
  hostUID = assignedUID;
  onConnect(node);
}

// Sends the notice under the id of the extra place and not under hostUID, so the server ends that
// place and keeps the one in use.
void NetHost::giveBackExtraPlace(Packet* datagram) {
  std::string serverGame;
  double serverVersion = 0.0;
  uint32_t serverUID = 0, assignedUID = 0;
  datagram->doUString(serverGame, GAME_NAME_BOUND);
  datagram->doDouble32(serverVersion);
  datagram->doRawDWORD(serverUID);
  datagram->doRawDWORD(assignedUID);
  if (datagram->hasError() || assignedUID == hostUID) return;  // our own place, accepted again
  if (QovNetwork::admitWarning(datagram->address))
    qovLog("NetHost::serviceInPacketSpecial", "%s gave a second place; giving it back.",
           datagram->address.toString().c_str());
  // One notice, smaller than the accept: nothing here amplifies what a sender sends. Should it
  // be lost, the place is freed when it times out.
  sendDisconnectAs(assignedUID, datagram->address, 1);
}

void NetHost::receiveRefusal(Packet* datagram) {
  // A server asks nobody to connect; a client believes only the peer it is asking, until it
  // is connected.
  if (isServer || connections.firstChild || !isConnectTarget(datagram->address)) return;
  std::string reason;
  datagram->doUString(reason);
  if (!datagram->hasError()) reportPeerFailure(datagram->address, reason);
}

void NetHost::receiveDisconnect(Packet* datagram) {
  if (datagram->getUnread() < 4) return;
  uint32_t id = 0;
  datagram->doRawDWORD(id);
  Node* node = findConnectionFrom(id, datagram->address);
  if (!node) return;
  qovLog("NetHost::serviceInPacketSpecial", "%s: New DISCONNECT notify from %s",
         isServer ? "SERVER" : "CLIENT", datagram->address.toString().c_str());
  // What the peer completed before it left is taken first: its last update stands.
  serviceReadyMessages();
  // Processing the waiting messages may already have removed this node, so it is looked up again
  // before the pointer is used.
  if (findConnectionFrom(id, datagram->address) == node) removeConnection(node, false);
}

void NetHost::reportPeerFailure(NetAddress sender, const std::string& text) {
  if (QovNetwork::admitWarning(sender)) onFailure(text);
}

void NetHost::serviceInPacketNormal(Packet* datagram, uint32_t id) {
  Node* node = findConnectionFrom(id, datagram->address);
  if (!node) return;
  datagram->sourceNode = node;
  // The look-up compares only id and IP, so a peer whose port has changed is still found, and
  // replies follow it to the new port.
  node->address = datagram->address;
  datagram->doHeader();
  // Drops duplicates and late arrivals: with sequenceIn at 7, numbers 5 and 7 stop here, while 8
  // and 9 go on.
  if (datagram->hasError() || datagram->sequence <= node->sequenceIn) return;
  int32_t acknowledgement = 0;
  datagram->doUInt(acknowledgement);
  if (datagram->hasError()) return;
  node->ackIn = acknowledgement;
  node->processAck();
  while (datagram->hasMoreData()) {
    uint8_t command = 0;
    datagram->doBit(command, 0);
    if (datagram->hasError()) break;
    if (command & 1) {
      if (!receiveFragment(node, datagram)) break;
    } else {
      answerResendRequest(node, datagram);
    }
  }
  // Tested only after the loop, because removal deletes the node that the loop still uses.
  if (node->bBroken) removeConnection(node, true);
}

bool NetHost::receiveFragment(Node* node, Packet* datagram) {
  uint32_t length = 0;
  datagram->doUInt(length);
  uint32_t crc = 0;
  datagram->doRawDWORD(crc);
  if (datagram->hasError()) return false;
  // Compared as unsigned, so a huge length is rejected before the cast to int below could turn it
  // negative.
  if (length > static_cast<uint32_t>(datagram->getUnread())) {
    datagram->fail("fragment longer than the datagram");
    return false;
  }
  Packet* part = datagram->createSubPacket(static_cast<int>(length));
  if (crc32(part->getBuffer(), part->getSize()) != crc) {
    if (QovNetwork::admitWarning(datagram->address))
      qovLog("NetHost::serviceInPacketNormal",
           "WARNING: received corrupt packet contents (from=%s, sequence=%d)",
           datagram->address.toString().c_str(), datagram->sequence);
    delete part;
    // Bad contents do not end the datagram: the length was plausible and the bytes are already
    // taken, so the next command can still be read. False is kept for cases where the read
    // position is of no more use.
    return true;
  }
  node->newIncoming(part);
  return true;
}

void NetHost::answerResendRequest(Node* node, Packet* datagram) {
  if (connection) connection->getCurrentStatistics()->resendRequests += 1;
  int32_t sequence = 0;
  datagram->doUInt(sequence);
  if (datagram->hasError()) return;
  Packet* stored = node->findUnacked(sequence);
  // Waits a little over one round trip after the last send, so repeated requests do not each cause
  // a resend. Sent at 5.0 with a ping of 0.1, a request at 5.05 is ignored and one at 5.12 is
  // answered.
  if (!stored || stored->time + 1.1 * node->ping >= QovNetwork::getEngineTime()) return;
  if (!connection) return;
  connection->sendRaw(stored, node->address);
  connection->getCurrentStatistics()->resends += 1;
}

// --- connections -----------------------------------------------------------------------------

Node* NetHost::addConnection(Packet* datagram, const std::string& name) {
  // Runs before the new node is listed, so whatever an override broadcasts here does not reach the
  // newcomer.
  flush();
  Node* node = new Node(this);
  connections.appendChild(node);
  node->address = datagram->address;
  // If Bob is taken, Bob-1 is tried, then on up to Bob-15. The plain name stays in requestedName
  // so that giveBackNames can restore it later.
  const std::string base = name.empty() ? "Anonymous" : name;
  std::string candidate = base;
  for (int suffix = 1; suffix <= 15 && isNameTaken(candidate); ++suffix)
    candidate = stringFormat("%s-%d", base.c_str(), suffix);
  node->name = candidate;
  node->requestedName = base;
  return node;
}

// The order matters: the notice and the hook still need the node, its queued messages must go
// before it does because they point to it, and its name is free for giveBackNames only after the
// delete.
void NetHost::removeConnection(Node* node, bool notify) {
  if (notify) sendDisconnect(node);
  onDisconnect(node);
  std::erase_if(inQready, [node](const std::unique_ptr<Packet>& m) { return m->sourceNode == node; });
  delete node;
  giveBackNames();
}

// When Bob leaves, Bob-1 becomes Bob. If several wait for the same name, the first in the list
// gets it, and the test then finds it taken for the rest.
void NetHost::giveBackNames() {
  for (BasicLinkIterator it(&connections); !it.bEnd; it.next()) {
    auto* node = static_cast<Node*>(it.current);
    if (node->name == node->requestedName || isNameTaken(node->requestedName)) continue;
    node->name = node->requestedName;
    onRename(node);
  }
}

// Starts from the first child each time instead of iterating, and ends because deleting a node
// takes it out of the list.
void NetHost::disconnectAll() {
  while (connections.firstChild) removeConnection(static_cast<Node*>(connections.firstChild), true);
}

Node* NetHost::findConnection(NetAddress address) {
  for (BasicLinkIterator it(&connections); !it.bEnd; it.next()) {
    auto* node = static_cast<Node*>(it.current);
    if (node->address == address) return node;
  }
  return nullptr;
}

// A sequenceIn of 0 means no numbered datagram has been taken from the peer yet. Only the port is
// compared, because copies of one request sent through several interfaces differ in their source
// IP.
Node* NetHost::findUnheardPeerOnPort(NetAddress sender) {
  for (BasicLinkIterator it(&connections); !it.bEnd; it.next()) {
    auto* node = static_cast<Node*>(it.current);
    if (node->sequenceIn == 0 && node->address.getPort() == sender.getPort()) return node;
  }
  return nullptr;
}

// Requires the IP as well as the id, so an id alone does not let a datagram from another host pass
// for this peer.
Node* NetHost::findConnectionFrom(uint32_t id, NetAddress sender) {
  for (BasicLinkIterator it(&connections); !it.bEnd; it.next()) {
    auto* node = static_cast<Node*>(it.current);
    if (node->nodeUID == id && node->address.getIP() == sender.getIP()) return node;
  }
  return nullptr;
}

Node* NetHost::findConnectionByID(uint32_t id) {
  for (BasicLinkIterator it(&connections); !it.bEnd; it.next()) {
    auto* node = static_cast<Node*>(it.current);
    if (node->nodeUID == id) return node;
  }
  return nullptr;
}

int NetHost::getConnectionCount() {
  // Playback counts as one connection whatever the list holds, which isFull then compares with
  // maxConnections.
  if (gameType == GAME_TYPE_PLAYBACK) return 1;
  return static_cast<int>(connections.countChildren());
}

bool NetHost::isFull() { return getConnectionCount() >= maxConnections; }

// After a broadcast request any IP may answer, but only from the port that was asked; otherwise
// both must match.
bool NetHost::isConnectTarget(NetAddress sender) const {
  if (connectTarget.getPort() == 0 || sender.getPort() != connectTarget.getPort()) return false;
  return connectTarget.getIP() == NetAddress::BROADCAST_IP || sender.getIP() == connectTarget.getIP();
}

// Notes the last number sent to each node for isSentMarkAcknowledged. With the mark at 12, an
// ackIn of 11 is not enough and 12 is; later sends do not move the mark.
void NetHost::markSent() {
  for (BasicLinkIterator it(&connections); !it.bEnd; it.next()) {
    auto* node = static_cast<Node*>(it.current);
    node->sentMark = node->sequenceOut;
  }
}

bool NetHost::isSentMarkAcknowledged() {
  for (BasicLinkIterator it(&connections); !it.bEnd; it.next()) {
    auto* node = static_cast<Node*>(it.current);
    if (node->ackIn < node->sentMark) return false;
  }
  // Also the answer with no connections, so a caller waiting on it is not held up by an empty
  // host.
  return true;
}

bool NetHost::isNameTaken(const std::string& name) {
  for (BasicLinkIterator it(&connections); !it.bEnd; it.next())
    if (static_cast<Node*>(it.current)->name == name) return true;
  return false;
}
