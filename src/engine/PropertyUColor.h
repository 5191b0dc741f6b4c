#pragma once
// A colour member (0xAARRGGBB): four raw bytes; text "%08x".
#include "engine/Property.h"
#include "graphics/UColor.h"

class PropertyUColor : public Property {
  QOV_DECLARE_CLASS(PropertyUColor)
public:
  PropertyUColor(const std::string& name, uint32_t flags, UColor* member);

  void doValue(Packet& packet) override;
  std::string toString() override;
  void fromString(const std::string& text) override;

  UColor* const pValue;
};
