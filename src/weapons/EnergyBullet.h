#pragma once
// A travelling beam segment: a long sprite that flies at constant speed and is tested along its
// body. At the first circle it meets its front stops there (cutLength) while the rest flows on
// into the impact point; it goes once its tail has passed that point. Shots with an owner test
// the enemies' circles, ownerless ones (turrets) the players'. The skin is an owned CroppedQuad
// over the subclass's source sprite, whose width L is the segment's length.
#include "weapons/Bullet.h"

class CroppedQuad;

class EnergyBullet : public Bullet {
  QOV_DECLARE_CLASS(EnergyBullet)
public:
  EnergyBullet();
  ~EnergyBullet() override;

  void tick(double time, double dt) override;
  // GameObject's members, then velocity (doVector2), cutLength, travelled, speed (doFloat).
  void netReplicate(Packet& packet) override;

  // Replicated (flags 3; wire: owner, doVector2 point, doFloat angle, doFloat speed).
  void spawn(QovBase* owner, float x, float y, float z, float angle, float speed);
  void local_construct(QovBase* owner, float x, float y, float z, float angle, float speed);
  // Replicated (flags 3; wire: doFloat).
  void setCutLength(float length);
  void local_setCutLength(float length);

  // The cropped skin's source sprite (found by name, fatal when absent).
  void setSourceSprite(const char* name);
  CroppedQuad* croppedSkin() const;
  // L: the source sprite's width.
  float spriteLength() const;

  uint8_t bClipRear = 1;
  uint8_t bClipFront = 1;
  float bodyFraction = 0.8f;
  float thicknessScale = 1.0f;
  uint8_t bHasHit = 0;
  uint8_t bPlayerShot = 0;
  Vec3 velocity;
  float cutLength = 99999.0f;
  float travelled = 0.0f;
  float speed = 0.0f;

private:
  void testBody();
};
