#pragma once
// Argument serialisers shared by the replicated calls of projectiles, weapons, launchers and
// pick-ups. Every call has flags 3 (the server and every client run it; a client may not
// originate it) unless its class says otherwise. A received call whose target is not of the
// kind the call class names marks the packet as malformed, so a handler never runs on an
// object of the wrong class. Wire forms after the class id and the target UID:
//   WeaponsCall          nothing
//   ObjectArgCall        object (doPointer2, may be null)
//   IntArgCall           doInt (a received value outside lowest() .. highest() is malformed)
//   FloatArgCall         doFloat
//   PointArgCall         point (doVector2: x, y as 16-bit floats; z arrives as 0)
//   PointIntCall         point (doVector2), value (doInt)
//   OwnerPointCall       owner (doPointer2), point (doVector2)
//   OwnerPointAngleCall  owner (doPointer2), point (doVector2), angle (doFloat)
//   TypePointCall        type (doInt), point (doVector2)
//   MotionCall           position (doVector2), velocity (doVector2)
#include <cstdint>

#include "engine/Vec3.h"
#include "net/RPC.h"

class QovBase;

// The varint of a replicated field or call argument that received data must keep within
// lo .. hi: a received value outside marks the packet as malformed (`what` names it in the
// WARNING line) and leaves `value` as it was. Returns false for such a value.
bool doIntInRange(Packet& p, int32_t& value, int32_t lo, int32_t hi, const char* what);

class WeaponsCall : public RPC {
  QOV_DECLARE_CLASS(WeaponsCall)
public:
  explicit WeaponsCall(QovBase* object = nullptr, uint32_t flags = EXECUTE_ON_SERVER | EXECUTE_ON_CLIENT);
  void serializeArgs(Packet& p) override;
  // The class the target must derive from (checked on received calls).
  virtual RuntimeClass* targetClass();
};

class ObjectArgCall : public WeaponsCall {
  QOV_DECLARE_CLASS(ObjectArgCall)
public:
  explicit ObjectArgCall(QovBase* object = nullptr, QovBase* arg = nullptr);
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;
  // The class a non-null argument must derive from (checked on received calls).
  virtual RuntimeClass* argClass();

  QovBase* object;
};

class IntArgCall : public WeaponsCall {
  QOV_DECLARE_CLASS(IntArgCall)
public:
  explicit IntArgCall(QovBase* object = nullptr, int32_t v = 0);
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;
  // The values a received call may carry.
  virtual int32_t lowest() { return INT32_MIN; }
  virtual int32_t highest() { return INT32_MAX; }

  int32_t value;
};

class FloatArgCall : public WeaponsCall {
  QOV_DECLARE_CLASS(FloatArgCall)
public:
  explicit FloatArgCall(QovBase* object = nullptr, float v = 0.0f);
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;

  float value;
};

class PointArgCall : public WeaponsCall {
  QOV_DECLARE_CLASS(PointArgCall)
public:
  explicit PointArgCall(QovBase* object = nullptr, Vec3 point = {});
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;

  Vec3 point;
};

class PointIntCall : public PointArgCall {
  QOV_DECLARE_CLASS(PointIntCall)
public:
  explicit PointIntCall(QovBase* object = nullptr, Vec3 point = {}, int32_t value = 0);
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;

  int32_t value;
};

class OwnerPointCall : public WeaponsCall {
  QOV_DECLARE_CLASS(OwnerPointCall)
public:
  explicit OwnerPointCall(QovBase* object = nullptr, QovBase* owner = nullptr, Vec3 point = {});
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;

  QovBase* owner;
  Vec3 point;
};

class OwnerPointAngleCall : public OwnerPointCall {
  QOV_DECLARE_CLASS(OwnerPointAngleCall)
public:
  explicit OwnerPointAngleCall(QovBase* object = nullptr, QovBase* owner = nullptr, Vec3 point = {},
                               float angle = 0.0f);
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;

  float angle;
};

class TypePointCall : public WeaponsCall {
  QOV_DECLARE_CLASS(TypePointCall)
public:
  explicit TypePointCall(QovBase* object = nullptr, int32_t type = 0, Vec3 point = {});
  // A received type outside 0 .. typeLimit() - 1 marks the packet as malformed.
  void serializeArgs(Packet& p) override;
  virtual int32_t typeLimit();
  void addPropertiesTo(PropertyContainer* container) override;

  int32_t type;
  Vec3 point;
};

class MotionCall : public WeaponsCall {
  QOV_DECLARE_CLASS(MotionCall)
public:
  explicit MotionCall(QovBase* object = nullptr, Vec3 position = {}, Vec3 velocity = {});
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;

  Vec3 position;
  Vec3 velocity;
};
