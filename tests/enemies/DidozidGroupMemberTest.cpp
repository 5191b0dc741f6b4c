// Group members: a new curve towards a random player's ship whenever the moves run out, or to a
// random point of the screen when that player is out of the game or has no ship.
#include "enemies/DidozidGroupMember.h"

#include <memory>

#include "enemies/MoverPath.h"
#include "enemies/WaveEnemyFixture.h"
#include "game/PlayerObject.h"

namespace {

class DidozidGroupMemberTest : public WaveEnemyFixture {
public:
  DidozidGroupMember* spawnMember() {
    return peers.spawn<DidozidGroupMember>([](DidozidGroupMember* d) { d->construct(); });
  }
};

TEST_F(DidozidGroupMemberTest, ChasesTheShipOfAPlayerInTheGame) {
  auto ship = std::make_unique<PlayerObject>();
  ship->Renderable::setPosition(120.0f, -250.0f, 0.0f);
  peers.server.players[0]->ship.set(ship.get());
  DidozidGroupMember* member = spawnMember();
  peers.step(1.0 / 60.0);
  Mover* mover = member->motionController->firstMover();
  ASSERT_NE(mover, nullptr);
  ASSERT_TRUE(mover->getClass()->isDerivedFrom(&MoverPath::classRecord));
  ASSERT_NE(peers.clientCopy(member)->motionController->firstMover(), nullptr);
  Vec3 target;
  peers.onServer([&] { target = member->pickTarget(); });
  EXPECT_FLOAT_EQ(target.x, 120.0f);
  EXPECT_FLOAT_EQ(target.y, -250.0f);
  // On the way it keeps its curve; it picks a new one only when it has arrived.
  peers.run(1.0);
  EXPECT_EQ(member->motionController->firstMover(), mover);
  peers.server.players[0]->ship.set(nullptr);
}

TEST_F(DidozidGroupMemberTest, WithoutATargetShipItHeadsForARandomPointOnScreen) {
  auto ship = std::make_unique<PlayerObject>();
  ship->Renderable::setPosition(120.0f, -250.0f, 0.0f);
  DidozidGroupMember* member = spawnMember();
  for (bool bOutOfLives : {true, false}) {
    peers.server.players[0]->bOutOfLives = bOutOfLives;
    peers.server.players[0]->ship.set(bOutOfLives ? ship.get() : nullptr);
    for (int i = 0; i < 50; i++) {
      Vec3 at;
      peers.onServer([&] { at = member->pickTarget(); });
      EXPECT_LE(std::abs(at.x), 0.9f * 400.0f + 1e-3f);
      EXPECT_LE(std::abs(at.y), 0.9f * 300.0f + 1e-3f);
      EXPECT_FALSE(at.x == 120.0f && at.y == -250.0f);
    }
  }
  peers.server.players[0]->ship.set(nullptr);
}

}  // namespace
