/*
 * Moves an int as a varint; nothing written here tells which kind, so both ends need the same
 * flag.
 */
#include "engine/PropertyInt.h"

#include <cstdio>

#include "net/Packet.h"

QOV_IMPLEMENT_CLASS(PropertyInt, Property, "PropertyInt");

PropertyInt::PropertyInt(const std::string& name_, uint32_t flags_, int32_t* member)
    : Property(name_, flags_), pValue(member) {}

void PropertyInt::doValue(Packet& packet) {
  if (flags & PROPERTY_UNSIGNED)
    packet.doUInt(*pValue);
  else
    packet.doInt(*pValue);
}

std::string PropertyInt::toString() { return stringFormat("%d", *pValue); }

void PropertyInt::fromString(const std::string& text) {
  int value;
  // Scanning stops at the first non-digit: "12abc" stores 12, "abc" stores nothing.
  if (std::sscanf(text.c_str(), "%d", &value) >= 1) *pValue = value;
}
