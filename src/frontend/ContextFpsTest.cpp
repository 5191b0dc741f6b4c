/*
 * Averages the engine's frame rate under a particle load and decides whether the wizard may go on.
 * The constructor builds the page and enters the measuring state; each tick in that state adds one
 * sample, until finish() posts the verdict and changes the state so that sampling stops. The next
 * button starts disabled, and only a passing result enables it.
 */
#include "frontend/ContextFpsTest.h"

#include "effects/Explosion.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/ContextNetConfig.h"
#include "frontend/Global.h"
#include "frontend/GuiHelpers.h"
#include "frontend/MenuItemBack.h"
#include "frontend/MessageViewer.h"
#include "frontend/OptionPageHelpers.h"
#include "frontend/ProgressBar.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextFpsTest, ContextMenuScreen);

using namespace optionPages;

ContextFpsTest::ContextFpsTest() {
  initPage(this);
  const int halfW = gui::screenWidth() / 2, halfH = gui::screenHeight() / 2;
  screens::addTitle(this, TextId::FPSTESTTITLE);
  messageViewer = new MessageViewer;
  // Shifts the viewer down by half the height of its full set of lines: 10 lines of 20 units would
  // give y = -100.
  messageViewer->position = Vec3(0.0f, -0.5f * float(messageViewer->maxLines) * messageViewer->lineStep, 0.0f);
  appendChild(messageViewer);
  screens::addButton<MenuItemBack>(this, float(100 - halfW), float(50 - halfH), TextId::CANCEL, CORNER_BUTTON_WIDTH);
  nextButton = addNextButton(this);
  nextButton->bDisabled = 1;
  progressBar = new ProgressBar(static_cast<Texture*>(qov->resourceManager->find("percentageBar", true)), 0, 1);
  progressBar->setPosition(0.0f, float(-(2 * halfH) / 4), 0.0f);
  appendChild(progressBar);
  messageViewer->addMessage(screens::text(TextId::FPSTESTINTRO1));
  messageViewer->addMessage(screens::text(TextId::FPSTESTINTRO2));
  // First child: drawn behind everything else.
  prependChild(new Explosion(50, 0.0f, 0.0f, 0.0f, 50.0f, 500.0f, 0.0f, 6.2831855f, 0.333, 0.5, 4.0f, 10.0f,
                             0xFFFFFFFF));
  setState(STATE_MEASURING);
  timeInState = 0.0;
}

ContextFpsTest::~ContextFpsTest() = default;

void ContextFpsTest::measure() {
  // Every tick weighs the same, so the result is the mean of the sampled rates and not frames
  // divided by elapsed time: samples of 10 and 30 give 20, which just passes.
  frameRateSum += float(qov->forcedFps);
  frameCount += 1;
  const double t = timeInState;
  // The bar runs from full to empty, showing 0.75 after 0.75 seconds. The last sample comes after
  // the limit and gives a value slightly below 0, but finish() hides the bar in the same tick.
  progressBar->setValue(float(1.0 - t / TEST_DURATION));
  if (t > TEST_DURATION) finish();
}

void ContextFpsTest::finish() {
  const double average = frameCount > 0 ? double(frameRateSum / float(frameCount)) : 0.0;
  messageViewer->addMessage(screens::textWith(TextId::FPSTESTRESULT, formatDecimal(average, 1)));
  if (average >= REQUIRED_FPS) {
    messageViewer->addMessage(screens::text(TextId::SUCCESS));
    nextButton->bDisabled = 0;
  } else {
    messageViewer->addMessage(screens::text(TextId::FPSTESTFAIL1));
    // The limit is passed as a double, so the text in each language needs a floating-point
    // placeholder.
    messageViewer->addMessage(stringFormat(screens::text(TextId::FPSTESTFAIL2).c_str(), REQUIRED_FPS));
    messageViewer->addMessage(screens::text(TEXT_FAILED));
  }
  setState(STATE_FINISHED);
  progressBar->bHidden = 1;
}

void ContextFpsTest::tickContents(double time, double dt) {
  ContextMenuScreen::tickContents(time, dt);
  if (state == STATE_MEASURING) measure();
  if (nextButton->wasClicked()) {
    bDone = 1;
    screens::open(this, new ContextNetConfig);
  }
}
