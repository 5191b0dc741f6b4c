// Shared argument serialisers of the weapons subsystem's calls (see WeaponsCall.h).
#include "weapons/WeaponsCall.h"

#include "engine/PropertyContainer.h"
#include "engine/PropertyFloat.h"
#include "engine/PropertyInt.h"
#include "engine/PropertyPointer.h"
#include "engine/QovBase.h"
#include "net/Packet.h"

QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(WeaponsCall, RPC);
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(ObjectArgCall, WeaponsCall);
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(IntArgCall, WeaponsCall);
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(FloatArgCall, WeaponsCall);
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(PointArgCall, WeaponsCall);
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(PointIntCall, PointArgCall);
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(OwnerPointCall, WeaponsCall);
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(OwnerPointAngleCall, OwnerPointCall);
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(TypePointCall, WeaponsCall);
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(MotionCall, WeaponsCall);

namespace {

void addPointer(PropertyContainer* container, QovBase*& member) {
  container->add(new PropertyPointer("", 0, &member, &QovBase::classRecord));
}

void addPoint(PropertyContainer* container, Vec3& point) {
  container->add(new PropertyFloat("", 0, &point.x));
  container->add(new PropertyFloat("", 0, &point.y));
}

// A received object argument must be null or of the expected kind.
void checkKind(Packet& p, QovBase* object, RuntimeClass* kind, const char* what) {
  if (p.bWriting || p.hasError() || !object || !kind) return;
  if (!object->getClass()->isDerivedFrom(kind)) p.fail(what);
}

}  // namespace

bool doIntInRange(Packet& p, int32_t& value, int32_t lo, int32_t hi, const char* what) {
  int32_t received = value;
  p.doInt(received);
  if (p.bWriting || p.hasError()) return !p.hasError();
  if (received < lo || received > hi) {
    p.fail(what);
    return false;
  }
  value = received;
  return true;
}

WeaponsCall::WeaponsCall(QovBase* object, uint32_t flags) : RPC(flags) { target = object; }

RuntimeClass* WeaponsCall::targetClass() { return &QovBase::classRecord; }

void WeaponsCall::serializeArgs(Packet& p) {
  RPC::serializeArgs(p);
  checkKind(p, target, targetClass(), "call target of the wrong class");
}

ObjectArgCall::ObjectArgCall(QovBase* o, QovBase* arg) : WeaponsCall(o), object(arg) {}

RuntimeClass* ObjectArgCall::argClass() { return nullptr; }

void ObjectArgCall::serializeArgs(Packet& p) {
  WeaponsCall::serializeArgs(p);
  p.doPointer2(object);
  checkKind(p, object, argClass(), "call argument of the wrong class");
}

void ObjectArgCall::addPropertiesTo(PropertyContainer* container) { addPointer(container, object); }

IntArgCall::IntArgCall(QovBase* o, int32_t v) : WeaponsCall(o), value(v) {}

void IntArgCall::serializeArgs(Packet& p) {
  WeaponsCall::serializeArgs(p);
  doIntInRange(p, value, lowest(), highest(), "call argument out of range");
}

void IntArgCall::addPropertiesTo(PropertyContainer* container) {
  container->add(new PropertyInt("", 0, &value));
}

FloatArgCall::FloatArgCall(QovBase* o, float v) : WeaponsCall(o), value(v) {}

void FloatArgCall::serializeArgs(Packet& p) {
  WeaponsCall::serializeArgs(p);
  p.doFloat(value);
}

void FloatArgCall::addPropertiesTo(PropertyContainer* container) {
  container->add(new PropertyFloat("", 0, &value));
}

PointArgCall::PointArgCall(QovBase* o, Vec3 pt) : WeaponsCall(o), point(pt) {}

void PointArgCall::serializeArgs(Packet& p) {
  WeaponsCall::serializeArgs(p);
  p.doVector2(point);
}

void PointArgCall::addPropertiesTo(PropertyContainer* container) { addPoint(container, point); }

PointIntCall::PointIntCall(QovBase* o, Vec3 pt, int32_t v) : PointArgCall(o, pt), value(v) {}

void PointIntCall::serializeArgs(Packet& p) {
  PointArgCall::serializeArgs(p);
  p.doInt(value);
}

void PointIntCall::addPropertiesTo(PropertyContainer* container) {
  PointArgCall::addPropertiesTo(container);
  container->add(new PropertyInt("", 0, &value));
}

OwnerPointCall::OwnerPointCall(QovBase* o, QovBase* ow, Vec3 pt) : WeaponsCall(o), owner(ow), point(pt) {}

void OwnerPointCall::serializeArgs(Packet& p) {
  WeaponsCall::serializeArgs(p);
  p.doPointer2(owner);
  p.doVector2(point);
}

void OwnerPointCall::addPropertiesTo(PropertyContainer* container) {
  addPointer(container, owner);
  addPoint(container, point);
}

OwnerPointAngleCall::OwnerPointAngleCall(QovBase* o, QovBase* ow, Vec3 pt, float a)
    : OwnerPointCall(o, ow, pt), angle(a) {}

void OwnerPointAngleCall::serializeArgs(Packet& p) {
  OwnerPointCall::serializeArgs(p);
  p.doFloat(angle);
}

void OwnerPointAngleCall::addPropertiesTo(PropertyContainer* container) {
  OwnerPointCall::addPropertiesTo(container);
  container->add(new PropertyFloat("", 0, &angle));
}

TypePointCall::TypePointCall(QovBase* o, int32_t t, Vec3 pt) : WeaponsCall(o), type(t), point(pt) {}

void TypePointCall::serializeArgs(Packet& p) {
  WeaponsCall::serializeArgs(p);
  p.doInt(type);
  p.doVector2(point);
  if (!p.bWriting && !p.hasError() && (type < 0 || type >= typeLimit())) p.fail("type out of range");
}

int32_t TypePointCall::typeLimit() { return INT32_MAX; }

void TypePointCall::addPropertiesTo(PropertyContainer* container) {
  container->add(new PropertyInt("", 0, &type));
  addPoint(container, point);
}

MotionCall::MotionCall(QovBase* o, Vec3 pos, Vec3 vel) : WeaponsCall(o), position(pos), velocity(vel) {}

void MotionCall::serializeArgs(Packet& p) {
  WeaponsCall::serializeArgs(p);
  p.doVector2(position);
  p.doVector2(velocity);
}

void MotionCall::addPropertiesTo(PropertyContainer* container) {
  addPoint(container, position);
  addPoint(container, velocity);
}
