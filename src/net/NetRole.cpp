/*
 * Keeps the table of networked objects and translates between packet commands and changes to those
 * objects. When a step is due, tick takes in messages from the peers or a recording, updates the
 * object tree, then broadcasts what has gathered in outgoingPacket. A command is a two-bit code
 * followed by its arguments, and the write and read methods must agree on them field by field.
 * tick and render make this role the active one for their duration and clear it afterwards.
 */
#include "net/NetRole.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/ErrorManager.h"
#include "engine/ObjectLink.h"
#include "engine/Qov.h"
#include "engine/RuntimeClass.h"
#include "engine/RuntimeClassManager.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/NetConnection.h"
#include "net/NetPlayback.h"
#include "net/NetRecorder.h"
#include "net/NetStatistics.h"
#include "net/NetStatusOverlay.h"
#include "net/Node.h"
#include "net/QovNetwork.h"
#include "net/RPC.h"
#include "platform/win32/CRandom.h"

namespace {

// QovBase::destroy of a registered object under an active role.
void issueNetDelete(QovBase* object) {
  NetRole* role = QovNetwork::getActiveRole();
  QovBase::rpc_netDelete(role->root, object);
}

void setActiveRole(NetRole* role) {
  if (qov && qov->network) THEROLE = role;
}

}  // namespace

// Automatic UIDs start at 2 plus a random part below 256, which keeps UID 1 free for the root
// object (see registerObject).
NetRole::NetRole(int gameType, const std::string& gameName, double version,
                 const std::string& playerName, double stepPeriod, bool isServer)
    : NetHost(gameName, version, playerName, gameType, isServer),
      nextObjectUID(2 + crtRand() % 256),
      stepPeriod(stepPeriod) {
  QOV_ASSERT_MSG(RuntimeClassManager::getInstance()->classArray.size()<RPCCOUNT, "Assertion failed.");
  QovBase::netHooks.netDelete = &issueNetDelete;
  setActiveRole(this);
}

NetRole::~NetRole() {
  // Another role may have become active since, and it must stay so.
  if (QovNetwork::getActiveRole() == this) setActiveRole(nullptr);
  delete recorder;
  delete netPlayback;
  // Held through links: deleting one orphan may delete another that it owns.
  std::vector<std::unique_ptr<ObjectLink>> orphans;
  // Only objects created by received spawns are considered, and those with a parent are left to
  // it.
  for (int32_t uid : spawnedUIDs) {
    auto found = objectMap.find(uid);
    if (found == objectMap.end() || found->second->parent) continue;
    orphans.push_back(std::make_unique<ObjectLink>(nullptr));
    orphans.back()->set(found->second);
  }
  // The table is emptied before the deletes, so that no lookup finds an object that is being
  // destroyed.
  for (auto& entry : objectMap) entry.second->objectUID = -1;
  objectMap.clear();
  for (auto& orphan : orphans) delete orphan->get();
}

void NetRole::tick(double, double) {
  setActiveRole(this);
  netDt = qov->getFrameDelta();
  bStepped = false;
  netTime += netDt;
  if (netTime >= nextStepTime) {
    stepCount++;
    bStepped = true;
    advanceStepClock();
    if (netPlayback) {
      std::unique_ptr<Packet> p(netPlayback->feed());
      if (p) processPacket(p.get());
      if (netPlayback->bFinished) quitReason = QUIT_PLAYBACK_FINISHED;
    } else {
      service();
      // processPacket runs inside service and only notes a failing peer; the removal waits until
      // service has returned.
      dropBrokenPeers();
    }
  }
  QovBase::tick(netTime, netDt);
  if (bStepped) {
    // Commands written in the frames between two steps wait in outgoingPacket for this call.
    flush();
    // rpcCountLast keeps the counts of a whole step while rpcCount fills up again.
    std::memcpy(rpcCountLast, rpcCount, sizeof(rpcCount));
    std::memset(rpcCount, 0, sizeof(rpcCount));
  }
  setActiveRole(nullptr);
}

void NetRole::advanceStepClock() {
  // At most one step runs per frame, and missed ones are skipped: with a period of 0.05,
  // nextStepTime 1.00 and netTime 1.12, the next step is due at 1.15. After a gap of more than 100
  // periods the clock restarts from netTime, which also bounds the loop below.
  if (nextStepTime + 100 * stepPeriod < netTime) {
    nextStepTime = netTime + stepPeriod;
    return;
  }
  while (nextStepTime <= netTime) nextStepTime += stepPeriod;
}

void NetRole::render() {
  setActiveRole(this);
  QovBase::render();
  setActiveRole(nullptr);
}

void NetRole::flush() {
  broadcast(outgoingPacket);
  outgoingPacket.clear();
}

void NetRole::processPacket(Packet* p) {
  // Recorded before it is read, so a packet that fails halfway is in the recording too.
  if (recorder) recorder->recordPacket(p);
  while (p->hasMoreData() && !p->hasError()) {
    uint8_t code = 0;
    p->doBit(code, 0);
    p->doBit(code, 1);
    // The bits may have run past the end, leaving the code incomplete. Commands that came before a
    // failure keep their effect; nothing is rolled back.
    if (!p->hasError()) processCommand(p, code);
  }
  if (p->hasError() && p->sourceNode) brokenPeers.push_back(p->sourceNode);
}

void NetRole::processCommand(Packet* p, int command) {
  bool fromClient = isServer && !bReadingInitialState;
  if (fromClient && command != RPCCALL) return p->fail("a client may send remote calls only");
  switch (command) {
    case SPAWNOBJ: return readSpawn(p, false);
    case SPAWNNAMED: return readSpawn(p, true);
    case COPYOBJ: return readCopy(p);
    case RPCCALL: return readCall(p, fromClient);
    default: QOV_ERROR(stringFormat("Unknown packet command: %d", command).c_str());
  }
}

void NetRole::readSpawn(Packet* p, bool named) {
  RuntimeClass* c = nullptr;
  p->doClassID(c);
  int32_t uid = 0;
  if (named) p->doUInt(uid);
  if (p->hasError()) return;
  if (!c->factory || !c->isDerivedFrom(&QovBase::classRecord))
    return p->fail("spawn of a class that is not a creatable object");
  // registerObject takes a UID of 0 or less as a request for an automatic one, and would overwrite
  // the table entry of a UID in use.
  if (named && (uid <= 0 || objectMap.count(uid))) return p->fail("spawn under a UID in use");
  QovBase* o = static_cast<QovBase*>(c->createObject());
  // An unnamed spawn carries no UID, so the 0 passed here draws from nextObjectUID; sender and
  // receiver agree only while their counters run in step.
  registerObject(o, uid);
  spawnedUIDs.push_back(o->objectUID);
}

void NetRole::readCopy(Packet* p) {
  int32_t uid = 0;
  p->doUInt(uid);
  if (p->hasError()) return;
  QovBase* o = findObject(uid);
  if (!o) return p->fail("copy of an unknown object");
  // writeCopy calls the same netReplicate to write, so one method defines the field order for both
  // directions.
  o->netReplicate(*p);
  if (!p->hasError()) o->netPostReplicate();
}

void NetRole::readCall(Packet* p, bool fromClient) {
  RuntimeClass* c = nullptr;
  p->doClassID(c);
  if (p->hasError()) return;
  // Tested before the object is created, because the static_cast below is valid only for classes
  // derived from RPC.
  if (!c->factory || !c->isDerivedFrom(&RPC::classRecord))
    return p->fail("call of a class that is not a call");
  std::unique_ptr<RPC> call(static_cast<RPC*>(c->createObject()));
  call->serializeArgs(*p);
  if (p->hasError()) return;
  // The arguments are read before this test, so isAllowedFrom can take them into account.
  if (fromClient && !(call->bClientMayCall && call->isAllowedFrom(p->sourceNode)))
    return p->fail("a call that the client may not make");
  call->executeLocally();
}

void NetRole::dropBrokenPeers() {
  // A peer can be noted twice or be gone already, so the stored pointer is only compared until it
  // is found in the list.
  for (Node* node : brokenPeers)
    for (BasicLink* n = connections.firstChild; n; n = n->next)
      if (n == node) {
        removeConnection(node, true);
        break;
      }
  brokenPeers.clear();
}

void NetRole::registerObject(QovBase* o, int uid) {
  QOV_ASSERT(!o->isValidUID());
  o->objectUID = uid > 0 ? uid : nextObjectUID++;
  objectMap[o->objectUID] = o;
  // In work that clients execute as well, each client creates its own object, and a spawn command
  // would create a second one.
  if (isServer && !bExecutesOnClient) writeSpawn(o);
  if (uid == 1) {
    QOV_ASSERT_MSG(root==NULL, "Assertion failed.");
    root = o;
    appendChild(o);
  }
}

void NetRole::unregisterObject(QovBase* o) {
  if (!o) return;
  QOV_ASSERT(o->isValidUID());
  auto found = objectMap.find(o->objectUID);
  // The entry is erased only if it still refers to this object, since another may have been
  // registered under the UID.
  if (found != objectMap.end() && found->second == o) objectMap.erase(found);
  o->objectUID = -1;
}

QovBase* NetRole::findObject(int uid) {
  auto found = objectMap.find(uid);
  return found == objectMap.end() ? nullptr : found->second;
}

std::vector<int32_t> NetRole::sortedUIDs() const {
  std::vector<int32_t> uids;
  uids.reserve(objectMap.size());
  for (const auto& entry : objectMap) uids.push_back(entry.first);
  std::sort(uids.begin(), uids.end());
  return uids;
}

void NetRole::writeFullState(Packet* p) {
  Packet* out = p ? p : &outgoingPacket;
  std::vector<int32_t> uids = sortedUIDs();
  for (int32_t uid : uids) {
    // Sent with explicit UIDs, since a receiver's own counter cannot reproduce those of objects
    // registered earlier.
    writeCommand(out, SPAWNNAMED);
    RuntimeClass* c = objectMap[uid]->getClass();
    out->doClassID(c);
    out->doUInt(uid);
  }
  // Copies follow only after all spawns, so that if object 3 refers to object 7, the receiver
  // already has both.
  for (int32_t uid : uids) writeCopy(objectMap[uid], out);
}

void NetRole::writeCopy(QovBase* o, Packet* p) {
  QOV_ASSERT(o->isValidUID());
  Packet* out = p ? p : &outgoingPacket;
  writeCommand(out, COPYOBJ);
  int32_t uid = o->objectUID;
  out->doUInt(uid);
  o->netReplicate(*out);
}

void NetRole::callNetPostSpawnOnAll() {
  // netPostSpawn may add or remove objects, so the loop walks a copy of the table and skips
  // objects no longer registered under their UID.
  std::vector<std::pair<int32_t, QovBase*>> snapshot(objectMap.begin(), objectMap.end());
  for (auto& [uid, o] : snapshot)
    if (findObject(uid) == o) o->netPostSpawn();
}

void NetRole::writeCommand(Packet* p, int command) {
  Packet* out = p ? p : &outgoingPacket;
  uint8_t code = static_cast<uint8_t>(command);
  out->doBit(code, 0);
  out->doBit(code, 1);
  if (connection) connection->getCurrentStatistics()->commandCounts[command & 3]++;
}

void NetRole::writeSpawn(QovBase* o) {
  writeCommand(nullptr, SPAWNOBJ);
  RuntimeClass* c = o->getClass();
  outgoingPacket.doClassID(c);
}

void NetRole::sendRPC(RPC* call, Packet* p) {
  RuntimeClass* c = call->getClass();
  // The class ID indexes rpcCount below, so it has to stay under RPCCOUNT.
  QOV_ASSERT(c->classID >= 0 && c->classID < RPCCOUNT);
  Packet* out = p ? p : &outgoingPacket;
  writeCommand(out, RPCCALL);
  out->doClassID(c);
  call->serializeArgs(*out);
  rpcCount[c->classID]++;
}

void NetRole::startPlayback(const std::string& fileName) {
  QOV_ASSERT_MSG(netPlayback==NULL, "Assertion failed.");
  netPlayback = new NetPlayback(fileName);
  // If the file or header is unusable, the fields keep their values and the playback is already
  // finished, so the next step sets QUIT_PLAYBACK_FINISHED.
  netPlayback->playbackHeader(hostUID, stepPeriod, netRandom);
}

void NetRole::renderStatus(Vec3 origin, FontQuad* font) { NetStatusOverlay(this).render(origin, font); }

int NetRole::quitReasonTextId(int reason) {
  switch (reason) {
    case QUIT_USER: return TextId::QUITUSERQUIT;
    case QUIT_DISCONNECTED: return TextId::QUITDISCONNECTED;
    case QUIT_GAME_OVER: return TextId::QUITGAMEOVER;
    case QUIT_PLAYBACK_FINISHED: return TextId::QUITPLAYBACKFINISHED;
    case QUIT_EMERGENCY: return TextId::QUITEMERGENCY;
    default: return TextId::QUITUNKNOWN;
  }
}

std::string NetRole::getQuitReasonText() {
  Language* language = qov ? qov->language : nullptr;
  if (!language) return std::string();
  int row = language->currentLanguage < 0 ? Language::ENGLISH : language->currentLanguage;
  return language->get(row, quitReasonTextId(quitReason));
}
