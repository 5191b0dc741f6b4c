#pragma once
// The engine's own call classes: the replicated forms of QovBase's tree changes, replication
// hooks and state changes, and the root object's seed call. All have flags 3 (the server and
// every client execute them; a client may not originate them). Wire form after the class id:
//   rpc_destroyChildren, rpc_netPostReplicate, rpc_netPostSpawn   target UID
//   rpc_addChild, rpc_removeChild                                 target UID, child UID
//   rpc_setState                                                  target UID, state doInt
//   rpc_setStateDelayed                         target UID, state doInt, delay doDouble16
//   rpc_netDelete                               root UID, object UID (unknown UID: ignored)
//   rpc_seedRandom                              root UID, seed doRawDWORD
#include <cstdint>

#include "net/RPC.h"

class QovBase;

// Base of the family: flags 3 and the target.
class EngineCall : public RPC {
  QOV_DECLARE_CLASS(EngineCall)
public:
  explicit EngineCall(QovBase* object = nullptr);
};

class CallDestroyChildren : public EngineCall {
  QOV_DECLARE_CLASS(CallDestroyChildren)
public:
  using EngineCall::EngineCall;
  void execute() override;
};

class CallNetPostReplicate : public EngineCall {
  QOV_DECLARE_CLASS(CallNetPostReplicate)
public:
  using EngineCall::EngineCall;
  void execute() override;
};

class CallNetPostSpawn : public EngineCall {
  QOV_DECLARE_CLASS(CallNetPostSpawn)
public:
  using EngineCall::EngineCall;
  void execute() override;
};

// A call with one object argument that must name an object.
class ChildCall : public EngineCall {
  QOV_DECLARE_CLASS(ChildCall)
public:
  explicit ChildCall(QovBase* object = nullptr, QovBase* child = nullptr);
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;

  QovBase* child;
};

class CallAddChild : public ChildCall {
  QOV_DECLARE_CLASS(CallAddChild)
public:
  using ChildCall::ChildCall;
  // A received child that is the target or one of its ancestors is refused.
  void serializeArgs(Packet& p) override;
  void execute() override;
};

class CallRemoveChild : public ChildCall {
  QOV_DECLARE_CLASS(CallRemoveChild)
public:
  using ChildCall::ChildCall;
  // A received child that is not the target's child is refused.
  void serializeArgs(Packet& p) override;
  void execute() override;
};

class CallSetState : public EngineCall {
  QOV_DECLARE_CLASS(CallSetState)
public:
  explicit CallSetState(QovBase* object = nullptr, int32_t s = 0);
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;
  void execute() override;

  int32_t state;
};

class CallSetStateDelayed : public CallSetState {
  QOV_DECLARE_CLASS(CallSetStateDelayed)
public:
  CallSetStateDelayed(QovBase* object = nullptr, int32_t s = 0, double d = 0.0);
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;
  // Delay 0: every side switches at once. Otherwise the server counts the delay down (a
  // negative one switches at once) and a client only records the coming state.
  void execute() override;

  double delay;
};

class CallNetDelete : public EngineCall {
  QOV_DECLARE_CLASS(CallNetDelete)
public:
  explicit CallNetDelete(QovBase* root = nullptr, QovBase* object = nullptr);
  // The object's UID is read without the packet's check: an unknown UID reads as null and the
  // delete is ignored; UID 1 (the root) is refused.
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;
  void execute() override;

  QovBase* object;
};

class CallSeedRandom : public EngineCall {
  QOV_DECLARE_CLASS(CallSeedRandom)
public:
  explicit CallSeedRandom(QovBase* root = nullptr, uint32_t s = 0);
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;
  // Seeds the active role's shared generator.
  void execute() override;

  uint32_t seed;
};
