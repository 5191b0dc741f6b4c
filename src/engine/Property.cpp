/*
 * Supplies the defaults that typed properties override, and the number formatting they share.
 * netSerialize walks the children and does not call doValue, so a property's own member is not
 * moved by it.
 */
#include "engine/Property.h"

#include "engine/BasicLinkIterator.h"
#include "engine/StringHelpers.h"
#include "net/Packet.h"

QOV_IMPLEMENT_CLASS(Property, QovBase, "Property");

Property::Property(const std::string& name_, uint32_t flags_) : flags(flags_), name(name_) {}

void Property::netSerialize(Packet& packet) {
  // The same bit must be set on both sides: flags 0x1 against packet flags 0x2 gives 0 and goes
  // on.
  if (flags & packet.flags & (PROPERTY_MODE1_SKIP | PROPERTY_MODE2_SKIP)) return;
  for (BasicLinkIterator it(this); !it.bEnd; it.next())
    if (QovBase* child = fromLink(it.current)) child->netSerialize(packet);
}

void Property::doValue(Packet&) {}

std::string Property::toString() { return std::string(); }

void Property::fromString(const std::string&) {}

std::string Property::toDebugString() {
  return stringFormat("%s:%s", name.c_str(), toString().c_str());
}

std::string Property::trimmedDecimal(double value) {
  std::string text = stringFormat("%.9lf", value);
  // Text without a point, such as "inf", must not be trimmed.
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  // 3.000000000 has shrunk to "3." here and becomes "3.0"; 2.500000000 is already "2.5".
  if (text.back() == '.') text += '0';
  return text;
}
