#pragma once
// The collision and hit primitive of objects of play: a circle carried by a GameObject at an
// offset in its local frame. It follows its owner's transform, remembers its previous centre
// and answers point, circle, ray and beam tests, the swept ones covering the path since the
// owner's previous placement. Tests work in x and y; z is carried but is 0 in play.
//
// Replicated form (netReplicate): QovBase part, owner (object reference), bEnabled and
// bPrimary (packed bools), offset x, y and radius (16-bit floats), damageFactor (4 raw bytes),
// centre x, y (16-bit floats). The reader's z values are 0 and prevCentre = centre.
#include <cstdint>

#include "engine/QovBase.h"
#include "engine/Vec3.h"

class GameObject;

class CollisionCircle : public QovBase {
  QOV_DECLARE_CLASS(CollisionCircle)
public:
  // Swept tests sample at most this many positions along one move (a longer move is sampled
  // more coarsely), so a tiny radius or a huge jump cannot stall the frame.
  static constexpr int MAX_SWEEP_SAMPLES = 64;

  CollisionCircle();
  ~CollisionCircle() override;

  void netReplicate(Packet& packet) override;
  // prevCentre = centre; centre = offset through the owner's world transform.
  virtual void place();

  // Replicated calls (flags 3: the server and every client run them).
  void attach(GameObject* owner, float x, float y, float z, float radius);
  void setEnabled(bool b);
  void setPrimary(bool b);
  void local_attach(GameObject* owner, float x, float y, float z, float radius);

  // The owner's takeDamage through this circle.
  int32_t damageOwner(QovBase* source, int32_t amount, uint32_t kindMask, float x, float y, float z);

  // Strict: |p - centre| < radius + r.
  bool containsPoint(const Vec3& p, float r) const;
  bool sweptContainsPoint(const Vec3& p, float r) const;
  // This circle moving from prevCentre, other taken where it is now.
  bool sweptOverlaps(const CollisionCircle& other) const;
  // Whether the circle reaches into the cone of full angle `spread` around the ray; with
  // bSwept also when its centre crossed the ray's line since the previous placement.
  bool isOnRay(const Vec3& origin, float angle, float spread, bool bSwept) const;
  // Hit by a straight beam; outDistance is where the beam meets the circle, outAngle the
  // direction sparks fly back. Either output may be null.
  bool intersectsBeam(const Vec3& origin, float angle, float length, float halfWidth,
                      float* outDistance, float* outAngle) const;
  // The debug view's picture of the circle ("debugCircle:0" tinted by the circle's flags).
  void debugDraw();
  // The tint debugDraw uses for this frame.
  uint32_t debugColor(int frameNumber) const;

  Vec3 centre;
  float radius = 0.0f;
  bool bEnabled = true;
  bool bPrimary = false;
  float damageFactor = 1.0f;
  Vec3 prevCentre;
  GameObject* owner = nullptr;
  Vec3 offset;

private:
  // Number of samples along a move of squared length moveSq (at least 1).
  int sweepSamples(float moveSq) const;
  // Whether a sample between centre and prevCentre lies strictly within reach of p.
  bool sweepReaches(const Vec3& p, float reach) const;
};
