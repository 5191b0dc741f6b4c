/*
 * Reads and writes a colour through a pointer to its owner's member, which must outlive the
 * property.
 */
#include "engine/PropertyUColor.h"

#include <cstdio>

#include "net/Packet.h"

QOV_IMPLEMENT_CLASS(PropertyUColor, Property, "PropertyUColor");

PropertyUColor::PropertyUColor(const std::string& name_, uint32_t flags_, UColor* member)
    : Property(name_, flags_), pValue(member) {}

void PropertyUColor::doValue(Packet& packet) { packet.doBytes(&pValue->argb, 4); }

std::string PropertyUColor::toString() { return stringFormat("%08x", pValue->argb); }

void PropertyUColor::fromString(const std::string& text) {
  unsigned int value;
  // Text that does not start with a hex number leaves the colour unchanged.
  if (std::sscanf(text.c_str(), "%x", &value) >= 1) pValue->argb = value;
}
