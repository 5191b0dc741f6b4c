/*
 * Carries a bool as a single packet bit by way of a local byte; its one-character text cannot be
 * read back.
 */
#include "engine/PropertyBool.h"

#include "net/Packet.h"

QOV_IMPLEMENT_CLASS(PropertyBool, Property, "PropertyBool");

PropertyBool::PropertyBool(const std::string& name_, uint32_t flags_, bool* member)
    : Property(name_, flags_), pValue(member) {}

void PropertyBool::doValue(Packet& packet) {
  uint8_t bit = *pValue ? 1 : 0;
  packet.doBit(bit, 0);
  // Stored only when reading, so writing a packet leaves the member untouched.
  if (!packet.bWriting) *pValue = (bit & 1) != 0;
}

std::string PropertyBool::toString() { return std::string(1, *pValue ? '\x0e' : '\x0d'); }

void PropertyBool::fromString(const std::string&) {}

std::string PropertyBool::toDebugString() {
  return stringFormat("%s:%s", name.c_str(), *pValue ? "true" : "false");
}
