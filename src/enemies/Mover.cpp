/*
 * Keeps the state that movers share: it finds the owning controller, captures the blend ends at
 * the start of a run, replicates the fields and draws a debug line. Derived ticks call this tick
 * before they change progress, so it still sees 0 on a run's first frame. Progress set from
 * outside travels as a call object whose execute stores the value on the target.
 */
#include "enemies/Mover.h"

#include "enemies/MotionController.h"
#include "engine/Qov.h"
#include "graphics/QovGraphics.h"
#include "graphics/VertexBuffer.h"
#include "net/Packet.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Mover, QovBase);

namespace {

class CallMoverSetProgress : public WeaponsCall {
  QOV_DECLARE_CLASS(CallMoverSetProgress)
public:
  RuntimeClass* targetClass() override { return &Mover::classRecord; }
  explicit CallMoverSetProgress(QovBase* object = nullptr, float v = 0.0f) : WeaponsCall(object), value(v) {}
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doFloat(value);
  }
  void execute() override { static_cast<Mover*>(target)->progress = value; }
  float value;
};
QOV_IMPLEMENT_HASHED_CLASS(CallMoverSetProgress, WeaponsCall);

}  // namespace

void Mover::setProgress(float value) { CallMoverSetProgress(this, value).call(); }

MotionController* Mover::controller() const {
  // The parent can be an object of another class, so its class is tested before the cast.
  if (!parent || !parent->getClass()->isDerivedFrom(&MotionController::classRecord)) return nullptr;
  return static_cast<MotionController*>(parent);
}

void Mover::tick(double, double) {
  if (progress != 0.0f) return;
  MotionController* owner = controller();
  float current = owner ? owner->blend : 0.0f;
  blendStart = current;
  // A negative blendEnd means the weight stays as it is: with a controller blend of 0.4, -1
  // becomes 0.4 and the ramp from blendStart is flat.
  if (blendEnd < 0.0f) blendEnd = current;
}

void Mover::netReplicate(Packet& packet) {
  QovBase::netReplicate(packet);
  packet.doVector2(position);
  packet.doFloat(rotation);
  packet.doFloat(blendStart);
  packet.doFloat(blendEnd);
  packet.doFloat(blend);
  packet.doFloat(progress);
}

void Mover::drawDebugLine(const Vec3& from, const Vec3& to) const {
  MotionController* owner = controller();
  if (!owner || !qov->pQovGraphics) return;
  qov->pQovGraphics->resetWorldTransform();
  Vec3 a = owner->toLeaderFrame(from);
  Vec3 b = owner->toLeaderFrame(to);
  VertexBuffer line(2);
  line.pVertexArray[0] = Vertex{a.x, a.y, a.z, 0xFF808080, 0, 0};
  line.pVertexArray[1] = Vertex{b.x, b.y, b.z, 0xFFFFFFFF, 0, 0};
  line.update();
  line.draw(nullptr, VertexBuffer::LINELIST, 0, -1);
}
