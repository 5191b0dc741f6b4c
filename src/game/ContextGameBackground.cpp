/*
 * Scrolls a starfield by moving the camera over it and fades a second, hyperspace starfield in and
 * out. setScroll sends an RPC that sets new targets on the clients, and tickContents then eases
 * velocity and fade towards them and applies the results. On the server role the constructor makes
 * no hyperspace layer and the tick stops before any motion.
 */
#include "game/ContextGameBackground.h"

#include "engine/PropertyBool.h"
#include "engine/PropertyContainer.h"
#include "engine/PropertyFloat.h"
#include "engine/Qov.h"
#include "engine/Rect.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/Starfield.h"
#include "graphics/CameraMover.h"
#include "input/QovInput.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/RPC.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextGameBackground, ContextBlender);

namespace {

constexpr int KEY_F3 = 61;
constexpr uint32_t CLIENT_VIEW_COLOR = 0x800000FF;

// Carries setScroll to the clients, where execute() hands the values to local_setScroll.
class BackgroundSetScroll : public RPC {
  QOV_DECLARE_CLASS(BackgroundSetScroll)
public:
  explicit BackgroundSetScroll(ContextGameBackground* bg = nullptr, const Vec3& v = Vec3(), bool h = false)
      : RPC(EXECUTE_ON_CLIENT), velocity(v), bHyperspace(h) {
    target = bg;
  }
  void serializeArgs(Packet& p) override {
    RPC::serializeArgs(p);
    p.doFloat(velocity.x);
    p.doFloat(velocity.y);
    p.doFloat(velocity.z);
    p.doBool(bHyperspace);
    // execute() casts the target unchecked, so an object of another class must fail the packet
    // here.
    if (!p.bWriting && !p.hasError() && !target->getClass()->isDerivedFrom(&ContextGameBackground::classRecord))
      p.fail("scroll of an object that is no game background");
  }
  void addPropertiesTo(PropertyContainer* c) override {
    c->add(new PropertyFloat("", 0, &velocity.x));
    c->add(new PropertyFloat("", 0, &velocity.y));
    c->add(new PropertyFloat("", 0, &velocity.z));
    c->add(new PropertyBool("", 0, &bHyperspace));
  }
  void execute() override {
    static_cast<ContextGameBackground*>(target)->local_setScroll(velocity.x, velocity.y, velocity.z, bHyperspace);
  }

  Vec3 velocity;
  bool bHyperspace;
};

}  // namespace

QOV_IMPLEMENT_HASHED_CLASS(BackgroundSetScroll, RPC);

ContextGameBackground::ContextGameBackground() {
  appendChild(new Starfield(false));
  ClientScope scope;
  if (scope.isServer) return;
  const HstRecord* hst = application ? application->hstRecord.get() : nullptr;
  // The layer is left out only when a settings record exists and its detail is below 1; without a
  // record it is made.
  if (hst && hst->detail < 1) return;
  Starfield* layer = new Starfield(true);
  appendChild(layer);
  // Starts fully transparent; the tick raises the alpha as hyperspaceFade grows.
  layer->color.setA(0);
  hyperspaceLayer = layer;
}

ContextGameBackground::~ContextGameBackground() = default;

void ContextGameBackground::tickContents(double time, double dt) {
  Context::tickContents(time, dt);
  ClientScope scope;
  if (scope.isServer) return;
  scrollVelocity.tick(time, dt);
  if (hyperspaceLayer) {
    hyperspaceFade.tick(time, dt);
    // Maps the fade from 0..1 to an alpha of 0..255, cut to a whole number: 0.5 gives 127.
    hyperspaceLayer->color.setA(static_cast<uint32_t>(hyperspaceFade.value * 255.0f));
  }
  // The cast is unchecked, so this context's camera must be a CameraMover.
  CameraMover* mover = static_cast<CameraMover*>(camera);
  const float step = static_cast<float>(dt);
  mover->moveStart.x += scrollVelocity.value.x * step;
  mover->moveStart.y += scrollVelocity.value.y * step;
  mover->moveStart.z += scrollVelocity.value.z * step;
  // Subtracting keeps the overshoot, so the motion stays even: 765 becomes 3. Only upward
  // scrolling wraps, and by one step per tick.
  if (mover->moveStart.y > WRAP_Y) mover->moveStart.y -= WRAP_Y;
}

void ContextGameBackground::renderContents() {
  NetRole* role = QovNetwork::getActiveRole();
  const bool bF3 = qov->input && qov->input->isKeyDown(KEY_F3);
  // The starfields are drawn on the server role, under the debug lock or while F3 is held;
  // otherwise the view gets one flat fill.
  if ((role && role->isServer) || qov->bDebugLocked || bF3) return Context::renderContents();
  Rect view;
  camera->getViewRect(view, 0.0f).drawFilled(CLIENT_VIEW_COLOR);
}

void ContextGameBackground::setScroll(float x, float y, float z, bool bHyperspace) {
  BackgroundSetScroll(this, Vec3(x, y, z), bHyperspace).call();
}

void ContextGameBackground::local_setScroll(float x, float y, float z, bool bHyperspace) {
  scrollVelocity.moveTo(Vec3(x, y, z));
  // Runs even where no hyperspace layer exists; the tick then leaves the fade alone.
  hyperspaceFade.moveTo(bHyperspace ? 1.0f : 0.0f, 0.0f);
}
