/*
 * Runs a serving role and a client role side by side in one process and carries commands between
 * them by hand, so a test decides when the client learns of a change. Work for a peer runs inside
 * as(), which makes its role the active one; what the server queues meanwhile reaches the client
 * through deliver(). The helpers for hits and shots do both, so their effects are on both peers
 * when they return.
 */
#include "enemies/EnemyPeers.h"

#include <algorithm>

#include "net/Packet.h"

QOV_IMPLEMENT_HASHED_CLASS(TestHitCall, RPC);
QOV_IMPLEMENT_HASHED_CLASS(TestShot, GameObject);

int32_t TestHitCall::lastDealt = 0;

TestHitCall::TestHitCall(QovBase* object, QovBase* s, int32_t a, uint32_t k, Vec3 p)
    : RPC(EXECUTE_ON_SERVER | EXECUTE_ON_CLIENT), source(s), amount(a), kind(k), at(p) {
  target = object;
}

void TestHitCall::serializeArgs(Packet& p) {
  RPC::serializeArgs(p);
  p.doPointer2(source);
  p.doInt(amount);
  p.doUInt(kind);
  p.doVector2(at);
}

void TestHitCall::execute() {
  auto* enemy = static_cast<Enemy*>(target);
  // Runs once on each peer, so lastDealt holds the result of whichever peer ran last.
  lastDealt = enemy->takeDamage(source, amount, kind, at.x, at.y, at.z, enemy->firstCircle());
}

EnemyPeers::EnemyPeers(int players, bool sprites) {
  if (sprites)
    graphics = std::make_unique<GraphicsTestEngine>();
  else
    bare = std::make_unique<TestEngine>();
  startNetServices();
  language = std::make_unique<Language>();
  language->currentLanguage = 0;
  qov->language = language.get();
  if (sprites) addSprites();
  client.role = new NetRole(0, "QZ5", 3.72, "c", 0.05, false);
  server.role = new NetRole(0, "QZ5", 3.72, "s", 0.05, true);
  server.build(players);
  client.build(players);
  // The server stays active, so test code outside as() acts as the serving side.
  THEROLE = server.role;
}

EnemyPeers::~EnemyPeers() {
  // Each role deletes its tree (the root is its child).
  THEROLE = client.role;
  delete client.role;
  THEROLE = server.role;
  delete server.role;
  resources.clear();
  // The Language is freed with the members, before the engine declared ahead of it, so the engine
  // must not keep the pointer.
  qov->language = nullptr;
  stopNetServices();
}

void EnemyPeers::addTexture(const std::string& name, int frames) {
  auto* texture = new Texture(16, 16);
  while (static_cast<int>(texture->frames.size()) < frames) texture->frames.push_back(new Skin());
  qov->resourceManager->addResource(name, texture);
  resources.emplace_back(texture);
  // Each frame also gets its own name: "egg" with 4 frames adds "egg:0" to "egg:3".
  for (int i = 0; i < frames; i++) qov->resourceManager->addResource(stringFormat("%s:%d", name.c_str(), i), texture->frames[i]);
}

void EnemyPeers::addSprites() {
  addTexture("didozidBody", 25);
  addTexture("didozidWings", 5);
  addTexture("didozidBlink", 1);
  addTexture("egg", 4);
  addTexture("eggBreak", 4);
  addTexture("smoke", 1);
  addTexture("feather", 8);
}

void EnemyPeers::as(NetRole* role, const std::function<void()>& fn) {
  NetRole* previous = THEROLE;
  THEROLE = role;
  fn();
  THEROLE = previous;
}

void EnemyPeers::deliver() {
  std::unique_ptr<Packet> p(readerOf(contentOf(server.role->outgoingPacket)));
  // Emptied before the client runs, or the next delivery would replay the same commands.
  server.role->outgoingPacket.clear();
  as(client.role, [&] { client.role->processPacket(p.get()); });
  EXPECT_FALSE(p->hasError()) << "the client refused the server's commands";
}

void EnemyPeers::step(double dt) {
  time += dt;
  // Player shots and effects are not ticked, so they stay where a test put them.
  as(server.role, [&] { server.gc->layerEnemies->tick(time, dt); server.gc->layerEnemyShots->tick(time, dt); });
  deliver();
  as(client.role, [&] { client.gc->layerEnemies->tick(time, dt); client.gc->layerEnemyShots->tick(time, dt); });
}

void EnemyPeers::run(double seconds, double dt) {
  // The small margin keeps rounding in t from adding a frame: 0.1 s at 1/60 is six steps, not
  // seven.
  for (double t = 0.0; t < seconds - 1e-9; t += dt) step(dt);
}

std::vector<std::string> EnemyPeers::describe(NetRole* role) {
  std::vector<int32_t> uids;
  for (auto& entry : role->objectMap) uids.push_back(entry.first);
  // Sorted so that the lists of two roles can be compared whatever order their maps use.
  std::sort(uids.begin(), uids.end());
  std::vector<std::string> out;
  for (int32_t uid : uids) {
    QovBase* o = role->objectMap[uid];
    QovBase* parent = QovBase::fromLink(o->parent);
    out.push_back(std::to_string(uid) + ":" + o->getClass()->name + ":" +
                  std::to_string(parent ? parent->objectUID : 0));
  }
  return out;
}

int32_t EnemyPeers::hit(Enemy* enemy, QovBase* source, int32_t amount, uint32_t kind) {
  int32_t dealt = 0;
  onServer([&] {
    TestHitCall(enemy, source, amount, kind, enemy->position).call();
    // Read before deliver(), because the client's run of the same hit overwrites it.
    dealt = TestHitCall::lastDealt;
  });
  deliver();
  return dealt;
}

TestShot* EnemyPeers::shotOwnedBy(PlayerInfo* owner) {
  TestShot* shot = nullptr;
  onServer([&] {
    shot = new TestShot();
    server.role->registerObject(shot, 0);
    if (owner) shot->setOwner(owner);
    server.gc->layerPlayerShots->rpc_addChild(shot);
  });
  deliver();
  return shot;
}

void EnemyPeers::setGame(int planet, int difficulty, int totalWave) {
  for (EnemyPeer* peer : {&server, &client}) {
    // Written straight into both controllers with no command, so it holds at once. Call it before
    // spawning an enemy whose construct reads the planet.
    peer->gc->planet = planet;
    peer->gc->difficulty = difficulty;
    peer->gc->totalWave = totalWave;
  }
}
