/*
 * Moves the controller's state along a Bezier path that is built point by point through replicated
 * calls. Each tick advances progress through MoverTimed and reads both position and heading from
 * the path at that fraction. The debug drawing samples the same path and applies the blend ramp.
 */
#include "enemies/MoverPath.h"

#include "enemies/MotionController.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "graphics/QovGraphics.h"
#include "graphics/VertexBuffer.h"
#include "net/Packet.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(MoverPath, MoverTimed);

namespace {

class CallMoverAddPoint : public WeaponsCall {
  QOV_DECLARE_CLASS(CallMoverAddPoint)
public:
  RuntimeClass* targetClass() override { return &MoverPath::classRecord; }
  explicit CallMoverAddPoint(QovBase* object = nullptr, const Vec3& p = {}, const Vec3& t = {})
      : WeaponsCall(object), point(p), tangent(t) {}
  void serializeArgs(Packet& p) override {
    WeaponsCall::serializeArgs(p);
    p.doVector2(point);
    p.doVector2(tangent);
  }
  void execute() override { static_cast<MoverPath*>(target)->path.addPoint(point, tangent); }
  Vec3 point;
  Vec3 tangent;
};
QOV_IMPLEMENT_HASHED_CLASS(CallMoverAddPoint, WeaponsCall);

constexpr int DEBUG_POINTS = 32;

}  // namespace

void MoverPath::addPoint(const Vec3& point, const Vec3& tangent) { CallMoverAddPoint(this, point, tangent).call(); }

void MoverPath::tick(double time, double dt) {
  // The path holds its own start, so no controller is needed here. Points must be in place before
  // the run starts, because the rate is computed from the length at progress 0.
  if (progress == 0.0f) startRate(path.totalLength);
  MoverTimed::tick(time, dt);
  path.evaluateNormalized(position, progress, &rotation);
}

void MoverPath::netReplicate(Packet& packet) {
  MoverTimed::netReplicate(packet);
  path.netReplicate(packet);
}

// Constructor and destructor are defined here because the unique_ptr needs the complete
// VertexBuffer type, which the header only declares.
MoverPath::MoverPath() = default;
MoverPath::~MoverPath() = default;

void MoverPath::render() {
  MotionController* owner = controller();
  if (!owner || !qov->pQovGraphics || path.segments.firstChild == nullptr) return;
  qov->pQovGraphics->resetWorldTransform();
  if (!debugStrip) debugStrip = std::make_unique<VertexBuffer>(DEBUG_POINTS);
  VertexBuffer& strip = *debugStrip;
  for (int i = 0; i < DEBUG_POINTS; i++) {
    // Dividing by 31 rather than 32 puts the last sample exactly at u = 1, the end of the path.
    float u = static_cast<float>(i) / (DEBUG_POINTS - 1);
    Vec3 local;
    float angle = 0.0f;
    path.evaluateNormalized(local, u, &angle);
    Vec3 shown = local;
    // This is MoverTimed's blend ramp with u in place of progress: from 0 to 1, the sample at u =
    // 0.5 is drawn halfway between its own and the leader's frame.
    float weight = blendStart + (blendEnd - blendStart) * u;
    if (owner->leader()) Vec3::interpolate(shown, local, owner->toLeaderFrame(local), weight, 1);
    strip.pVertexArray[i] = Vertex{shown.x, shown.y, shown.z, lerpColor(0xFF808080, 0xFFFFFFFF, u), 0, 0};
  }
  strip.update();
  strip.draw(nullptr, VertexBuffer::LINESTRIP, 0, -1);
}
