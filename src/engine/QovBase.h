#pragma once
// Base of every object in the object tree: a tree node (BasicLink) with a timed state
// (StateBase), a network object id, weak-link list, an entry in the engine's list of live
// objects, tick/render passes over the children, pointer hit tests and event dispatch.
#include <cstdint>

#include "engine/BasicLink.h"
#include "engine/ObjectEvent.h"
#include "engine/ObjectLinkList.h"
#include "engine/ObjectListEntry.h"
#include "engine/StateBase.h"

class Packet;
class PropertyContainer;
class Context;

class QovBase : public BasicLink, public StateBase {
  QOV_DECLARE_CLASS(QovBase)
public:
  // Appends the object's entry to qov->objectList.
  QovBase();
  // Fatal for a registered object under an active role; destroys the children, leaves the
  // live list, clears the links that target it, leaves the parent.
  ~QovBase() override;

  // Replicated delete when registered under an active role, else delete.
  void destroy() override;
  // Own StateBase::tick, then the children (dead ones destroyed).
  void tick(double time, double dt) override;
  virtual void render();
  // The n-th object under the pointer in this subtree, front to back; null when none.
  virtual QovBase* findUnderPointer(int& n);
  virtual bool isUnderPointer();
  // Ancestors' onEventDown from the root down, then this object's.
  virtual bool dispatchEventDown(ObjectEvent* event);
  // This object's onEventUp, then the ancestors' up to the root.
  virtual bool dispatchEventUp(ObjectEvent* event);
  // The three handlers forward to eventDelegate; false without one.
  virtual bool onEventDown(ObjectEvent* event);
  virtual bool onEvent(ObjectEvent* event);
  virtual bool onEventUp(ObjectEvent* event);
  virtual void onQOVmodeChange(int oldMode, int newMode);
  // Properties, then the child list (QovBaseNet.cpp).
  virtual void netSerialize(Packet& packet);
  // The list of registered children (QovBaseNet.cpp).
  virtual void netReplicate(Packet& packet);
  virtual void netPostReplicate();
  virtual void netPostSpawn();
  // destroy of the last child until none are left.
  virtual void destroyChildren();
  virtual void addChild(QovBase* object);
  virtual void removeChild(QovBase* object);
  using BasicLink::removeChild;

  // Replicated forms: the server and every client run them; a client may not originate them
  // (net/QovBaseRPC.cpp).
  void rpc_destroyChildren();
  void rpc_addChild(QovBase* child);
  void rpc_removeChild(QovBase* child);
  void rpc_netPostReplicate();
  void rpc_netPostSpawn();
  // Stores the state value alone (no timeInState reset, no onStateChanged).
  void rpc_setState(int32_t s);
  void rpc_setStateDelayed(int32_t s, double delay);
  // Unregisters the object (and its registered descendants) and deletes it on every peer; the
  // call's target is the role's root.
  static void rpc_netDelete(QovBase* root, QovBase* object);

  // objectUID, then a "StateBase" container (QovBaseNet.cpp).
  void addPropertiesTo(PropertyContainer* container) override;
  // A container named "<class name> (%08lx)" filled by addPropertiesTo; the caller deletes it
  // (QovBaseNet.cpp).
  PropertyContainer* createProperties();

  // Delivers an event to this object: the parent's dispatchEventDown, unless handled the own
  // onEvent, unless handled the parent's dispatchEventUp.
  void sendEvent(ObjectEvent* event);

  // The nearest Context from this object up; fatal when there is none.
  // (A template so that only callers, who know Context, need its definition.)
  template <class C = Context>
  C* findContext() {
    return static_cast<C*>(findContextObject());
  }
  QovBase* findContextObject();

  bool isValidUID() const { return objectUID > 0; }
  // The node as a QovBase when its class derives from QovBase, else null.
  static QovBase* fromLink(BasicLink* node);

  // Seam to the network layer, filled in by it. While unset no role is active.
  struct NetHooks {
    bool (*hasActiveRole)() = nullptr;         // the network service has an active role
    void (*netDelete)(QovBase* object) = nullptr;  // issues the replicated delete for the object
  };
  static NetHooks netHooks;

  uint8_t bVisible = 1;
  uint8_t bSkipVisibility = 0;
  int32_t objectUID = -1;
  QovBase* eventDelegate = nullptr;
  ObjectLinkList linkList;
  ObjectListEntry objectListEntry{this};
  // Takes no pointer events: dispatch stops at it and it is never found under the pointer.
  bool bEventsOff = false;
};

// Property helpers for addPropertiesTo (QovBaseNet.cpp).
void addIntProperty(int& member, PropertyContainer* container, const char* name);
void addDoubleProperty(double& member, PropertyContainer* container, const char* name);
