#pragma once
// Base of every object of play (ships, enemies, bosses, projectiles, pick-ups, weapons and a
// ship's attachments): a Renderable with an owner, a points value, damage-kind masks, a
// heading, collision circles that follow it, an inactive flag, the hooks subclasses fill and
// the replication of its transform. Sounds of play are made only on the client side.
//
// Replicated form (netReplicate): QovBase part (registered children), owner (object
// reference), position x, y, rotation z, scale x, y, heading (16-bit floats), bInactive
// (packed bool), then the circles node's own netReplicate. The reader sets position z 0,
// rotation x and y 0, scale z 1.
#include <cstdint>

#include "engine/ObjectLink.h"
#include "engine/QovBase.h"
#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class CollisionCircle;
class Sound;

class GameObject : public Renderable {
  QOV_DECLARE_CLASS(GameObject)
public:
  GameObject();
  ~GameObject() override;

  void render() override;
  void netReplicate(Packet& packet) override;
  void updateVisual() override;
  // A timed switch of the state: replicated set-state, then the onStateChange call.
  void onStateChanged() override;

  // points × 1, 3 or 9 for the game's difficulty 0, 1 or 2.
  virtual int32_t calcPoints();
  // Damage done through `hit` (null when not through a circle); the base takes none.
  virtual int32_t takeDamage(QovBase* source, int32_t amount, uint32_t kindMask, float x, float y,
                             float z, CollisionCircle* hit);
  virtual void local_setInactive(bool b);
  virtual void local_onStateChange();
  virtual void local_onCollision(CollisionCircle* mine, CollisionCircle* other);

  // The owner; fatal when the link is empty.
  QovBase* getOwner();
  // Replicated calls (flags 3: the server and every client run them).
  void setOwner(QovBase* object);
  void setInactive(bool b);
  void sendStateChange();
  void sendCollision(CollisionCircle* mine, CollisionCircle* other);
  // Replicated delayed state change.
  void gotoState(int32_t s, double delay);
  void setHeading(float angle);
  // On-screen flag recomputed unless hidden.
  bool isVisible();
  // One CollisionCircleRef per circle, in order, appended to `list`.
  void registerCollisionCircles(QovBase* list);
  // Each enabled own circle reports the first enemy circle it overlaps (onCollision call).
  void checkCollisions();
  // The first circle of `circles` (null when there is none).
  CollisionCircle* firstCircle() const;

  // Client side only: plays the sound once.
  static void playSound(Sound* sound);
  // Client side only, and never on the extra local client: a channel panned from x, pitch
  // factor 1 + lo + (hi - lo) × r with r from the engine's local generator.
  static void playSoundAt(Sound* sound, float x, float y, float z, float lo, float hi);

  bool bInactive = false;
  bool bChildrenFirst = false;
  uint32_t immuneMask = 0;
  uint32_t resistantMask = 0;
  uint32_t weakMask = 0;
  int32_t points = 0;
  QovBase circles;
  ObjectLink owner{this};
  float heading = 0.0f;
  Vec3 headingDir;
};
