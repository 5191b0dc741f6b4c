/*
 * Carries a double at reduced precision, while the text form reads the full double.
 */
#include "engine/PropertyDouble.h"

#include <cstdio>

#include "net/Packet.h"

QOV_IMPLEMENT_CLASS(PropertyDouble, Property, "PropertyDouble");

PropertyDouble::PropertyDouble(const std::string& name_, uint32_t flags_, double* member)
    : Property(name_, flags_), pValue(member) {}

void PropertyDouble::doValue(Packet& packet) {
  // Both ends need the same flag, as the two forms differ in width.
  if (flags & PROPERTY_HALF_FLOAT)
    packet.doDouble16(*pValue);
  else
    packet.doDouble32(*pValue);
}

// Nine decimals are kept, so 1e-10 prints as "0.0".
std::string PropertyDouble::toString() { return trimmedDecimal(*pValue); }

void PropertyDouble::fromString(const std::string& text) {
  double value;
  if (std::sscanf(text.c_str(), "%lf", &value) >= 1) *pValue = value;
}
