#pragma once
// Gives an object of play one collision circle: made, registered with the active role, attached
// with its offset and radius on every peer, replicated and put into the object's circle group.
class GameObject;

class PlayCircle {
public:
  static void attachTo(GameObject* owner, float x, float y, float z, float radius);
};
