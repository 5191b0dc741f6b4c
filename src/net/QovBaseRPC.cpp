// The engine's call classes and the senders on QovBase (see QovBaseCalls.h).
#include "engine/BasicLinkIterator.h"
#include "engine/ErrorManager.h"
#include "engine/PropertyContainer.h"
#include "engine/PropertyDWORD.h"
#include "engine/PropertyDouble.h"
#include "engine/PropertyInt.h"
#include "engine/PropertyPointer.h"
#include "engine/QovBase.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovBaseCalls.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "net/ClientScope.h"

// The two bases are registered as plain classes; the concrete calls below them are registered as
// creatable.
QOV_IMPLEMENT_CLASS(EngineCall, RPC, "EngineCall");
QOV_IMPLEMENT_CLASS(ChildCall, EngineCall, "ChildCall");
QOV_IMPLEMENT_CREATABLE_CLASS(CallDestroyChildren, EngineCall, "rpc_destroyChildren");
QOV_IMPLEMENT_CREATABLE_CLASS(CallNetPostReplicate, EngineCall, "rpc_netPostReplicate");
QOV_IMPLEMENT_CREATABLE_CLASS(CallNetPostSpawn, EngineCall, "rpc_netPostSpawn");
QOV_IMPLEMENT_CREATABLE_CLASS(CallAddChild, ChildCall, "rpc_addChild");
QOV_IMPLEMENT_CREATABLE_CLASS(CallRemoveChild, ChildCall, "rpc_removeChild");
QOV_IMPLEMENT_CREATABLE_CLASS(CallSetState, EngineCall, "rpc_setState");
QOV_IMPLEMENT_CREATABLE_CLASS(CallSetStateDelayed, CallSetState, "rpc_setStateDelayed");
QOV_IMPLEMENT_CREATABLE_CLASS(CallNetDelete, EngineCall, "rpc_netDelete");
QOV_IMPLEMENT_CREATABLE_CLASS(CallSeedRandom, EngineCall, "rpc_seedRandom");

namespace {

// Passed to setState on a client in place of the received delay, so large that the client's own
// count should not bring the switch about.
constexpr double CLIENT_WAIT = 999999.0;

// Keeps the tree free of cycles. With A above B above C, adding A under C walks C, B, A and finds
// A. The walk starts at node itself, so adding an object to itself is caught too.
bool isSelfOrAncestor(BasicLink* node, BasicLink* object) {
  for (BasicLink* n = node; n; n = n->parent)
    if (n == object) return true;
  return false;
}

// Hands over the member's address rather than its value, so the property refers to the call's own
// field.
void addPointerProperty(QovBase*& member, PropertyContainer* container) {
  container->add(new PropertyPointer("", 0, &member, &QovBase::classRecord));
}

// Unregisters every registered object of the subtree, so the whole subtree can be deleted.
void unregisterSubtree(NetRole* role, QovBase* object) {
  // Children go first, and the UID test comes after the loop, so registered objects below an
  // unregistered one are still reached.
  for (BasicLinkIterator it(object); !it.bEnd; it.next())
    if (QovBase* child = QovBase::fromLink(it.current)) unregisterSubtree(role, child);
  if (object->isValidUID()) role->unregisterObject(object);
}

}  // namespace

EngineCall::EngineCall(QovBase* object) : RPC(EXECUTE_ON_SERVER | EXECUTE_ON_CLIENT) {
  // target is inherited from RPC, so it is assigned in the body rather than in the initialiser
  // list.
  target = object;
}

// These three use target without a null test, so a call must have its target before it is
// executed.
void CallDestroyChildren::execute() { target->destroyChildren(); }
void CallNetPostReplicate::execute() { target->netPostReplicate(); }
void CallNetPostSpawn::execute() { target->netPostSpawn(); }

ChildCall::ChildCall(QovBase* object, QovBase* child) : EngineCall(object), child(child) {}

void ChildCall::serializeArgs(Packet& p) {
  RPC::serializeArgs(p);
  p.doPointer2(child);
  // UID 0 is a valid null for doPointer2 and raises no error there, so a missing child has to be
  // refused here.
  if (!p.bWriting && !child && !p.hasError()) p.fail("call without its object argument");
}

void ChildCall::addPropertiesTo(PropertyContainer* container) { addPointerProperty(child, container); }

void CallAddChild::serializeArgs(Packet& p) {
  ChildCall::serializeArgs(p);
  // Runs after the base has read target and child, and only if both reads succeeded.
  if (!p.bWriting && !p.hasError() && isSelfOrAncestor(target, child))
    p.fail("child is an ancestor of its new parent");
}

void CallAddChild::execute() { target->addChild(child); }

void CallRemoveChild::serializeArgs(Packet& p) {
  ChildCall::serializeArgs(p);
  // The error test must come first: after a failed read child may be null, and it is dereferenced
  // here.
  if (!p.bWriting && !p.hasError() && child->parent != target) p.fail("not a child of the target");
}

void CallRemoveChild::execute() { target->removeChild(child); }

CallSetState::CallSetState(QovBase* object, int32_t s) : EngineCall(object), state(s) {}

void CallSetState::serializeArgs(Packet& p) {
  RPC::serializeArgs(p);
  // doInt carries the sign, so negative states survive: -1 is the single byte 0x41, sign bit 0x40
  // plus magnitude 1.
  p.doInt(state);
}

void CallSetState::addPropertiesTo(PropertyContainer* container) {
  container->add(new PropertyInt("", 0, &state));
}

// Writes the field directly, whereas the delayed call goes through setState.
void CallSetState::execute() { target->state = state; }

CallSetStateDelayed::CallSetStateDelayed(QovBase* object, int32_t s, double d)
    : CallSetState(object, s), delay(d) {}

void CallSetStateDelayed::serializeArgs(Packet& p) {
  CallSetState::serializeArgs(p);
  // The 16-bit form cuts the mantissa to 10 bits, so 0.1 arrives as about 0.09998. Zero stays
  // exactly zero and a small non-zero delay is raised to about 3.1e-5, so both sides agree on the
  // zero test in execute.
  p.doDouble16(delay);
}

void CallSetStateDelayed::addPropertiesTo(PropertyContainer* container) {
  // The base adds state first, so the order of properties matches the order on the wire.
  CallSetState::addPropertiesTo(container);
  container->add(new PropertyDouble("", 0, &delay));
}

void CallSetStateDelayed::execute() {
  if (delay == 0.0) return target->setState(state, 0.0);
  {
    // The block ends this scope before the ClientScope below begins, so the two are not nested.
    ServerScope scope;
    if (!scope.isClient) target->setState(state, delay);
  }
  ClientScope scope;
  if (!scope.isServer) target->setState(state, CLIENT_WAIT);
}

CallNetDelete::CallNetDelete(QovBase* root, QovBase* object) : EngineCall(root), object(object) {}

void CallNetDelete::serializeArgs(Packet& p) {
  RPC::serializeArgs(p);
  if (p.bWriting) {
    // The sender's counterpart of the refusal of UID 1 below; here it is an assertion.
    QOV_ASSERT(object == nullptr || object->objectUID != 1);
    p.doPointer2(object);
    return;
  }
  int32_t uid = 0;
  // Matches what doPointer2 wrote, a UID as doUInt, but leaves an unknown UID without an error.
  p.doUInt(uid);
  NetRole* role = QovNetwork::getActiveRole();
  object = uid && role ? role->findObject(uid) : nullptr;
  // object may still point at the root after this, so the call must be dropped on hasError() and
  // not executed.
  if (uid == 1) p.fail("delete of the root object");
}

void CallNetDelete::addPropertiesTo(PropertyContainer* container) {
  addPointerProperty(object, container);
}

void CallNetDelete::execute() {
  // Null means the UID was unknown or 0: there is nothing to delete on this side.
  if (!object) return;
  NetRole* role = QovNetwork::getActiveRole();
  // Has to precede the delete, while the subtree can still be walked. Without an active role there
  // is no registry to update. The member object is left pointing at freed memory, so nothing may
  // use it after execute.
  if (role) unregisterSubtree(role, object);
  delete object;
}

CallSeedRandom::CallSeedRandom(QovBase* root, uint32_t s) : EngineCall(root), seed(s) {}

void CallSeedRandom::serializeArgs(Packet& p) {
  RPC::serializeArgs(p);
  // Four raw bytes, because a seed may use all 32 bits and the reader of doUInt refuses values
  // above 0x7FFFFFFF.
  p.doRawDWORD(seed);
}

void CallSeedRandom::addPropertiesTo(PropertyContainer* container) {
  container->add(new PropertyDWORD("", 0, &seed));
}

void CallSeedRandom::execute() {
  // Without an active role the seed is dropped.
  if (NetRole* role = QovNetwork::getActiveRole()) role->netRandom.seed(seed);
}

// Each sender builds its call as a temporary, which is destroyed at the end of the statement, once
// call() has returned.
void QovBase::rpc_destroyChildren() { CallDestroyChildren(this).call(); }
void QovBase::rpc_addChild(QovBase* child) { CallAddChild(this, child).call(); }
void QovBase::rpc_removeChild(QovBase* child) { CallRemoveChild(this, child).call(); }
void QovBase::rpc_netPostReplicate() { CallNetPostReplicate(this).call(); }
void QovBase::rpc_netPostSpawn() { CallNetPostSpawn(this).call(); }
void QovBase::rpc_setState(int32_t s) { CallSetState(this, s).call(); }
void QovBase::rpc_setStateDelayed(int32_t s, double delay) {
  CallSetStateDelayed(this, s, delay).call();
}
// The target is the root, not the object to delete, so the target can still be resolved by a
// receiver that does not know the object.
void QovBase::rpc_netDelete(QovBase* root, QovBase* object) { CallNetDelete(root, object).call(); }
