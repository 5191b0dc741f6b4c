/*
 * Reads and writes a string in place through a pointer to its owner's member, which must outlive
 * the property; text is neither parsed nor escaped.
 */
#include "engine/PropertyUString.h"

#include "net/Packet.h"

QOV_IMPLEMENT_CLASS(PropertyUString, Property, "PropertyUString");

PropertyUString::PropertyUString(const std::string& name_, uint32_t flags_, std::string* member)
    : Property(name_, flags_), pValue(member) {}

void PropertyUString::doValue(Packet& packet) { packet.doUString(*pValue); }

std::string PropertyUString::toString() { return *pValue; }

void PropertyUString::fromString(const std::string& text) { *pValue = text; }
