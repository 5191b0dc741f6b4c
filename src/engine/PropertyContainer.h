#pragma once
// Groups properties: its children are the members, moved through a packet in list order.
#include "engine/Property.h"

class PropertyContainer : public Property {
  QOV_DECLARE_CLASS(PropertyContainer)
public:
  PropertyContainer(const std::string& name, uint32_t flags);

  // Each live child in order, except those flagged 0x1 or 0x2 (whatever the packet's mode),
  // write-only children while reading and read-only children while writing.
  void doValue(Packet& packet) override;
  std::string toString() override;        // "..." or "(empty)"
  std::string toDebugString() override;   // "name(a:1,b:2)"

  // Appends a property as the last member.
  void add(Property* property) { appendChild(property); }
};
