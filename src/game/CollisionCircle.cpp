/*
 * Keeps a hit circle in step with its owner and answers overlap tests against points, circles,
 * rays and beams. place() shifts centre into prevCentre and recomputes centre, and the swept tests
 * use that pair to cover the path between two placements. Attaching and changing flags go through
 * RPC objects, whose execute() does the actual change on the circle they target. netReplicate
 * carries the whole state across for a reader.
 */
#include "game/CollisionCircle.h"

#include <algorithm>
#include <cmath>

#include "engine/ErrorManager.h"
#include "engine/PropertyBool.h"
#include "engine/PropertyContainer.h"
#include "engine/PropertyFloat.h"
#include "engine/PropertyPointer.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/GameApplication.h"
#include "game/GameObject.h"
#include "graphics/FontQuad.h"
#include "graphics/Renderable.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/Packet.h"
#include "net/RPC.h"

QOV_IMPLEMENT_HASHED_CLASS(CollisionCircle, QovBase);

namespace {

constexpr float HALF_PI_F = 1.5707963705062866f;
constexpr float PI_F = 3.1415927410125732f;

// The pick-up of a received object reference that must be a game object (null otherwise).
template <class T>
void doTypedPointer(Packet& p, T*& object) {
  QovBase* o = object;
  p.doPointer2(o);
  if (p.bWriting) return;
  // Cleared before the class check, so a reference to the wrong kind of object leaves null behind
  // as well as failing the packet.
  object = nullptr;
  if (!o) return;
  if (o->getClass()->isDerivedFrom(&T::classRecord))
    object = static_cast<T*>(o);
  else
    p.fail("object of the wrong kind");
}

// Carries attach() to every side that runs it. z is not sent; execute() passes 0 in its place.
class CollisionCircleAttach : public RPC {
  QOV_DECLARE_CLASS(CollisionCircleAttach)
public:
  CollisionCircleAttach(CollisionCircle* c = nullptr, GameObject* o = nullptr, float x = 0, float y = 0,
                        float r = 0)
      : RPC(EXECUTE_ON_SERVER | EXECUTE_ON_CLIENT), owner(o), x(x), y(y), radius(r) {
    target = c;
  }
  void serializeArgs(Packet& p) override {
    RPC::serializeArgs(p);
    doTypedPointer(p, owner);
    p.doFloat(x);
    p.doFloat(y);
    p.doFloat(radius);
    // execute() casts the target without checking, so its class is verified here while reading.
    // The error test comes first so that target is used only after a clean read.
    if (!p.bWriting && !p.hasError() && !target->getClass()->isDerivedFrom(&CollisionCircle::classRecord))
      p.fail("attach to an object that is no circle");
  }
  void addPropertiesTo(PropertyContainer* c) override {
    c->add(new PropertyPointer("", 0, &owner, &GameObject::classRecord));
    c->add(new PropertyFloat("", 0, &x));
    c->add(new PropertyFloat("", 0, &y));
    c->add(new PropertyFloat("", 0, &radius));
  }
  void execute() override { static_cast<CollisionCircle*>(target)->local_attach(owner, x, y, 0.0f, radius); }

  GameObject* owner;
  float x, y, radius;
};

// setEnabled / setPrimary: one bool for one of the circle's flags.
class CollisionCircleFlag : public RPC {
  QOV_DECLARE_CLASS(CollisionCircleFlag)
public:
  CollisionCircleFlag(CollisionCircle* c = nullptr, bool v = false) : RPC(EXECUTE_ON_SERVER | EXECUTE_ON_CLIENT), value(v) {
    target = c;
  }
  void serializeArgs(Packet& p) override {
    RPC::serializeArgs(p);
    p.doBool(value);
    if (!p.bWriting && !p.hasError() && !target->getClass()->isDerivedFrom(&CollisionCircle::classRecord))
      p.fail("flag of an object that is no circle");
  }
  void addPropertiesTo(PropertyContainer* c) override { c->add(new PropertyBool("", 0, &value)); }
  CollisionCircle* circle() const { return static_cast<CollisionCircle*>(target); }

  bool value;
};

class CollisionCircleSetEnabled : public CollisionCircleFlag {
  QOV_DECLARE_CLASS(CollisionCircleSetEnabled)
public:
  using CollisionCircleFlag::CollisionCircleFlag;
  void execute() override { circle()->bEnabled = value; }
};

class CollisionCircleSetPrimary : public CollisionCircleFlag {
  QOV_DECLARE_CLASS(CollisionCircleSetPrimary)
public:
  using CollisionCircleFlag::CollisionCircleFlag;
  void execute() override { circle()->bPrimary = value; }
};

}  // namespace

QOV_IMPLEMENT_HASHED_CLASS(CollisionCircleAttach, RPC);
// This base defines no execute() of its own, so only its two subclasses get a factory.
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(CollisionCircleFlag, RPC);
QOV_IMPLEMENT_HASHED_CLASS(CollisionCircleSetEnabled, CollisionCircleFlag);
QOV_IMPLEMENT_HASHED_CLASS(CollisionCircleSetPrimary, CollisionCircleFlag);

CollisionCircle::CollisionCircle() = default;
CollisionCircle::~CollisionCircle() = default;

void CollisionCircle::netReplicate(Packet& packet) {
  QovBase::netReplicate(packet);
  doTypedPointer(packet, owner);
  packet.doBool(bEnabled);
  packet.doBool(bPrimary);
  packet.doFloat(offset.x);
  packet.doFloat(offset.y);
  packet.doFloat(radius);
  packet.doBytes(&damageFactor, 4);
  packet.doFloat(centre.x);
  packet.doFloat(centre.y);
  if (packet.bWriting) return;
  offset.z = 0.0f;
  centre.z = 0.0f;
  // The reader starts with no movement, so swept tests look at the current position alone until
  // the next place().
  prevCentre = centre;
}

// Without an owner the centre stays put and prevCentre catches up with it, which makes the move
// zero.
void CollisionCircle::place() {
  prevCentre = centre;
  if (owner) offset.transformCoord(centre, &owner->xform._11);
}

void CollisionCircle::attach(GameObject* o, float x, float y, float /*z*/, float r) {
  CollisionCircleAttach(this, o, x, y, r).call();
}

void CollisionCircle::setEnabled(bool b) { CollisionCircleSetEnabled(this, b).call(); }
void CollisionCircle::setPrimary(bool b) { CollisionCircleSetPrimary(this, b).call(); }

void CollisionCircle::local_attach(GameObject* o, float x, float y, float z, float r) {
  radius = r;
  offset = Vec3(x, y, z);
  owner = o;
  // Comes last because place() reads the new offset and owner.
  place();
}

int32_t CollisionCircle::damageOwner(QovBase* source, int32_t amount, uint32_t kindMask, float x, float y,
                                     float z) {
  // Passes this circle along so that the owner can tell where it was hit; a circle without an
  // owner deals 0.
  return owner ? owner->takeDamage(source, amount, kindMask, x, y, z, this) : 0;
}

bool CollisionCircle::containsPoint(const Vec3& p, float r) const {
  const float reach = radius + r;
  // Comparing squares avoids a square root. Circles that just touch do not count: radii 3 and 2 at
  // distance 5 give 25 < 25, which is false.
  return centre.distanceSq(p) < reach * reach;
}

int CollisionCircle::sweepSamples(float moveSq) const {
  // One sample per diameter travelled, plus one: a move of 50 with radius 10 gives floor(50 / 20)
  // + 1 = 3. The radius must not be 0; both swept tests return before that can happen.
  const double n = std::floor(std::sqrt(static_cast<double>(moveSq)) / (2.0 * radius)) + 1.0;
  // The limit is checked while n is still a double, since a huge value would not fit an int. A
  // result of MAX_SWEEP_SAMPLES + 1 tells sweepReaches to stop sampling.
  return n > MAX_SWEEP_SAMPLES ? MAX_SWEEP_SAMPLES + 1 : static_cast<int>(n);
}

bool CollisionCircle::sweepReaches(const Vec3& p, float reach) const {
  const float reachSq = reach * reach;
  const Vec3 back = prevCentre - centre;
  const int n = sweepSamples(back.lengthSq());
  if (n > MAX_SWEEP_SAMPLES) {
    // Too long a move to sample: the exact distance to the path, which covers every sample.
    const float along = std::clamp((p - centre).dot(back) / back.lengthSq(), 0.0f, 1.0f);
    return (p - (centre + back * along)).lengthSq() < reachSq;
  }
  const float step = 1.0f / static_cast<float>(n);
  for (int i = 0; i < n; i++) {
    // Samples run from centre back towards prevCentre but leave prevCentre itself out. With n = 3
    // they lie at 0, 1/3 and 2/3 of the way, so a move of 50 is tested about every 16.7 units,
    // closer than the diameter of 20.
    const Vec3 q = centre + back * (static_cast<float>(i) * step);
    if ((p - q).lengthSq() < reachSq) return true;
  }
  return false;
}

bool CollisionCircle::sweptContainsPoint(const Vec3& p, float r) const {
  const float moveSq = (prevCentre - centre).lengthSq();
  // A move shorter than the diameter is tested at the current centre only: radius 10 moved by 15
  // compares 225 < 400 and takes this path.
  if (moveSq < 4.0f * radius * radius) return containsPoint(p, r);
  // With radius 0 the comparison above is never true, so such a circle ends here without a hit,
  // whatever r is.
  if (radius == 0.0f) return false;
  return sweepReaches(p, radius + r);
}

bool CollisionCircle::sweptOverlaps(const CollisionCircle& other) const {
  const float moveSq = (prevCentre - centre).lengthSq();
  if (moveSq < 4.0f * radius * radius) return other.containsPoint(centre, radius);
  if (radius == 0.0f) return false;
  // The reach is the sum of both radii, so the other circle can be treated as a point at its
  // centre.
  return sweepReaches(other.centre, other.radius + radius);
}

bool CollisionCircle::isOnRay(const Vec3& origin, float angle, float spread, bool bSwept) const {
  const Vec3 u(std::cos(angle), std::sin(angle), 0.0f);
  const Vec3 v(std::cos(angle + HALF_PI_F), std::sin(angle + HALF_PI_F), 0.0f);
  const Vec3 d = centre - origin;
  const float along = d.dot(u);
  // A circle whose centre lies behind the origin is never on the ray, even if its edge reaches
  // past it.
  if (along < 0.0f) return false;
  const float across = d.dot(v);
  // The cone widens with distance and the radius is added as tolerance. With spread 0 and radius
  // 10, a centre 8 units off the line gives -2 < 0 and is hit.
  if (std::fabs(across) - radius < std::sin(spread * 0.5f) * along) return true;
  if (!bSwept) return false;
  const Vec3 dPrev = prevCentre - origin;
  if (dPrev.dot(u) < 0.0f) return false;
  // Offsets of opposite sign mean the centre changed sides: 5 before and -30 now give -150. This
  // catches a circle that jumped over the ray between two placements.
  return dPrev.dot(v) * across < 0.0f;
}

bool CollisionCircle::intersectsBeam(const Vec3& origin, float angle, float length, float halfWidth,
                                     float* outDistance, float* outAngle) const {
  const Vec3 u(std::cos(angle), std::sin(angle), 0.0f);
  const Vec3 v(std::cos(angle + HALF_PI_F), std::sin(angle + HALF_PI_F), 0.0f);
  const Vec3 d = centre - origin;
  const float along = d.dot(u);
  if (along < -radius || along > radius + length) return false;
  // The beam starts inside the circle, so the hit is at distance 0 and the angle points from the
  // centre back to the origin.
  if (along < radius && d.lengthSq() < radius * radius) {
    if (outDistance) *outDistance = 0.0f;
    if (outAngle) *outAngle = std::atan2(d.y, d.x) + PI_F;
    return true;
  }
  if (along < 0.0f) return false;
  const float across = d.dot(v);
  if (radius + halfWidth <= std::fabs(across)) return false;
  // How far off centre the beam strikes: 0 is head on, 1 is the rim. A hit that only the beam's
  // half width brings about is clamped to 1.
  const float s = radius > 0.0f ? std::clamp(std::fabs(across) / radius, 0.0f, 1.0f) : 1.0f;
  if (outDistance) {
    *outDistance = (along - radius) + radius * s * s;
    if (*outDistance > length) return false;
  }
  if (outAngle) {
    // Straight back is angle + pi, turned away from the circle's centre by up to a quarter turn at
    // the rim. With s = 0.5 the turn is 90 * 0.25 = 22.5 degrees.
    const float rho = HALF_PI_F * s * s;
    *outAngle = across >= 0.0f ? angle + PI_F + rho : angle + PI_F - rho;
  }
  return true;
}

// Later tests override earlier ones, so an inactive owner wins over a disabled circle, then a zero
// damage factor, then the primary flag. A zero factor blinks between two colours on alternate
// frames.
uint32_t CollisionCircle::debugColor(int frameNumber) const {
  uint32_t c = 0xFF40FF00;
  if (bPrimary) c = 0xFFFFFF00;
  if (damageFactor == 0.0f) c = (frameNumber & 1) ? 0xFFFFFF00 : 0xFFFF0000;
  if (!bEnabled) c = 0xFF800000;
  if (owner && owner->bInactive) c = 0xFF000000;
  return c;
}

void CollisionCircle::debugDraw() {
  Skin* skin = static_cast<Skin*>(qov->resourceManager->find("debugCircle:0"));
  Renderable temporary;
  temporary.bSkipVisibility = 1;
  // Scales the picture so that its half width equals the radius: a skin 64 wide and a radius of 10
  // give 0.3125. A skin without width is scaled to 0 instead of dividing by zero.
  const float s = skin->width > 0.0f ? radius / (skin->width * 0.5f) : 0.0f;
  const Vec3 scl(s, s, 1.0f);
  temporary.setTransform(skin, &centre, nullptr, &scl);
  temporary.color = debugColor(qov->frameNumber);
  temporary.render();
  if (damageFactor == 1.0f) return;
  if (FontQuad* font = application ? application->fontTiny : nullptr)
    font->print(centre.x, centre.y, centre.z, 0xFFFFFFFF, FontQuad::ALIGN_CENTRE_X,
                                        stringFormat("%.2lf", static_cast<double>(damageFactor)));
}
