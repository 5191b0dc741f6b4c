/*
 * Moves one byte through a packet and converts it to and from decimal text.
 */
#include "engine/PropertyBYTE.h"

#include <cstdio>

#include "net/Packet.h"

QOV_IMPLEMENT_CLASS(PropertyBYTE, Property, "PropertyBYTE");

PropertyBYTE::PropertyBYTE(const std::string& name_, uint32_t flags_, uint8_t* member)
    : Property(name_, flags_), pValue(member) {}

void PropertyBYTE::doValue(Packet& packet) { packet.doBytes(pValue, 1); }

std::string PropertyBYTE::toString() { return stringFormat("%d", *pValue); }

void PropertyBYTE::fromString(const std::string& text) {
  int value;
  // Text that does not scan leaves the member alone; "300" stores 44 and "-1" stores 255.
  if (std::sscanf(text.c_str(), "%d", &value) >= 1) *pValue = static_cast<uint8_t>(value & 0xFF);
}
