/*
 * Hands a 32-bit word to the packet as its four bytes in memory, and uses hexadecimal for text.
 */
#include "engine/PropertyDWORD.h"

#include <cstdio>

#include "engine/PropertyContainer.h"
#include "net/Packet.h"

QOV_IMPLEMENT_CLASS(PropertyDWORD, Property, "PropertyDWORD");

PropertyDWORD::PropertyDWORD(const std::string& name_, uint32_t flags_, uint32_t* member)
    : Property(name_, flags_), pValue(member) {}

void PropertyDWORD::doValue(Packet& packet) { packet.doBytes(pValue, 4); }

std::string PropertyDWORD::toString() { return stringFormat("%08x", *pValue); }

void PropertyDWORD::fromString(const std::string& text) {
  unsigned int value;
  // Read as hexadecimal, so "10" stores 16; text that does not scan changes nothing.
  if (std::sscanf(text.c_str(), "%x", &value) >= 1) *pValue = value;
}

// The property keeps the member's address, so the member must outlive it.
void addDWORDProperty(uint32_t& member, PropertyContainer* container, const char* name) {
  container->appendChild(new PropertyDWORD(name, 0, &member));
}
