/*
 * Puts the whole page together in the constructor and hands each item to the screen as a child;
 * the class adds no click handling of its own.
 */
#include "online/ContextOnlineHelp.h"

#include "engine/Qov.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/MenuItemBack.h"
#include "frontend/MenuItemWebLink.h"
#include "frontend/ScreenHelpers.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "online/WebServer.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextOnlineHelp, ContextMenuScreen);

ContextOnlineHelp::ContextOnlineHelp() {
  // ContextNetTest opens this page with new and keeps no pointer to it, so the page has to go away
  // by itself once done.
  bDeleteWhenDone = 1;
  if (application) background = application->backdrop;
  const int h = gui::screenHeight();
  const Language& texts = *qov->language;
  screens::addTitle(this, TextId::HELPTITLE);
  documentationLink = new MenuItemWebLink(0.0f, 50.0f, 0.0f, texts.get(TextId::DOCUMENTATION),
                                          texts.get(TextId::DOCUMENTATIONHINT));
  documentationLink->url = "readme.htm";
  appendChild(documentationLink);
  onlineHelpLink = new MenuItemWebLink(0.0f, 0.0f, 0.0f, texts.get(TextId::ONLINEHELP), texts.get(TextId::ONLINEHELPHINT));
  onlineHelpLink->url = getWebServerUrl("/qz5/onlinehelp.php");
  appendChild(onlineHelpLink);
  // Positions count from the middle of the screen: a height of 600 gives y = 50 - 300 = -250.
  MenuItemBack* back = new MenuItemBack(0.0f, float(50 - h / 2), 0.0f, texts.get(TextId::BACK), "");
  back->setWidth(160);
  appendChild(back);
}

ContextOnlineHelp::~ContextOnlineHelp() = default;
