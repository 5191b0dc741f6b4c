#pragma once
// A 32-bit word member: four raw bytes; text "%08x".
#include "engine/Property.h"

class PropertyDWORD : public Property {
  QOV_DECLARE_CLASS(PropertyDWORD)
public:
  PropertyDWORD(const std::string& name, uint32_t flags, uint32_t* member);

  void doValue(Packet& packet) override;
  std::string toString() override;
  void fromString(const std::string& text) override;

  uint32_t* const pValue;
};

class PropertyContainer;
// Appends a PropertyDWORD (no flags) over the member as the container's last child.
void addDWORDProperty(uint32_t& member, PropertyContainer* container, const char* name);
