#pragma once
// The boss fixture's peers, clock, muted audio, sprites, sounds and ship stand-ins, with a view
// for the on-screen tests and a wave long under way.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "enemies/BossFixture.h"
#include "enemies/MotionController.h"
#include "engine/Context.h"
#include "support/FatalMessage.h"

class WaveEnemyFixture : public BossFixture {
public:
  WaveEnemyFixture() {
    // A view for the on-screen tests, and a wave long under way (no first-kill bonus).
    qov->currentContext = &view;
    view.tick(0.0, 0.0);
    for (EnemyPeer* peer : {&peers.server, &peers.client}) peer->gc->waveStats.playTime = 60.0;
  }
  ~WaveEnemyFixture() override { qov->currentContext = nullptr; }

  // Places an enemy's controller state on both peers (where a wave's movers would put it).
  void placeAt(Enemy* enemy, float x, float y, float heading = 0.0f) {
    peers.onServer([&] { enemy->motionController->setState(Vec3(x, y, 0.0f), heading, 0.0f); });
    peers.deliver();
  }
  // The children of a node, in order.
  static std::vector<QovBase*> childrenOf(QovBase* node) {
    std::vector<QovBase*> out;
    for (BasicLinkIterator it(node); !it.bEnd; it.next()) out.push_back(QovBase::fromLink(it.current));
    return out;
  }
  // UIDs of the objects ever seen in a node, kept across calls.
  static void noteChildren(QovBase* node, std::set<int32_t>& seen) {
    for (QovBase* child : childrenOf(node)) seen.insert(child->objectUID);
  }

  Context view;
};
