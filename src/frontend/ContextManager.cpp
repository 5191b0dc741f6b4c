/*
 * Runs the stack of screens. Each tick retires finished screens from the top, enters the new top
 * screen if it changed, ticks it with the pointer and overlay layers, and then handles Escape, the
 * skip keys and the confirm dialog's answer. These handlers only set bDone or add a screen, so the
 * stack shrinks at one place, the start of the next tick. Rendering draws the top screen first and
 * the layers and counters over it.
 */
#include "frontend/ContextManager.h"

#include <string>

#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/GameApplication.h"
#include "frontend/Global.h"
#include "frontend/HstRecord.h"
#include "frontend/MousePointer.h"
#include "frontend/ScreenWipe.h"
#include "game/ContextNetManager.h"
#include "graphics/FontQuad.h"
#include "graphics/QovGraphics.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "graphics/VertexBuffer.h"
#include "input/PointerDispatcher.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_CLASS(ContextManager, Context, "ContextManager");

namespace {
enum { TEXT_NO = 442 };
constexpr double kFrameRateRefresh = 0.125;

bool isHit(int key) { return QovInput::isKeyHit(key, qov->input); }

HstRecord* contextManagerSettings() { return application ? application->hstRecord.get() : nullptr; }
}  // namespace

ContextManager::ContextManager() {
  // The two layers are not appended as children, because the last child is taken to be the top
  // screen. They are therefore ticked, drawn and deleted explicitly.
  pointerLayer = new Context;
  // Start-up registers the pointer texture before it makes the root context; a bare root (tests
  // of single screens) runs without a pointer.
  if (qov->resourceManager && qov->resourceManager->find("mousePointer", false)) {
    mousePointer = new MousePointer;
    pointerLayer->appendChild(mousePointer);
  }
  overlayLayer = new Context;
  screenWipe = new ScreenWipe;
  overlayLayer->appendChild(screenWipe);
}

ContextManager::~ContextManager() {
  delete pointerLayer;
  delete overlayLayer;
  while (firstChild) removeChild(firstChild);
}

void ContextManager::addContext(Context* context) {
  context->bDone = 0;
  appendChild(context);
}

Context* ContextManager::getTopContext() {
  QovBase* last = lastChild ? QovBase::fromLink(lastChild) : nullptr;
  return static_cast<Context*>(last);
}

// Only the top screen is searched, so the items of a covered screen cannot be found under the
// pointer.
QovBase* ContextManager::findUnderPointer(int& n) {
  Context* top = getTopContext();
  return top ? top->findUnderPointer(n) : nullptr;
}

void ContextManager::retireDoneContexts() {
  // Several screens can go in one pass: after a confirmed Escape both the dialog and the screen
  // beneath it are done. A done screen under one that is not done waits until it is uncovered.
  for (Context* top = getTopContext(); top && top->bDone; top = getTopContext()) {
    removeChild(top);
    top->onExit(true);
    // The hovered item may belong to the screen about to be deleted, so the hover is dropped
    // first.
    if (qov->pointerDispatcher) qov->pointerDispatcher->setHover(nullptr);
    // With no entered context, enterTopContext calls onEnter on the uncovered screen, and no
    // onExit(false) goes to the one that just left.
    enteredContext.set(nullptr);
    if (top->bDeleteWhenDone) delete top;
  }
}

void ContextManager::enterTopContext() {
  if (topContext == enteredContext.get()) return;
  // The link is null when the earlier screen has died, so onExit is not called on a deleted
  // object.
  if (Context* covered = enteredContext.getAs<Context>()) covered->onExit(false);
  if (qov->pointerDispatcher) qov->pointerDispatcher->setHover(nullptr);
  topContext->onEnter(topContext->bFirstEnter != 0);
  topContext->bFirstEnter = 0;
  // This comes after onEnter, so a screen that covers itself there is opened again, and a wipe
  // closed by the previous screen opens too.
  screenWipe->target = 0.0f;
  enteredContext.set(topContext);
}

void ContextManager::tickContents(double time, double dt) {
  frameGraph[frameGraphHead] = float(qov->forcedFps);
  frameGraphHead = (frameGraphHead + 1) % FRAME_GRAPH_SIZE;
  retireDoneContexts();
  // Stays fixed for the whole tick: a screen added below becomes the top one only on the next
  // tick, and the handlers keep working on the screen that was ticked.
  topContext = getTopContext();
  if (!topContext) {
    quitRequested = 1;
    return;
  }
  enterTopContext();
  // Screens with a pointer let the mouse leave a window at its edge (the pause overlay asks
  // for the same while it ticks); screens of play keep it.
  if (qov->input) qov->input->bReleaseMouseAtEdge = topContext->bPointerVisible != 0;
  if (topContext->managerObject) topContext->managerObject->tick(time, dt);
  pointerLayer->frameTick(time, dt);
  overlayLayer->frameTick(time, dt);
  topContext->frameTick(time, dt);
  // The handlers need topContext after its own tick, since a click in the confirm dialog sets
  // confirmAnswer during that tick.
  handleEscape();
  handleSkip();
  handleConfirmAnswer();
}

void ContextManager::openConfirmDialog() {
  auto* box = new ContextMessageBox;
  box->text = qov->language->get(TextId::CONFIRM);
  box->firstButtonText = qov->language->get(TextId::YES);
  box->secondButtonText = qov->language->get(TEXT_NO);
  // The box writes through this pointer while it is open, so the target is a member of the manager
  // and not a local. build resets it to -1, which clears the answer of an earlier dialog.
  box->pResult = &confirmAnswer;
  box->build();
  addContext(box);
}

void ContextManager::handleEscape() {
  if (!topContext->bEscapeEnds || !isHit(KEY_ESCAPE)) return;
  if (topContext->bConfirmEscape)
    openConfirmDialog();
  else
    topContext->bDone = 1;
}

void ContextManager::handleSkip() {
  if (!topContext->bSkipKeysEnd) return;
  const HstRecord* record = contextManagerSettings();
  bool bFire = record && (isHit(record->keyBindings[HstRecord::KEY_FIRE]) ||
                          isHit(record->keyBindings[HstRecord::KEY_FIRE + 1]));
  if (bFire || (qov->input && qov->input->isMouseButtonHit())) topContext->bDone = 1;
}

// When yes arrives, topContext is still the dialog, so its predecessor is the screen the question
// was about. No needs no action: the box closes itself and the next build resets the value.
void ContextManager::handleConfirmAnswer() {
  if (confirmAnswer != CONFIRM_YES) return;
  if (BasicLink* below = topContext->prev) static_cast<Context*>(QovBase::fromLink(below))->bDone = 1;
  confirmAnswer = CONFIRM_NONE;
}

void ContextManager::renderContents() {
  // Asks for the top again instead of using topContext, which may no longer be the last child
  // after the tick.
  Context* top = getTopContext();
  if (!top) return;
  top->frameRender();
  if (top->bPointerVisible && QovInput::isPointerHeld(qov->input)) {
    // A top screen with a managerObject has that drawn in place of the pointer layer.
    if (top->managerObject)
      top->managerObject->render();
    else
      pointerLayer->frameRender();
  }
  overlayLayer->frameRender();
  const HstRecord* record = contextManagerSettings();
  if (!top->bNoIdleTimeout && record && record->bShowFps) renderFrameRate();
  if (qov->debugLevel & 4) renderFrameGraph();
}

void ContextManager::renderFrameRate() {
  // application is not checked: the caller gets here only with a settings record, which comes from
  // application.
  if (!application->fontSmall || !qov->pQovGraphics) return;
  double now = qov->timeKeeper ? qov->timeKeeper->getPhysicalTime() : 0.0;
  // The text is held for an eighth of a second to stay readable; the empty text forces the first
  // refresh.
  if (now > nextFrameRateRefresh || frameRateText.empty()) {
    nextFrameRateRefresh = now + kFrameRateRefresh;
    displayedFrameRate = float(qov->fps);
    frameRateText = formatDecimal(double(displayedFrameRate), 1);
  }
  int halfW = qov->pQovGraphics->viewWidth / 2, halfH = qov->pQovGraphics->viewHeight / 2;
  application->fontSmall->print(float(halfW - 2), float(halfH - 2 - frameRateDrop()), 0.0f, 0xFFFFFFFF, 0x88,
                                frameRateText);
}

// In a game of two players on one machine the top-right corner holds the second player's score
// panel: the counter stands just below it.
int ContextManager::frameRateDrop() const {
  const ContextNetManager* game = application->activeNetManager;
  // The drop applies only while that game is itself the top screen. With a panel 64 high the
  // counter moves down by 66.
  if (!game || game != topContext || game->gameType != ContextNetManager::GAME_DOUBLE) return 0;
  const auto* panel = static_cast<Skin*>(qov->resourceManager->find("hud:0", false));
  return panel ? int(panel->height) + 2 : 0;
}

void ContextManager::renderFrameGraph() {
  if (!qov->pQovGraphics) return;
  int halfW = qov->pQovGraphics->viewWidth / 2, halfH = qov->pQovGraphics->viewHeight / 2;
  if (!frameGraphLine) {
    frameGraphLine = std::make_unique<VertexBuffer>(FRAME_GRAPH_SIZE);
    frameTargetLine = std::make_unique<VertexBuffer>(2);
  }
  VertexBuffer& graph = *frameGraphLine;
  for (int i = 0; i < FRAME_GRAPH_SIZE; ++i) {
    // Walks from the newest sample at i = 0 back to the oldest. The added 1024 keeps the index
    // from going negative: head 0 and i 511 give 512, which wraps to slot 0.
    int value = int(frameGraph[(frameGraphHead - 1 - i + 2 * FRAME_GRAPH_SIZE) % FRAME_GRAPH_SIZE]);
    // Rates up to 30 and up to 60 have their own colours; the sum gives 0xFFC0C000. Slots not yet
    // written hold 0 and fall in the lowest band.
    uint32_t color = value <= 30 ? 0xFF800000 : value <= 60 ? 0xFF008000 + 0x00C04000 : 0xFF008000;
    // Four frames per second make one unit of height, so 60 is drawn 15 above the bottom edge.
    graph.pVertexArray[i] = {float(halfW - i), float(value / 4 - halfH), 0.0f, color, 0.0f, 0.0f};
  }
  graph.update();
  graph.draw(nullptr, VertexBuffer::LINESTRIP, 0, -1);
  const HstRecord* record = contextManagerSettings();
  // Uses the same scale as the graph, so the samples can be compared with the line.
  float targetY = float((record ? record->maxFps : 0) / 4 - halfH);
  VertexBuffer& line = *frameTargetLine;
  line.pVertexArray[0] = {float(halfW - FRAME_GRAPH_SIZE), targetY, 0.0f, 0xFFFF0000, 0.0f, 0.0f};
  line.pVertexArray[1] = {float(halfW), targetY, 0.0f, 0xFFFF0000, 0.0f, 0.0f};
  line.update();
  line.draw(nullptr, VertexBuffer::LINESTRIP, 0, -1);
}
