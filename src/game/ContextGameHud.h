#pragma once
// The heads-up display of a running game, drawn over the scene on client roles: the local
// player's score panel (the score rolls up), heat gauge, lives, missiles, firepower and food,
// the stack of bonus notices, the wave progress bar, the network scoreboard, five message lines
// and, with debug level bit 0x100, the wave and planet counters. On the second local client of
// a two-player game on one machine the panels stand mirrored at the right edge. On a server
// role it neither ticks nor draws.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Context.h"
#include "engine/InterpolatedValue.h"
#include "engine/Vec3.h"
#include "frontend/ProgressBar.h"
#include "game/TextLayer.h"

class FontQuad;
class GameController;
class PlayerInfo;
class Renderable;

class ContextGameHud : public Context {
  QOV_DECLARE_CLASS(ContextGameHud)
public:
  enum Font { FONT_TINY, FONT_SMALL, FONT_MEDIUM, FONT_LARGE };
  static constexpr int MAX_SHOWN_NOTICES = 5;
  static constexpr float NOTICE_SPACING = 30.0f;

  // A panel or text of the last frame drawn, in drawing order.
  struct Panel {
    std::string skin;
    Vec3 position;
    float scaleX;
  };
  struct Text {
    int font;
    std::string text;
    float x, y;
    uint32_t color;
    int32_t alignment;
  };

  ContextGameHud();
  ~ContextGameHud() override;

  void tickContents(double time, double dt) override;
  void renderContents() override;
  // Starts a move of the rolling score to target (at its speed) unless it already heads there.
  void setScoreTarget(float target);
  // Message line 1, 2, 3, 8 or 9; null for other numbers.
  TextLayer* messageLine(int messenger);

  // The application's font, or the resource of that name while there is no application.
  static FontQuad* findFont(int which);
  // A bonus notice for the HUD of the active role's game.
  static void showNotice(const std::string& title, const std::string& detail, uint32_t color);
  // Sets the game controller's HUD hooks and the player record's notice hook.
  static void installHooks();

  TextLayer line1;
  TextLayer line2;
  TextLayer line3;
  TextLayer line8;
  TextLayer line9;
  QovBase noticeList;
  int32_t scoreboardPage = 0;
  InterpolatedValue rollingScore{0, 1.25f, true, false};
  float noticeScroll = 0.0f;
  ProgressBar heatGauge;
  ProgressBar waveProgressBar;
  bool bOverheatBeepArmed = true;

  // What the last renderContents drew.
  std::vector<Panel> drawnPanels;
  std::vector<Text> drawnTexts;
  bool bWaveProgressDrawn = false;

private:
  // -1 on an ordinary client, +1 on the second local client.
  static float side();
  static int halfWidth();
  static int halfHeight();
  void placeNotices();
  void scrollNotices(double dt);
  void tickShipReadouts(PlayerInfo* pi, GameController* gc);
  void renderScorePanel(PlayerInfo* pi);
  void renderWaveProgress(GameController* gc);
  void renderBottomPanel(PlayerInfo* pi);
  void renderScoreboard();
  void renderDebugReadout(GameController* gc);
  void drawPanel(const char* skin, float x, float y, float scaleX);
  // Prints at (x, y), or through `anchor` (its transform and colour) when given.
  void drawText(int font, float x, float y, uint32_t color, int32_t alignment, const std::string& text,
                Renderable* anchor = nullptr);
  TextLayer* lines[5];
};
