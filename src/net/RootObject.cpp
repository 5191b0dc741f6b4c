/*
 * Supplies the root's property list, empty default handlers for derived roots to override, and the
 * call that seeds every peer.
 */
#include "net/RootObject.h"

#include "engine/PropertyContainer.h"
#include "engine/PropertyInt.h"
#include "engine/Property.h"
#include "net/NetRole.h"
#include "net/QovBaseCalls.h"
#include "net/QovNetwork.h"

QOV_IMPLEMENT_CREATABLE_CLASS(RootObject, QovBase, "RootObject");

void RootObject::addPropertiesTo(PropertyContainer* container) {
  QovBase::addPropertiesTo(container);
  // The property is given the address of the role's own counter; without an active role the entry
  // is left out.
  if (NetRole* role = QovNetwork::getActiveRole())
    container->add(new PropertyInt("THEROLE->nextObjectUID", PROPERTY_UNSIGNED, &role->nextObjectUID));
}

void RootObject::start() {}
void RootObject::server_playerConnected(Node*) {}
void RootObject::server_playerDisconnected(Node*) {}
void RootObject::server_playerRenamed(Node*) {}

void RootObject::rpc_seedRandom(uint32_t seed) { CallSeedRandom(this, seed).call(); }
