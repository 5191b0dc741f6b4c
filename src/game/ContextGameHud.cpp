/*
 * Shows the local player's readouts: score, heat, wave progress, ship counts, sliding notices,
 * message lines and the scoreboard. The tick copies values from PlayerInfo, its ship and the game
 * controller into the gauges and the rolling score, and renderContents draws them through
 * drawPanel and drawText, which also record what they were asked to draw. Both passes stop early
 * on the server role or without a local player. side() mirrors the layout between the ordinary
 * client on the left and the extra local client on the right. Other classes reach the HUD through
 * the callbacks set in installHooks.
 */
#include "game/ContextGameHud.h"

#include <algorithm>
#include <cmath>

#include "audio/Sound.h"
#include "engine/BasicLinkIterator.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/GameApplication.h"
#include "frontend/Global.h"
#include "game/BonusNotice.h"
#include "game/GameController.h"
#include "game/GameObject.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "graphics/FontQuad.h"
#include "graphics/QovGraphics.h"
#include "graphics/Renderable.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "graphics/Texture.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "weapons/Weapon.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextGameHud, Context);

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t OVERHEATED = 0xFF808080;
constexpr uint32_t BOTTOM_TEXT = 0xC0FFFFFF;
constexpr uint32_t SCOREBOARD_TEXT = 0x7F80C0FF;
constexpr double SCOREBOARD_PAGE_TIME = 3.0;
constexpr double NOTICE_HOLD = 1.0;
constexpr float NOTICE_SCROLL_SPEED = 30.0f;
constexpr float NOTICE_TOP_GAP = 50.0f;
constexpr float BEEP_ARM_HEAT = 0.3f;
constexpr float BEEP_HEAT = 0.15f;
constexpr int SCORE_LEAD = 3;
constexpr int32_t NAME_WIDTH_LIMIT = 128;
constexpr int GAME_DOUBLE = 1;
// Player 2's bottom panel carries its badge, icons and numbers 14 units nearer its outer end
// than player 1's does: it stands that much further in, so both keep the same margin from
// their screen edge and nothing of player 2's touches the right edge.
constexpr float SECOND_PANEL_INSET = 14.0f;

bool isServerRole() {
  NetRole* role = QovNetwork::getActiveRole();
  return role && role->isServer;
}

Texture* textureNamed(const char* name) { return static_cast<Texture*>(qov->resourceManager->find(name, true)); }

PlayerInfo* localPlayer() {
  MyRootObject* root = MyRootObject::get();
  return root ? root->findLocalPlayerInfo() : nullptr;
}

// A name cut to its first half, at a symbol boundary, with "..." after it.
std::string shortenedName(const std::string& name) {
  const size_t half = name.size() / 2;
  size_t cut = 0;
  for (size_t i = 0; i < half;) {
    size_t next = i;
    // Stops at an unreadable symbol or at one that would cross the half, so a symbol of several
    // bytes is never split. "Alexander" has 9 bytes, so the half is 4 and the result is "Alex...".
    if (FontQuad::nextSymbol(name, next) < 0 || next > half) break;
    cut = i = next;
  }
  return name.substr(0, cut) + "...";
}

}  // namespace

ContextGameHud::ContextGameHud()
    : line1(findFont(FONT_MEDIUM), 0.0f, 105.0f, 0.0f, true),
      line2(findFont(FONT_LARGE), 0.0f, 50.0f, 0.0f, true),
      line3(findFont(FONT_MEDIUM), 0.0f, 10.0f, 0.0f, true),
      line8(findFont(FONT_SMALL), 0.0f, static_cast<float>(30 - halfHeight()), 0.0f, false),
      line9(findFont(FONT_SMALL), 0.0f, static_cast<float>(10 - halfHeight()), 0.0f, false),
      heatGauge(textureNamed("hud"), -1, 3),
      waveProgressBar(textureNamed("progressBoss"), 0, 1),
      lines{&line1, &line2, &line3, &line8, &line9} {
  // The text layers are members of this object, not separate allocations, so auto release is
  // switched off for them.
  for (TextLayer* line : lines) line->bAutoRelease = false;
  waveProgressBar.setPosition(0.0f, static_cast<float>(halfHeight() - 15), 0.0f);
}

ContextGameHud::~ContextGameHud() = default;

// Prefers the application's loaded fonts and falls back to a lookup by name. The index must be 0
// to 3, and both arrays must keep the order of the FONT_ constants. The result may be null.
FontQuad* ContextGameHud::findFont(int which) {
  static const char* const names[] = {"fontTiny", "fontSmall", "fontMedium", "fontLarge"};
  if (application) {
    FontQuad* fonts[] = {application->fontTiny, application->fontSmall, application->fontMedium,
                         application->fontLarge};
    if (fonts[which]) return fonts[which];
  }
  return qov->resourceManager ? static_cast<FontQuad*>(qov->resourceManager->find(names[which], false)) : nullptr;
}

// The sign of the screen edge this client's panels sit on: -1 is left, 1 is right.
// BonusNotice::side() uses the opposite sign for the same client.
float ContextGameHud::side() {
  NetRole* role = QovNetwork::getActiveRole();
  return role && role->bExtraLocalClient ? 1.0f : -1.0f;
}

// Falls back to a view of 800 by 600 while there is no graphics object.
int ContextGameHud::halfWidth() { return (qov->pQovGraphics ? qov->pQovGraphics->viewWidth : 800) / 2; }
int ContextGameHud::halfHeight() { return (qov->pQovGraphics ? qov->pQovGraphics->viewHeight : 600) / 2; }

// Maps the line number used by message senders to its text layer. Numbers other than these five
// give null, which callers must expect.
TextLayer* ContextGameHud::messageLine(int messenger) {
  switch (messenger) {
    case 1: return &line1;
    case 2: return &line2;
    case 3: return &line3;
    case 8: return &line8;
    case 9: return &line9;
    default: return nullptr;
  }
}

void ContextGameHud::setScoreTarget(float target) {
  // Called on every tick, so the roll is started only when the target has really changed.
  if (rollingScore.to != target) rollingScore.moveTo(target, 0.0f);
}

// ---- per frame

void ContextGameHud::tickContents(double, double) {
  if (isServerRole()) return;
  Context::tickContents(time, dt);
  PlayerInfo* pi = localPlayer();
  if (!pi) return;
  // Moves to the next of three pages every 3 seconds: at time 7.5 the page is 2, and at 9 it is
  // back to 0.
  scoreboardPage = static_cast<int32_t>(std::trunc(time / SCOREBOARD_PAGE_TIME)) % 3;
  const float sigma = side();
  heatGauge.position =
      Vec3(sigma * static_cast<float>(halfWidth()) - 172.0f * sigma, static_cast<float>(halfHeight() - 14), 0.0f);
  heatGauge.scale = Vec3(-sigma, 1.0f, 1.0f);
  heatGauge.updateVisual();
  placeNotices();
  scrollNotices(dt);
  // The target lies 3 above the true score and renderScorePanel caps the display, so a rising
  // count reaches the real score before the roll comes to its end.
  setScoreTarget(static_cast<float>(pi->score + SCORE_LEAD));
  rollingScore.tick(time, dt);
  tickShipReadouts(pi, GameController::current());
  for (TextLayer* line : lines) line->tick(time, dt);
}

void ContextGameHud::placeNotices() {
  const float x0 = side() * static_cast<float>(halfWidth());
  // The scroll is cut to whole units before it shifts the column. With a half height of 300 and no
  // scroll, the first notice is at y = 250.
  float y = static_cast<float>(halfHeight()) + std::trunc(noticeScroll) - NOTICE_TOP_GAP;
  int placed = 0;
  // Only the first MAX_SHOWN_NOTICES entries are ticked. Those further down keep timeInState at 0,
  // so they stay hidden and begin their slide once they move up the queue.
  for (BasicLinkIterator it(&noticeList); !it.bEnd && placed < MAX_SHOWN_NOTICES; it.next(), placed++) {
    auto* notice = static_cast<BonusNotice*>(QovBase::fromLink(it.current));
    // Must be set before the notice's tick, which computes its position from it.
    notice->basePosition = Vec3(x0, y, 0.0f);
    notice->tick(time, dt);
    y -= NOTICE_SPACING;
  }
}

void ContextGameHud::scrollNotices(double step) {
  QovBase* first = noticeList.firstChild ? QovBase::fromLink(noticeList.firstChild) : nullptr;
  // The column starts moving up once the first notice has been active for more than a second.
  if (first && first->timeInState > NOTICE_HOLD) noticeScroll += static_cast<float>(step) * NOTICE_SCROLL_SPEED;
  if (noticeScroll > NOTICE_SPACING && first) {
    // Removing the first notice moves the others up one place, so the scroll returns to 0 in the
    // same step and the next notice stays almost where it was. The notice is taken off the list
    // before it is deleted.
    noticeScroll = 0.0f;
    noticeList.removeChild(first);
    delete first;
  }
}

void ContextGameHud::tickShipReadouts(PlayerInfo* pi, GameController* gc) {
  // Guards the division; while no enemy health has been spawned, the bar keeps its last value.
  if (gc && gc->waveStats.enemyHealthSpawned > 0)
    waveProgressBar.setValue(static_cast<float>(gc->waveStats.damageDealt) /
                             static_cast<float>(gc->waveStats.enemyHealthSpawned));
  PlayerObject* ship = pi->getShip();
  if (!ship) return;
  // The gauge shows what is left before overheating: a heat of 0.3 fills it to 0.7.
  heatGauge.setValue(1.0f - ship->heat);
  heatGauge.color = ship->bOverheated ? OVERHEATED : WHITE;
  // Two thresholds keep the beep from repeating: heat must rise above 0.3 to arm it, and it sounds
  // once when heat falls below 0.15. Hovering around either value alone does not retrigger it.
  if (ship->heat > BEEP_ARM_HEAT) bOverheatBeepArmed = true;
  if (ship->heat < BEEP_HEAT && bOverheatBeepArmed) {
    if (QovBase* beep = qov->resourceManager ? qov->resourceManager->find("overheatBeep", false) : nullptr)
      GameObject::playSound(static_cast<Sound*>(beep));
    bOverheatBeepArmed = false;
  }
}

// ---- drawing

void ContextGameHud::drawPanel(const char* skin, float x, float y, float scaleX) {
  // Noted on each call; renderContents empties the record at the start of a frame.
  drawnPanels.push_back({skin, Vec3(x, y, 0.0f), scaleX});
  Renderable panel;
  panel.setSkin(static_cast<Skin*>(qov->resourceManager->find(skin, true)));
  panel.position = Vec3(x, y, 0.0f);
  panel.scale = Vec3(scaleX, 1.0f, 1.0f);
  panel.updateVisual();
  panel.render();
}

void ContextGameHud::drawText(int font, float x, float y, uint32_t color, int32_t alignment, const std::string& text,
                              Renderable* anchor) {
  // Recorded before the font lookup, so the entry exists even when no font is found and nothing is
  // drawn.
  drawnTexts.push_back({font, text, x, y, color, alignment});
  FontQuad* f = findFont(font);
  if (!f) return;
  // With an anchor, x, y and color go only into the record and the anchor decides the placing, so
  // callers must give it matching values.
  if (anchor)
    f->drawText(anchor, alignment, text);
  else
    f->print(x, y, 0.0f, color, alignment, text);
}

void ContextGameHud::renderContents() {
  // Cleared before the early returns, so the records are empty on the server role or without a
  // player rather than left from an older frame.
  drawnPanels.clear();
  drawnTexts.clear();
  bWaveProgressDrawn = false;
  if (isServerRole()) return;
  Context::renderContents();
  PlayerInfo* pi = localPlayer();
  if (!pi) return;
  for (BasicLinkIterator it(&noticeList); !it.bEnd; it.next())
    if (QovBase* notice = QovBase::fromLink(it.current); notice->timeInState != 0.0) notice->render();
  GameController* gc = GameController::current();
  renderScorePanel(pi);
  heatGauge.render();
  // Wave progress, like the message lines at the end, is drawn by the ordinary client only, so two
  // local views do not show it twice.
  if (side() < 0.0f && gc && gc->isWaveProgressShown()) renderWaveProgress(gc);
  renderBottomPanel(pi);
  NetRole* role = QovNetwork::getActiveRole();
  if (role && role->gameType != NetRole::GAME_LOCAL && role->gameType != GAME_DOUBLE) renderScoreboard();
  if ((qov->debugLevel & 0x100) && gc) renderDebugReadout(gc);
  if (side() < 0.0f)
    for (TextLayer* line : lines) line->render();
}

void ContextGameHud::renderScorePanel(PlayerInfo* pi) {
  const float sigma = side();
  const float x = sigma * static_cast<float>(halfWidth()), y = static_cast<float>(halfHeight());
  drawPanel("hud:0", x, y, -sigma);
  // Caps the rolling value at the true score: with a score of 100 and a target of 103, a roll at
  // 101.7 still shows 100.
  const int shown = std::min(static_cast<int>(std::trunc(rollingScore.value)), pi->score);
  drawText(FONT_MEDIUM, x - 95.0f * sigma, y - 2.0f, WHITE, sigma < 0.0f ? 9 : 3, formatThousands(shown));
}

void ContextGameHud::renderWaveProgress(GameController*) {
  bWaveProgressDrawn = true;
  waveProgressBar.render();
  // At 0 the bar is drawn without a percentage.
  if (waveProgressBar.value > 0.0f)
    drawText(FONT_SMALL, waveProgressBar.position.x, waveProgressBar.position.y, waveProgressBar.color, 20,
             formatDecimal(static_cast<double>(waveProgressBar.value) * 100.0, 1) + "%", &waveProgressBar);
}

void ContextGameHud::renderBottomPanel(PlayerInfo* pi) {
  const bool bSecond = side() > 0.0f;
  // With a half width of 400, player 1's panel is at -466 and player 2's at 466 - 14 = 452.
  const float panelX = side() * static_cast<float>(halfWidth() + 66) - (bSecond ? SECOND_PANEL_INSET : 0.0f);
  drawPanel(bSecond ? "hud:2" : "hud:1", panelX, static_cast<float>(-halfHeight()), 1.0f);
  // The four numbers start 96 units from here and stand 40 apart: the first is at -370 for player
  // 1 and at 452 - 301 + 96 = 247 for player 2.
  const float x = panelX + (bSecond ? -301.0f : 0.0f), y = static_cast<float>(-halfHeight() + 6);
  PlayerObject* ship = pi->getShip();
  // Without a ship or a weapon the firepower reads 0.
  const int firepower = ship && ship->weapon ? ship->weapon->firepower : 0;
  const int values[4] = {pi->lives, pi->missiles, firepower, pi->food};
  for (int i = 0; i < 4; i++)
    drawText(FONT_SMALL, x + 96.0f + 40.0f * static_cast<float>(i), y, BOTTOM_TEXT, 34, stringFormat("%d", values[i]));
}

void ContextGameHud::renderScoreboard() {
  MyRootObject* root = MyRootObject::get();
  if (!root || !root->playerInfoList) return;
  std::vector<PlayerInfo*> players;
  for (BasicLinkIterator it(root->playerInfoList); !it.bEnd; it.next())
    if (QovBase* o = QovBase::fromLink(it.current); o->getClass()->isDerivedFrom(&PlayerInfo::classRecord))
      players.push_back(static_cast<PlayerInfo*>(o));
  const float w2 = static_cast<float>(halfWidth()), h2 = static_cast<float>(halfHeight());
  // Rows are 20 units high and the title takes one more, so three players put the panel 80 below
  // the top.
  drawPanel("gui-game-scoreboard:0", w2 - 210.0f, h2 - 20.0f * static_cast<float>(players.size() + 1), 1.0f);
  Renderable anchor;
  anchor.color = SCOREBOARD_TEXT;
  // Moves the one shared anchor to each text in turn; it must be updated before drawText, which
  // places the text by it.
  auto write = [&](float x, float y, int32_t alignment, const std::string& text) {
    anchor.position = Vec3(x, y, 0.0f);
    anchor.updateVisual();
    drawText(FONT_SMALL, x, y, SCOREBOARD_TEXT, alignment, text, &anchor);
  };
  // Indexed by scoreboardPage, so the order must match the choice of value made for each player
  // below.
  static const int titles[3] = {TextId::SCORE, TextId::LIVES, TextId::PING};
  float y = h2 - 2.0f;
  write(w2 - 201.0f, y, 3, qov->language->get(titles[scoreboardPage]));
  FontQuad* small = findFont(FONT_SMALL);
  for (PlayerInfo* pi : players) {
    y -= 20.0f;
    std::string name = pi->name;
    // A name wider than the limit is halved once and not measured again.
    if (small && small->measureText(name, nullptr).width > NAME_WIDTH_LIMIT) name = shortenedName(name);
    write(w2 - 201.0f, y, 3, name);
    std::string value = scoreboardPage == 0   ? formatThousands(pi->score)
                        : scoreboardPage == 1 ? stringFormat("%d", pi->lives)
                                              : stringFormat("%dms", static_cast<int>(pi->ping * 1000.0f));
    write(w2 - 1.0f, y, 9, value);
  }
}

void ContextGameHud::renderDebugReadout(GameController* gc) {
  drawText(FONT_SMALL, 0.0f, 290.0f, WHITE, 4,
           stringFormat("planet %d (%.2lf%%)", gc->planet, static_cast<double>(gc->planetProgress) * 100.0));
  drawText(FONT_SMALL, 0.0f, 270.0f, WHITE, 4,
           stringFormat("wave %d (%.2lf%%)", gc->totalWave, static_cast<double>(gc->waveProgress) * 100.0));
  drawText(FONT_SMALL, 0.0f, 250.0f, WHITE, 4, stringFormat("waveInPlanet %d", gc->wave));
}

// ---- hooks

void ContextGameHud::showNotice(const std::string& title, const std::string& detail, uint32_t color) {
  GameController* gc = GameController::current();
  // Without a running game whose HUD is of this class, the notice is dropped before anything is
  // allocated.
  if (!gc || !gc->hud || !gc->hud->getClass()->isDerivedFrom(&ContextGameHud::classRecord)) return;
  // The new notice waits at the end of the queue, and scrollNotices deletes it after its turn at
  // the top.
  static_cast<ContextGameHud*>(gc->hud)->noticeList.appendChild(new BonusNotice(title, detail, color));
}

void ContextGameHud::installHooks() {
  GameController::hooks.createHud = []() -> Context* { return new ContextGameHud(); };
  GameController::hooks.messageLine = [](Context* hud, int messenger) -> TextLayer* {
    // The hook receives a plain Context, so its class is checked before the cast and any other HUD
    // yields null.
    if (!hud || !hud->getClass()->isDerivedFrom(&ContextGameHud::classRecord)) return nullptr;
    return static_cast<ContextGameHud*>(hud)->messageLine(messenger);
  };
  PlayerInfo::hooks.showNotice = &ContextGameHud::showNotice;
}
