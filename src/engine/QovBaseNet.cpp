// The property and network operations of QovBase, StateBase and ObjectLink.
#include "engine/BasicLinkIterator.h"
#include "engine/ObjectLink.h"
#include "engine/PropertyContainer.h"
#include "engine/PropertyDouble.h"
#include "engine/PropertyInt.h"
#include "engine/QovBase.h"
#include "engine/StateBase.h"
#include "engine/StringHelpers.h"
#include "net/Packet.h"

namespace {

// Follows the properties in debug mode, so a reader that consumed too few or too many bytes
// notices before it reads the children.
constexpr uint32_t DEBUG_MARKER = 0xFEFDFCFB;

// The node counts as its own ancestor, so an object cannot be adopted by itself either.
bool isSelfOrAncestor(BasicLink* node, BasicLink* object) {
  for (BasicLink* n = node; n; n = n->parent)
    if (n == object) return true;
  return false;
}

// Appends a child named by received data. An object that is already a child here stays where
// it is; one that would close a cycle in the tree marks the packet as malformed.
void adoptChild(QovBase* parent, QovBase* child, Packet& packet) {
  if (child->parent == parent) return;
  // Tested before anything is unlinked, so a bad packet leaves the tree intact: if A holds B, a
  // list for B that names A fails here.
  if (isSelfOrAncestor(parent, child)) return packet.fail("child list names an ancestor");
  if (child->parent) child->parent->removeChild(child);
  parent->appendChild(child);
}

// Whether the object has children, then each child's UID (only registered ones when
// registeredOnly) and a null terminator. Reading appends the children read.
void serializeChildren(QovBase* object, Packet& packet, bool registeredOnly) {
  // Only the writer's value counts; a reader has it replaced by the packet's. With registeredOnly
  // it can be true though no child qualifies, and then the terminator alone follows.
  bool hasChildren = object->firstChild != nullptr;
  packet.doBool(hasChildren);
  if (!hasChildren) return;
  if (packet.bWriting) {
    for (BasicLinkIterator it(object); !it.bEnd; it.next()) {
      QovBase* child = QovBase::fromLink(it.current);
      if (child && (!registeredOnly || child->isValidUID())) packet.doPointer2(child);
    }
    QovBase* terminator = nullptr;
    packet.doPointer2(terminator);
    return;
  }
  // Reading only adds: children the packet does not name stay.
  QovBase* child = nullptr;
  while (packet.doPointer2(child)) adoptChild(object, child, packet);
}

}  // namespace

void addIntProperty(int& member, PropertyContainer* container, const char* name) {
  container->add(new PropertyInt(name, 0, &member));
}

void addDoubleProperty(double& member, PropertyContainer* container, const char* name) {
  container->add(new PropertyDouble(name, PROPERTY_HALF_FLOAT, &member));
}

void StateBase::addPropertiesTo(PropertyContainer* container) {
  container->add(new PropertyInt("state", 0, &state));
  container->add(new PropertyDouble("timeInState", PROPERTY_HALF_FLOAT, &timeInState));
  container->add(new PropertyDouble("stateLeft", PROPERTY_MODE1_SKIP, &stateLeft));
  container->add(new PropertyInt("stateGoto", PROPERTY_MODE1_SKIP, &stateGoto));
}

void StateBase::netSerialize(Packet& packet) {
  packet.doInt(state);
  // The packet carries a float. The double is stored back only when reading, as writing must not
  // round the sender's own time.
  float time = static_cast<float>(timeInState);
  packet.doFloat(time);
  if (!packet.bWriting) timeInState = time;
}

void QovBase::addPropertiesTo(PropertyContainer* container) {
  container->add(
      new PropertyInt("objectUID", PROPERTY_MODE1_SKIP | PROPERTY_MODE2_SKIP, &objectUID));
  PropertyContainer* stateBase = new PropertyContainer("StateBase", 0);
  StateBase::addPropertiesTo(stateBase);
  container->add(stateBase);
}

PropertyContainer* QovBase::createProperties() {
  PropertyContainer* container = new PropertyContainer(
      getClass()->name +
          stringFormat(" (%08lx)", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this))),
      0);
  addPropertiesTo(container);
  return container;
}

void QovBase::netSerialize(Packet& packet) {
  // The container's properties point at this object's members, so reading fills the object
  // directly and the container can go straight afterwards.
  PropertyContainer* container = createProperties();
  container->doValue(packet);
  delete container;
  // Both ends need the same flag, or the marker's four bytes are taken for the child list.
  if (packet.flags & Packet::MODE_DEBUG) {
    uint32_t marker = DEBUG_MARKER;
    packet.doRawDWORD(marker);
    if (!packet.bWriting && marker != DEBUG_MARKER) packet.fail("debug marker missing");
  }
  serializeChildren(this, packet, (packet.flags & Packet::MODE_SKIP1) != 0);
}

void QovBase::netReplicate(Packet& packet) { serializeChildren(this, packet, true); }

void ObjectLink::netSerialize(Packet& packet) {
  if (packet.bWriting) {
    // doPointer2 takes a variable it may write to, so the target is passed as a copy.
    QovBase* current = target;
    packet.doPointer2(current);
    return;
  }
  QovBase* read = nullptr;
  packet.doPointer2(read);
  set(read);
}
