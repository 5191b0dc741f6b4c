/*
 * Treats its child links as a record: doValue and toDebugString walk them in list order, and
 * nested containers recurse through the same virtual calls. No names or counts are written here,
 * so both ends need matching children in the same order.
 */
#include "engine/PropertyContainer.h"

#include "engine/BasicLinkIterator.h"
#include "net/Packet.h"

QOV_IMPLEMENT_CLASS(PropertyContainer, Property, "PropertyContainer");

namespace {

// Null for a link that is not a Property; both walks skip such a child.
Property* asProperty(BasicLink* node) { return dynamic_cast<Property*>(node); }

}  // namespace

PropertyContainer::PropertyContainer(const std::string& name_, uint32_t flags_)
    : Property(name_, flags_) {}

void PropertyContainer::doValue(Packet& packet) {
  for (BasicLinkIterator it(this); !it.bEnd; it.next()) {
    Property* child = asProperty(it.current);
    if (!child || (child->flags & (PROPERTY_MODE1_SKIP | PROPERTY_MODE2_SKIP))) continue;
    if ((child->flags & PROPERTY_WRITE_ONLY) && !packet.bWriting) continue;
    if ((child->flags & PROPERTY_READ_ONLY) && packet.bWriting) continue;
    child->doValue(packet);
  }
}

std::string PropertyContainer::toString() { return firstChild ? "..." : "(empty)"; }

std::string PropertyContainer::toDebugString() {
  std::string text = name + "(";
  bool first = true;
  for (BasicLinkIterator it(this); !it.bEnd; it.next()) {
    Property* child = asProperty(it.current);
    if (!child) continue;
    // Depends on what has been printed, not on the list position, so a skipped first child leaves
    // no stray comma.
    if (!first) text += ",";
    text += child->toDebugString();
    first = false;
  }
  return text + ")";
}
