#pragma once
// The giant didozid of the boss waves: flies in from above the field, roams between random
// points of its rectangle, bobbing, breathing and flapping its bent wings, lays eggs on the enemy
// base's shot timer, answers hits with a pained face, a wobble, feathers and a squawk, and dies
// in a large explosion that clears every enemy shot in flight. The tuned classes only pick a
// row of the tuning table.
//
// Replicated form (netReplicate): Enemy's, then basePosition (doVector2) and flapPhase
// (doFloat).
#include <cstdint>

#include "enemies/Enemy.h"
#include "graphics/Renderable.h"

class BentQuad;
class Texture;

class DidozidBoss : public Enemy {
  QOV_DECLARE_CLASS(DidozidBoss)
public:
  // One tuning: values its constructor sets on the base (loot rows end at a count of 0).
  struct Tuning {
    int32_t points;
    int32_t initialHealth;
    double shotIntervalMin, shotIntervalMax, firstShotDelay;
    float pathSpeed, eggSpeedMin, eggSpeedMax, roamBottom, bossScale;
    struct {
      int slot;
      float chance;
      int32_t count;
    } loot[7];
  };
  static const Tuning TUNINGS[3];

  DidozidBoss();
  ~DidozidBoss() override;

  void tick(double time, double dt) override;
  // Wings, feet, body, head, then Enemy's render.
  void render() override;
  void netReplicate(Packet& packet) override;
  // GameObject's (circles), then every part takes the boss's world transform.
  void updateVisual() override;
  void local_onHit(float x, float y, float z, bool killed) override;
  void local_onDeath(QovBase* killer) override;
  // One egg dropped below the centre.
  void local_attack(float x, float y, float z, int32_t value) override;

  // Replicated (flags 3; wire: doFloat x).
  void construct(float x);
  void local_construct(float x);

  // Sets the values of a tuning row.
  void tune(const Tuning& tuning);
  BentQuad* wingSkin(Renderable& wing) const;
  // The head frame for a hit pulse with n frames.
  static int32_t headFrame(float pulse, int32_t frames);

  Vec3 basePosition;
  float roamLeft = -300.0f;
  float roamTop = 300.0f;
  float roamRight = 300.0f;
  float roamBottom = -100.0f;
  float pathSpeed = 0.0f;
  float eggSpeedMin = 0.0f;
  float eggSpeedMax = 0.0f;
  float bossScale = 1.0f;
  int32_t initialHealth = 0;
  float flapPhase = 0.0f;
  Renderable body;
  Renderable wing1, wing2;
  Renderable foot1, foot2;
  Texture* headFrames = nullptr;
  Renderable head;
  float hitPulse = 0.0f;
  double lastPluckSoundTime = 0.0;
  double lastFeatherTime = 0.0;

protected:
  // Rebuilds a wing's bent skin from a texture frame (origin at the middle of its left edge).
  static void setWingFrame(Renderable& wing, const char* frame);
  // Every part, in drawing order.
  Renderable* const parts[6] = {&wing1, &wing2, &foot1, &foot2, &body, &head};

private:
  void roam();
  void animate(double time, double dt);
};
