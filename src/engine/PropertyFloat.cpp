/*
 * Carries a float in the packet's 16-bit form or as its own four bytes; the flag must match at
 * both ends.
 */
#include "engine/PropertyFloat.h"

#include <cstdio>

#include "net/Packet.h"

QOV_IMPLEMENT_CLASS(PropertyFloat, Property, "PropertyFloat");

PropertyFloat::PropertyFloat(const std::string& name_, uint32_t flags_, float* member)
    : Property(name_, flags_), pValue(member) {}

void PropertyFloat::doValue(Packet& packet) {
  if (flags & PROPERTY_HALF_FLOAT)
    packet.doFloat(*pValue);
  else
    packet.doBytes(pValue, 4);
}

// The float is widened to double first, so 0.1f prints as "0.100000001".
std::string PropertyFloat::toString() { return trimmedDecimal(*pValue); }

void PropertyFloat::fromString(const std::string& text) {
  float value;
  if (std::sscanf(text.c_str(), "%f", &value) >= 1) *pValue = value;
}
