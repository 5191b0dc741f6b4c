#pragma once
// A bool member: one packed bit. Text: one character (14 true, 13 false); text is ignored.
#include "engine/Property.h"

class PropertyBool : public Property {
  QOV_DECLARE_CLASS(PropertyBool)
public:
  PropertyBool(const std::string& name, uint32_t flags, bool* member);

  void doValue(Packet& packet) override;
  std::string toString() override;
  void fromString(const std::string& text) override;
  std::string toDebugString() override;  // "name:true" / "name:false"

  bool* const pValue;
};
