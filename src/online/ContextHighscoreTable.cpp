/*
 * Builds the options page in the constructor and handles its two action buttons in tickContents.
 * The base class ticks first, and the clicks are read after it. Reset acts on the application's
 * records directly, while upload opens another screen, chosen by whether the network wizard has
 * been completed.
 */
#include "online/ContextHighscoreTable.h"

#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemBack.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MenuItemWebLink.h"
#include "frontend/ProfileManager.h"
#include "frontend/ScreenHelpers.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "online/ContextHighscoreUpload.h"
#include "online/ContextNetTest.h"
#include "online/WebServer.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextHighscoreTable, ContextMenuScreen);

ContextHighscoreTable::ContextHighscoreTable() {
  bDeleteWhenDone = 1;
  // The page can be built without an application, but tickContents asserts that there is one.
  if (application) background = application->backdrop;
  const int h = gui::screenHeight();
  const Language& texts = *qov->language;
  screens::addTitle(this, TextId::HIGHSCOREOPTIONS);
  // The vertical position depends on the screen height: a height of 600 gives 50 - 300 = -250.
  MenuItemBack* ok = new MenuItemBack(0.0f, float(50 - h / 2), 0.0f, texts.get(TextId::OK), "");
  ok->setWidth(160);
  appendChild(ok);
  MenuItemWebLink* worldWide = new MenuItemWebLink(0.0f, 100.0f, 0.0f, texts.get(TextId::WORLDWIDESCORES),
                                                   texts.get(TextId::WORLDWIDESCORESHINT));
  worldWide->url = getWebServerUrl("/qz5/highscoretable.php");
  appendChild(worldWide);
  uploadButton = new MenuItemButton(0.0f, 50.0f, 0.0f, texts.get(TextId::UPLOADSCORES), texts.get(TextId::UPLOADSCORESHINT));
  appendChild(uploadButton);
  resetButton = new MenuItemButton(0.0f, -50.0f, 0.0f, texts.get(TextId::RESETSCORES), texts.get(TextId::RESETSCORESHINT));
  resetButton->confirmQuestion = texts.get(TextId::CONFIRM);
  appendChild(resetButton);
}

ContextHighscoreTable::~ContextHighscoreTable() = default;

void ContextHighscoreTable::tickContents(double time, double dt) {
  ContextMenuScreen::tickContents(time, dt);
  QOV_ASSERT(application);
  if (resetButton->wasClicked()) {
    gui::playSound("messageBeep");
    application->hstRecord->resetHighScores();
    // The index refers to the table that was just reset, so it is reset along with it.
    application->profileManager->newestHighScoreRow = -1;
  }
  if (uploadButton->wasClicked()) {
    // The flag is read at each click, so once the wizard has set it, the next click opens the
    // upload screen.
    if (application->hstRecord->bNetWizardDone)
      screens::open(this, new ContextHighscoreUpload);
    else
      screens::open(this, new ContextNetTest);
  }
}
