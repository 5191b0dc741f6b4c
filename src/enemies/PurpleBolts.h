#pragma once
// How bosses and turrets launch purple bolts, a shot class built in the weapons folder: one
// bolt at the point, flying along the angle at the speed, created, constructed, announced and
// added to the enemy shot layer inside the running replicated handler. The launcher can be
// replaced (tests); without the bolt class in the program the default launches nothing and
// logs one WARNING line.
class PurpleBolts {
public:
  static void (*launch)(float x, float y, float z, float angle, float speed);
  static void launchDefault(float x, float y, float z, float angle, float speed);
};
