// Test classes shared by the network tests (declared in support/NetPeers.h).
#include "support/NetPeers.h"

#include <algorithm>

#include "engine/StringHelpers.h"
#include "net/Node.h"
#include "net/Packet.h"
#include "net/ServerScope.h"

// Supplies the objects and calls with which the network tests observe traffic between roles. A
// Gadget's rpc_ methods each build a temporary call object and send it with call(); wherever it
// executes, it appends a line tagged with the active role to one shared log. Tests then compare
// that log, or the text form of a role's object map. The log outlives each test, so it has to be
// cleared between them.
QOV_IMPLEMENT_HASHED_CLASS(Gadget, QovBase);
QOV_IMPLEMENT_HASHED_CLASS(TestRoot, RootObject);
QOV_IMPLEMENT_HASHED_CLASS(FlagCall, RPC);

namespace {

class GadgetCall : public RPC {
  QOV_DECLARE_CLASS(GadgetCall)
public:
  explicit GadgetCall(uint32_t flags = 0, QovBase* object = nullptr, int32_t v = 0)
      : RPC(flags), value(v) {
    target = object;
  }
  void serializeArgs(Packet& p) override {
    RPC::serializeArgs(p);
    p.doInt(value);
  }
  Gadget* gadget() { return static_cast<Gadget*>(target); }
  int32_t value;
};
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(GadgetCall, RPC);

class CallSetValue : public GadgetCall {
  QOV_DECLARE_CLASS(CallSetValue)
public:
  // Flag bits, as FlagCall decodes them: 1 runs on the server, 2 on the client, 4 lets a client
  // call. So 3 runs on both sides.
  explicit CallSetValue(QovBase* object = nullptr, int32_t v = 0) : GadgetCall(3, object, v) {}
  void execute() override {
    gadget()->value = value;
    callLog().push_back(roleTag() + " setValue " + std::to_string(value));
  }
};
QOV_IMPLEMENT_HASHED_CLASS(CallSetValue, GadgetCall);

class CallRequestValue : public GadgetCall {
  QOV_DECLARE_CLASS(CallRequestValue)
public:
  explicit CallRequestValue(QovBase* object = nullptr, int32_t v = 0) : GadgetCall(5, object, v) {}
  // Only the node whose UID matches the gadget's owner may ask. The class is checked first because
  // gadget() casts without checking.
  bool isAllowedFrom(Node* node) override {
    return node && gadget()->getClass()->isDerivedFrom(&Gadget::classRecord) &&
           node->nodeUID == gadget()->ownerHostUID;
  }
  // The request itself changes nothing: it issues setValue, which carries the value to both sides.
  void execute() override {
    callLog().push_back(roleTag() + " requestValue " + std::to_string(value));
    gadget()->rpc_setValue(value);
  }
};
QOV_IMPLEMENT_HASHED_CLASS(CallRequestValue, GadgetCall);

class CallClientNote : public GadgetCall {
  QOV_DECLARE_CLASS(CallClientNote)
public:
  explicit CallClientNote(QovBase* object = nullptr, int32_t v = 0) : GadgetCall(2, object, v) {}
  void execute() override { callLog().push_back(roleTag() + " clientNote " + std::to_string(value)); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallClientNote, GadgetCall);

class CallSpawnChild : public GadgetCall {
  QOV_DECLARE_CLASS(CallSpawnChild)
public:
  explicit CallSpawnChild(QovBase* object = nullptr) : GadgetCall(3, object, 0) {}
  // Each side creates its own child and draws its value from its own generator, so values agree
  // only while both generators are in step. An extra draw on one side would break that.
  void execute() override {
    Gadget* child = new Gadget();
    THEROLE->registerObject(child, 0);
    child->value = static_cast<int32_t>(THEROLE->netRandom.getI(1000));
    target->rpc_addChild(child);
    callLog().push_back(roleTag() + " spawnChild " + std::to_string(child->objectUID));
  }
};
QOV_IMPLEMENT_HASHED_CLASS(CallSpawnChild, GadgetCall);

}  // namespace

std::vector<std::string>& callLog() {
  static std::vector<std::string> log;
  return log;
}

std::string roleTag() {
  NetRole* role = QovNetwork::getActiveRole();
  if (!role) return "none";
  return role->isServer ? "S" : stringFormat("C%u", unsigned(role->hostUID));
}

// The field order is the stream layout, so writer and reader must keep it identical.
void Gadget::netReplicate(Packet& p) {
  QovBase::netReplicate(p);
  p.doInt(value);
  p.doRawDWORD(ownerHostUID);
  p.doInt(state);
}

void Gadget::rpc_setValue(int32_t v) { CallSetValue(this, v).call(); }
void Gadget::rpc_requestValue(int32_t v) { CallRequestValue(this, v).call(); }
void Gadget::rpc_clientNote(int32_t v) { CallClientNote(this, v).call(); }
void Gadget::rpc_spawnChild() { CallSpawnChild(this).call(); }

void TestRoot::netReplicate(Packet& p) {
  QovBase::netReplicate(p);
  p.doUInt(THEROLE->nextObjectUID);
}

void TestRoot::server_playerConnected(Node* node) {
  callLog().push_back(roleTag() + " connected " + node->name);
  ServerScope scope;
  // The seed follows from the step count, so runs repeat: step 10 gives 79207.
  if (!scope.isClient) rpc_seedRandom(static_cast<uint32_t>(THEROLE->stepCount * 7919 + 17));
}

void TestRoot::server_playerDisconnected(Node* node) {
  callLog().push_back(roleTag() + " disconnected " + node->name);
}

FlagCall::FlagCall(uint32_t flags, QovBase* object, uint32_t nested)
    : RPC(flags), callFlags(flags), nestedFlags(nested) {
  target = object;
}

void FlagCall::serializeArgs(Packet& p) {
  RPC::serializeArgs(p);
  p.doUInt(callFlags);
  p.doUInt(nestedFlags);
  // A received call takes its permissions from the flags just read; 5 gives server yes, client no,
  // client may call yes.
  if (!p.bWriting) {
    bExecuteOnServer = callFlags & 1;
    bExecuteOnClient = callFlags & 2;
    bClientMayCall = callFlags & 4;
  }
}

void FlagCall::execute() {
  callLog().push_back(roleTag() + " flags" + std::to_string(callFlags));
  // The nested call gets 0 as its own nested flags, which ends the chain after one level.
  if (nestedFlags) FlagCall(nestedFlags, target, 0).call();
}

void deliverCommands(NetRole* from, NetRole* to, Node* source) {
  std::unique_ptr<Packet> p(readerOf(contentOf(from->outgoingPacket)));
  p->sourceNode = source;
  // The content has already been taken, so clearing here keeps a later delivery from repeating
  // these commands.
  from->outgoingPacket.clear();
  withRole(to, [&] { to->processPacket(p.get()); });
}

std::vector<std::string> describeObjects(NetRole* role) {
  std::vector<int32_t> uids;
  for (auto& entry : role->objectMap) uids.push_back(entry.first);
  // Sorting makes the lists of two roles comparable whatever their map order.
  std::sort(uids.begin(), uids.end());
  std::vector<std::string> out;
  for (int32_t uid : uids) {
    QovBase* o = role->objectMap[uid];
    QovBase* parent = QovBase::fromLink(o->parent);
    int32_t value = o->getClass()->isDerivedFrom(&Gadget::classRecord) ? static_cast<Gadget*>(o)->value : 0;
    // The parent shows as 0 for the role itself and -9 for none; a Gadget 5 under object 1 with
    // value 42 and state 0 reads "5:Gadget:1:42:0".
    out.push_back(std::to_string(uid) + ":" + o->getClass()->name + ":" +
                  std::to_string(parent == role ? 0 : parent ? parent->objectUID : -9) + ":" +
                  std::to_string(value) + ":" + std::to_string(o->state));
  }
  return out;
}
