#pragma once
// The Detail setting as the effects read it (0 Low, 1 High): the one place that asks the
// settings record, so that a test can pin the level.
class EffectDetail {
public:
  static constexpr int LOW = 0;
  static constexpr int HIGH = 1;

  // The pinned level when one is set, else the settings record's (High without one).
  static int level();
  static bool isHigh() { return level() >= HIGH; }
  // value < 0 unpins.
  static void pinForTests(int value);

private:
  static int pinned;
};
