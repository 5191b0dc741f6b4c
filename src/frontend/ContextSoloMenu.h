#pragma once
// The solo menu between the game-type menu and a solo game: continue the saved mission or start
// a new one at one of three difficulties (the third only while its unlockable switch is on),
// the career screens in the "MYCAREER" panel, and "NEXT", which hands a solo game to the game
// set-up screen.
#include <cstdint>

#include "frontend/ContextMenuScreen.h"

class MenuItemButton;
class MenuItemSetValue;
class MenuItemWebLink;

class ContextSoloMenu : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextSoloMenu)
public:
  enum SoloMode { MODE_CONTINUE = 0, MODE_NEW = 1 };
  enum CareerPage { PAGE_MEDALS = 0, PAGE_STATISTICS = 1, PAGE_UNLOCKABLES = 2 };
  enum { DIFFICULTY_COUNT = 3, HERO_SWITCH = 0 };

  // Built from the current profile.
  ContextSoloMenu();
  ~ContextSoloMenu() override;

  void tickContents(double time, double dt) override;

  MenuItemButton* pNextButton = nullptr;
  MenuItemSetValue* pContinueItem = nullptr;
  MenuItemSetValue* pDifficultyItems[DIFFICULTY_COUNT] = {};
  MenuItemButton* pMedalsButton = nullptr;
  MenuItemButton* pStatisticsButton = nullptr;
  MenuItemButton* pUnlockablesButton = nullptr;
  MenuItemButton* pUploadCareerButton = nullptr;
  int32_t soloMode = MODE_CONTINUE;

private:
  void buildMissionColumn(float x0);
  void buildCareerPanel(float x);
  void updateChoices();
  void openCareerScreens();
  void startGame();
};
