/*
 * Keeps a pulsing ring on its owner's ship until timeLeft runs out. start sends owner and duration
 * through RingStart to local_start; tick counts the time down, marks the ring dead unless the
 * scope is a client's, and on the drawing side rebuilds the mesh and follows the ship. The
 * RingQuad made in the constructor must stay the skin, because ringQuad casts pSkin without a
 * test.
 */
#include "effects/Ring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/EffectDetail.h"
#include "effects/EffectResources.h"
#include "game/PlayerInfo.h"
#include "graphics/RingQuad.h"
#include "graphics/Texture.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/RPC.h"
#include "net/ServerScope.h"

QOV_IMPLEMENT_HASHED_CLASS(Ring, PlainGameObject);

namespace {

// At this time left cos(8 * timeLeft) is -1, so k is 0 and both size formulas in tick give 50 and
// 0: the pulse passes into the fade without a jump.
constexpr double FADE_TIME = std::numbers::pi / 8;

class RingStart : public RPC {
  QOV_DECLARE_CLASS(RingStart)
public:
  explicit RingStart(Ring* ring = nullptr, QovBase* o = nullptr, double d = 0.0)
      : RPC(EXECUTE_ON_SERVER | EXECUTE_ON_CLIENT), owner(o), duration(d) {
    target = ring;
  }
  void serializeArgs(Packet& p) override {
    RPC::serializeArgs(p);
    // Tested after the base call, because execute casts target with no test of its own. hasError
    // comes first so that target is not followed after a failed read.
    if (!p.bWriting && !p.hasError() && !target->getClass()->isDerivedFrom(&Ring::classRecord))
      p.fail("ring call on an object of another kind");
    p.doPointer2(owner);
    p.doDouble16(duration);
  }
  void execute() override { static_cast<Ring*>(target)->local_start(owner, duration); }

  QovBase* owner;
  double duration;
};

}  // namespace

QOV_IMPLEMENT_HASHED_CLASS(RingStart, RPC);

Ring::Ring() {
  bShieldsOwner = true;
  auto* ring = new RingQuad(EffectDetail::isHigh() ? 64 : 32);
  ring->setSource(EffectResources::quad("ring:0"), 1.0f);
  // The mesh is made for this ring alone and reshaped as it pulses, so the ring is marked as its
  // owner.
  bOwnsSkin = 1;
  setSkin(ring);
}

RingQuad* Ring::ringQuad() const { return static_cast<RingQuad*>(pSkin); }

void Ring::start(QovBase* ringOwner, double duration) { RingStart(this, ringOwner, duration).call(); }

void Ring::local_start(QovBase* ringOwner, double duration) {
  setOwner(ringOwner);
  timeLeft = duration;
  NetRole* role = QovNetwork::getActiveRole();
  if (role && role->isServer) bHidden = 1;
}

void Ring::netReplicate(Packet& packet) {
  GameObject::netReplicate(packet);
  packet.doDouble16(timeLeft);
}

void Ring::netPostReplicate() {
  GameObject::netPostReplicate();
  QovBase* o = owner.get();
  // Without a player record as owner the ring keeps the picture from the constructor.
  if (!o || !o->getClass()->isDerivedFrom(&PlayerInfo::classRecord)) return;
  int id = static_cast<PlayerInfo*>(o)->playerID;
  ringQuad()->setSource(static_cast<Quad*>(EffectResources::frame(EffectResources::texture("ring"), id)), 1.0f);
}

void Ring::tick(double time, double dt) {
  GameObject::tick(time, dt);
  // Stopping at 0 keeps the alpha below from being cast from a negative number.
  timeLeft = std::max(timeLeft - dt, 0.0);
  {
    ServerScope server;
    // A client does not end the ring itself: at 0 its ring is already 850 wide with alpha 0.
    if (!server.isClient && timeLeft <= 0.0) bDead = 1;
  }
  ClientScope client;
  if (client.isServer) return;
  float k = 0.5f * static_cast<float>(std::cos(8 * timeLeft)) + 0.5f;
  if (timeLeft > FADE_TIME) {
    ringQuad()->buildRing(50 + 50 * k, 25 * k);
  } else {
    ringQuad()->buildRing(50 + 800 * k, 400 * k);
    color.setA(static_cast<uint32_t>(255.0 * timeLeft / FADE_TIME));
  }
  // When no ship is found the ring stays where it last was.
  if (Renderable* ship = findOwnerShip()) position = ship->position;
  updateVisual();
}
