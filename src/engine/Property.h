#pragma once
// A named, typed view of one member of an engine object: moves the member through a Packet
// (doValue) and gives it a text form. Properties are tree objects; a PropertyContainer owns
// its members as children.
#include <cstdint>
#include <string>

#include "engine/QovBase.h"

class Packet;

constexpr uint32_t PROPERTY_MODE1_SKIP = 0x1;    // never travels through a container; skipped
constexpr uint32_t PROPERTY_MODE2_SKIP = 0x2;    //   by netSerialize in packets of that mode
constexpr uint32_t PROPERTY_HALF_FLOAT = 0x4;    // float/double as a 16-bit float
constexpr uint32_t PROPERTY_RESOURCE = 0x20;     // pointer to a named resource
constexpr uint32_t PROPERTY_UNSIGNED = 0x40;     // int as an unsigned varint
constexpr uint32_t PROPERTY_RAW_POINTER = 0x100; // raw pointer in mode-2 packets (refused)
constexpr uint32_t PROPERTY_WRITE_ONLY = 0x200;  // only while the packet writes
constexpr uint32_t PROPERTY_READ_ONLY = 0x400;   // only while the packet reads

class Property : public QovBase {
  QOV_DECLARE_CLASS(Property)
public:
  Property(const std::string& name, uint32_t flags);

  // Nothing when the packet's mode shares bit 0x1 or 0x2 with flags; else the children's.
  void netSerialize(Packet& packet) override;
  virtual void doValue(Packet& packet);
  virtual std::string toString();
  // Stores the value only when the text scans.
  virtual void fromString(const std::string& text);
  virtual std::string toDebugString();  // "name:value"

  // "%.9lf" without trailing zeros, keeping one digit after the point.
  static std::string trimmedDecimal(double value);

  const uint32_t flags;
  const std::string name;
};
