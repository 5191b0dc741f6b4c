#pragma once
// A fan-shaped beam that a boss or turret projects from a point for 1 / rate seconds: it opens
// over the first quarter of its life, burns at full spread over the middle half (hurting every
// player ship it sweeps over, once per tick) and closes over the last quarter. It ends at once
// when its projector (`source`) is gone. The kinds only choose the look and the loop sound.
//
// Replicated form (netReplicate): GameObject's, then spreadAngle and progress (doFloat), rate
// (doDouble16).
#include "effects/SoundLoop.h"
#include "engine/ObjectLink.h"
#include "weapons/Bullet.h"

class Sound;
class StripQuad;

class TaperBeam : public Bullet {
  QOV_DECLARE_CLASS(TaperBeam)
public:
  static constexpr int SEGMENTS = 8;
  static constexpr float LENGTH = 1000.0f;
  static constexpr float SCROLL_TILE = 256.0f;

  TaperBeam();
  ~TaperBeam() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;

  // Replicated (flags 3; wire: source, doVector2 point, doFloat angle and spread, doDouble16
  // rate): local_construct.
  void construct(QovBase* projector, float x, float y, float z, float angle, float spread, double newRate);
  void local_construct(QovBase* projector, float x, float y, float z, float angle, float spread, double newRate);

  // The opening angle at a point of the beam's life: eased open over [0, 0.25), full over
  // [0.25, 0.75], eased shut over (0.75, 1].
  static float spreadAt(float progress, float fullSpread);
  // Whether the beam hurts at that point of its life.
  static bool isBurning(float progress) { return progress >= 0.25f && progress <= 0.75f; }

  StripQuad* strip() const;

  Sound* sound = nullptr;
  float startWidth = 0.0f;
  float scrollSpeed = 0.0f;
  SoundLoop soundLoop;
  ObjectLink source{this};
  float spreadAngle = 0.0f;
  float progress = 0.0f;
  double rate = 0.0;

protected:
  // The kind's look: the strip over the texture frame, the loop sound and the widths.
  void setLook(const char* frame, const char* soundName, float width, float scroll);
};
