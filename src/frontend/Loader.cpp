/*
 * Runs the start-up work from one table, a row per tick. Each tick advances a program-wide
 * counter, performs the matching row of kSteps and sets the progress bar to the share of rows
 * finished. Rows depend on earlier ones: a font uses glyph pages that an earlier row registered,
 * and the menu music starts only after its stream exists. New objects go through registerResource,
 * which puts them in the application's holder and names them for later lookups. The last row sets
 * the language, runs initPostLoader and marks the screen done.
 */
#include "frontend/Loader.h"

#include <iterator>

#include "audio/QovAudio.h"
#include "audio/Sound.h"
#include "audio/SoundStream.h"
#include "engine/ErrorManager.h"
#include "engine/FileManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/ContextLanguageSelect.h"
#include "frontend/ContextManager.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/ProgressBar.h"
#include "graphics/FontQuad.h"
#include "graphics/QovGraphics.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "graphics/Texture.h"
#include "language/Language.h"
#include "language/TextKeys.h"

// Zero means nothing is done yet, so the first working call performs step 1. Being static, the
// count outlives a Loader: one built after 100 steps would go on with step 101.
int32_t Loader::stepCounter = 0;

namespace {

// One row of the loading table; kind decides which of the other fields performStep reads. Row
// order matters: font texture rows must come before the font rows that use their pages, and
// languageFlags before the language step, because a LanguageFlag looks that texture up when it is
// built.
struct Step {
  enum Kind { NOTHING, MUSIC, START_MUSIC, SOUND, TEXTURE, FONT_TEXTURES, FONT, APPLY_SETTINGS, LANGUAGE_MODE, FINISH };
  Kind kind;
  // The resource name, with three exceptions: a font texture set uses it as a prefix for numbered
  // pages (fontTinyTex gives fontTinyTex1, fontTinyTex2), a font row matches it against kFonts,
  // and START_MUSIC carries it without reading it.
  const char* name;
  const char* path;  // the file, or the folder of a font texture set
  int32_t a;         // music and sound: looping; texture: flags
  int32_t b;         // sound: maximum simultaneous playbacks
};

// Step n is kSteps[n - 1].
const Step kSteps[] = {
    {Step::NOTHING, "", "", 0, 0},
{Step::MUSIC, "musicMenu", "sfx/music/QZ5MainThemeFinal.ogg", 1, 0},
    {Step::START_MUSIC, "musicMenu", "", 0, 0},
    {Step::MUSIC, "musicTheme", "sfx/music/QZ5MainThemeFinal.ogg", 1, 0},
    {Step::MUSIC, "musicBossFight", "sfx/music/QZ5BossBattleTheme.ogg", 1, 0},
    {Step::MUSIC, "musicZidi", "sfx/music/ZidiStarFinalTheme.ogg", 1, 0},
    {Step::MUSIC, "musicGame1", "sfx/music/QZ5Ingame1.ogg", 1, 0},
    {Step::MUSIC, "musicGame2", "sfx/music/QZ5Ingame2.ogg", 1, 0},
    {Step::MUSIC, "musicGame3", "sfx/music/QZ5Ingame3.ogg", 1, 0},
    {Step::MUSIC, "musicWin", "sfx/music/QZ5MajorWinTheme.ogg", 1, 0},
    {Step::MUSIC, "musicWinNoLoop", "sfx/music/QZ5MajorWinTheme.ogg", 0, 0},
    {Step::SOUND, "soundMinorWin", "sfx/music/QZ5MinorWinTheme.ogg", 0, 2},
    {Step::SOUND, "soundGameOver", "sfx/music/QZ5GameOverTheme.ogg", 0, 2},
    {Step::TEXTURE, "vantreel", "gfx/system/vantreel.tga", 0, 0},
    {Step::TEXTURE, "languageFlags", "gfx/system/languageflags.tga", 0, 0},
    {Step::FONT_TEXTURES, "fontTinyTex", "font-tiny", 0, 0},
    {Step::FONT_TEXTURES, "fontSmallTex", "font-small", 0, 0},
    {Step::FONT_TEXTURES, "fontSmallOutlineTex", "font-small-outline", 0, 0},
    {Step::FONT_TEXTURES, "fontMediumTex", "font-medium", 0, 0},
    {Step::FONT_TEXTURES, "fontLargeTex", "font-large", 0, 0},
    {Step::TEXTURE, "autoConfigure", "gfx/system/autoconfigure.tga", 0, 0},
    {Step::TEXTURE, "networkPredictor", "gfx/system/networkpredictor.tga", 0, 0},
    {Step::TEXTURE, "crosshair", "gfx/system/crosshair.tga", 0, 0},
    {Step::TEXTURE, "worldmap", "gfx/system/worldmap_QZ5.jpg", 0, 0},
    {Step::TEXTURE, "pushpin", "gfx/system/pushpin.tga", 0, 0},
    {Step::TEXTURE, "ladder", "gfx/gui/game/dashedline.tga", 2, 0},
    {Step::TEXTURE, "mapMarker", "gfx/gui/game/mapmarker.tga", 0, 0},
    {Step::TEXTURE, "debugCircle", "gfx/system/debugcircle.tga", 0, 0},
    {Step::TEXTURE, "debugGroup", "gfx/system/debuggroup.tga", 0, 0},
    {Step::TEXTURE, "logo", "gfx/logo.tga", 0, 0},
    {Step::TEXTURE, "starfield", "gfx/starfield.jpg", 0, 0},
    {Step::TEXTURE, "starfieldHyperspace", "gfx/starfield-hyperspace.jpg", 1, 0},
    {Step::TEXTURE, "galaxy", "gfx/galaxy.jpg", 0, 0},
    {Step::TEXTURE, "gui-game-editbox", "gfx/gui/game/editbox.tga", 2, 0},
    {Step::TEXTURE, "gui-game-button", "gfx/gui/game/button.tga", 2, 0},
    {Step::TEXTURE, "gui-game-speechBubble", "gfx/gui/game/speechbubble.tga", 0, 0},
    {Step::TEXTURE, "gui-game-scoreboard", "gfx/gui/game/scoreboard.tga", 0, 0},
    {Step::TEXTURE, "hud", "gfx/gui/game/hud.tga", 0, 0},
    {Step::TEXTURE, "percentageBar", "gfx/gui/game/percentagebar.tga", 2, 0},
    {Step::TEXTURE, "progressBoss", "gfx/gui/game/progressboss.tga", 2, 0},
    {Step::TEXTURE, "medals", "gfx/medals.tga", 0, 0},
    {Step::TEXTURE, "circleBlur", "gfx/circleblur.tga", 0, 0},
    {Step::TEXTURE, "smoke", "gfx/smoke.tga", 0, 0},
    {Step::TEXTURE, "explosion", "gfx/explosion.tga", 0, 0},
    {Step::TEXTURE, "ring", "gfx/ring.tga", 0, 0},
    {Step::TEXTURE, "ring2", "gfx/ring2.tga", 0, 0},
    {Step::TEXTURE, "glint", "gfx/glint.tga", 0, 0},
    {Step::TEXTURE, "warningStrip", "gfx/warningstrip.tga", 2, 0},
    {Step::TEXTURE, "feather", "gfx/feather.tga", 0, 0},
    {Step::TEXTURE, "particle1", "gfx/particle1.tga", 0, 0},
    {Step::TEXTURE, "exhaust", "gfx/exhaust.tga", 0, 0},
    {Step::TEXTURE, "energyPull", "gfx/energypull.tga", 0, 0},
    {Step::TEXTURE, "spark", "gfx/spark.tga", 0, 0},
    {Step::TEXTURE, "flareBig", "gfx/flarebig.tga", 0, 0},
    {Step::TEXTURE, "flareSmall", "gfx/flaresmall.tga", 0, 0},
    {Step::TEXTURE, "splatWhite", "gfx/splatwhite.tga", 0, 0},
    {Step::TEXTURE, "splatZidi", "gfx/splatzidi.tga", 0, 0},
    {Step::TEXTURE, "blackHole", "gfx/blackhole.tga", 0, 0},
    {Step::TEXTURE, "sun", "gfx/sun.tga", 0, 0},
    {Step::TEXTURE, "sunCorona", "gfx/suncorona.tga", 0, 0},
    {Step::TEXTURE, "earth", "gfx/earth.tga", 0, 0},
    {Step::TEXTURE, "asteroid", "gfx/asteroid.tga", 0, 0},
    {Step::TEXTURE, "flyingSaucer", "gfx/flyingsaucer.tga", 0, 0},
    {Step::TEXTURE, "giftbox", "gfx/giftbox.tga", 0, 0},
    {Step::TEXTURE, "giftbow", "gfx/giftbow.tga", 0, 0},
    {Step::TEXTURE, "atom", "gfx/atom.tga", 0, 0},
    {Step::TEXTURE, "coin", "gfx/coin.tga", 0, 0},
    {Step::TEXTURE, "eggBreak", "gfx/eggbreak.tga", 0, 0},
    {Step::TEXTURE, "introZidiStar", "gfx/introzidistar.tga", 0, 0},
    {Step::TEXTURE, "introBoss", "gfx/introboss.tga", 0, 0},
    {Step::TEXTURE, "spaceBurger", "gfx/spaceburger.tga", 0, 0},
    {Step::TEXTURE, "introEgg", "gfx/introegg.tga", 0, 0},
    {Step::TEXTURE, "underConstruction", "gfx/underconstruction.tga", 0, 0},
    {Step::TEXTURE, "roadSignFood", "gfx/roadsignfood.tga", 0, 0},
    {Step::TEXTURE, "spaceship", "gfx/spaceship.tga", 0, 0},
    {Step::TEXTURE, "spaceship360", "gfx/spaceship360.tga", 0, 0},
    {Step::TEXTURE, "bulletDefault", "gfx/bulletdefault.tga", 0, 0},
    {Step::TEXTURE, "bulletNeutron", "gfx/bulletneutron.tga", 0, 0},
    {Step::TEXTURE, "bulletGatling", "gfx/bulletgatling.tga", 2, 0},
    {Step::TEXTURE, "bulletPurpleBolt", "gfx/bulletpurplebolt.tga", 0, 0},
    {Step::TEXTURE, "bulletZigZag", "gfx/bulletzigzag.tga", 0, 0},
    {Step::TEXTURE, "lightning", "gfx/lightning.tga", 2, 0},
    {Step::TEXTURE, "laser", "gfx/laser.tga", 2, 0},
    {Step::TEXTURE, "laserGreen", "gfx/lasergreen.tga", 2, 0},
    {Step::TEXTURE, "thickLaser", "gfx/thicklaser.tga", 2, 0},
    {Step::TEXTURE, "taperBeamRed", "gfx/taperbeamred.tga", 2, 0},
    {Step::TEXTURE, "taperBeamGreen", "gfx/taperbeamgreen.tga", 2, 0},
    {Step::TEXTURE, "taperBeamZidi", "gfx/taperbeamzidi.tga", 2, 0},
    {Step::TEXTURE, "tentacle", "gfx/tentacle.tga", 2, 0},
    {Step::TEXTURE, "exhaustSpaceship", "gfx/exhaustspaceship.tga", 0, 0},
    {Step::TEXTURE, "superMissile", "gfx/supermissile.tga", 0, 0},
    {Step::TEXTURE, "fryingPan", "gfx/fryingpan.tga", 0, 0},
    {Step::TEXTURE, "food", "gfx/food.tga", 0, 0},
    {Step::TEXTURE, "egg", "gfx/egg.tga", 0, 0},
    {Step::TEXTURE, "present", "gfx/present.tga", 0, 0},
    {Step::TEXTURE, "didozidWings", "gfx/didozidwings.tga", 0, 0},
    {Step::TEXTURE, "didozidBody", "gfx/didozidbody.tga", 0, 0},
    {Step::TEXTURE, "didozidBlink", "gfx/didozidblink.tga", 0, 0},
    {Step::TEXTURE, "didozidBalloon", "gfx/didozidballoon.tga", 0, 0},
    {Step::TEXTURE, "didozidBoss", "gfx/didozidboss.tga", 0, 0},
    {Step::TEXTURE, "didozidBossHead", "gfx/didozidbosshead.tga", 0, 0},
    {Step::TEXTURE, "didozidBossWing", "gfx/didozidbosswing.tga", 2, 0},
    {Step::TEXTURE, "bossClothesGloves", "gfx/bossclothes_gloves.tga", 2, 0},
    {Step::TEXTURE, "bossClothesGloves_0", "gfx/bossclothes_gloves.tga", 2, 0},
    {Step::TEXTURE, "bossClothesScarf", "gfx/bossclothes_scarf.tga", 0, 0},
    {Step::TEXTURE, "bossClothesScarf_0", "gfx/bossclothes_scarf.tga", 0, 0},
    {Step::TEXTURE, "bossClothesBoots", "gfx/bossclothes_boots.tga", 0, 0},
    {Step::TEXTURE, "bossClothesBoots_0", "gfx/bossclothes_boots.tga", 0, 0},
    {Step::TEXTURE, "bossClothesCap", "gfx/bossclothes_cap.tga", 0, 0},
    {Step::TEXTURE, "bossClothesCap_0", "gfx/bossclothes_cap.tga", 0, 0},
    {Step::TEXTURE, "bossClothesPants", "gfx/bossclothes_pants.tga", 0, 0},
    {Step::TEXTURE, "bossClothesPants_0", "gfx/bossclothes_pants.tga", 0, 0},
    {Step::TEXTURE, "bossClothesCoat", "gfx/bossclothes_coat.tga", 0, 0},
    {Step::TEXTURE, "bossClothesCoat_0", "gfx/bossclothes_coat.tga", 0, 0},
    {Step::TEXTURE, "bossClothesShirt", "gfx/bossclothes_shirt.tga", 0, 0},
    {Step::TEXTURE, "bossClothesShirt_0", "gfx/bossclothes_shirt.tga", 0, 0},
    {Step::TEXTURE, "bossClothesUnderwear", "gfx/bossclothes_underwear.tga", 0, 0},
    {Step::TEXTURE, "bossClothesUnderwear_0", "gfx/bossclothes_underwear.tga", 0, 0},
    {Step::TEXTURE, "bossClothesUndershirt", "gfx/bossclothes_undershirt.tga", 0, 0},
    {Step::TEXTURE, "bossClothesUndershirt_0", "gfx/bossclothes_undershirt.tga", 0, 0},
    {Step::TEXTURE, "bossClothesNaked", "gfx/bossclothes_naked.tga", 0, 0},
    {Step::TEXTURE, "bossUfo", "gfx/bossufo.tga", 0, 0},
    {Step::TEXTURE, "lasergun", "gfx/lasergun.tga", 0, 0},
    {Step::TEXTURE, "rocket", "gfx/rocket.tga", 0, 0},
    {Step::TEXTURE, "bossMotherHen", "gfx/bossmotherhen.tga", 0, 0},
    {Step::TEXTURE, "eggShip", "gfx/eggship.tga", 0, 0},
    {Step::TEXTURE, "bugle", "gfx/bugle.tga", 0, 0},
    {Step::TEXTURE, "redherring", "gfx/redherring.tga", 0, 0},
    {Step::TEXTURE, "grandOpening", "gfx/grandopening.tga", 0, 0},
    {Step::TEXTURE, "saturn", "gfx/saturn.tga", 0, 0},
    {Step::TEXTURE, "billboard", "gfx/billboard.tga", 0, 0},
    {Step::TEXTURE, "enterprise", "gfx/enterprise.tga", 0, 0},
    {Step::TEXTURE, "confusingSign", "gfx/confusingsign.tga", 0, 0},
    {Step::TEXTURE, "plasmaSmooth", "gfx/plasmasmooth.tga", 2, 0},
    {Step::TEXTURE, "plasmaNoise", "gfx/plasmanoise.tga", 2, 0},
    {Step::TEXTURE, "bulletFork", "gfx/bulletfork.tga", 0, 0},
    {Step::TEXTURE, "sphereship", "gfx/sphereship.tga", 0, 0},
    {Step::TEXTURE, "asteroidLava", "gfx/asteroidlava.tga", 0, 0},
    {Step::TEXTURE, "comet", "gfx/comet.tga", 0, 0},
    {Step::TEXTURE, "cometTail", "gfx/comettail.tga", 0, 0},
    {Step::TEXTURE, "zidiSurface", "gfx/zidisurface.tga", 0, 0},
    {Step::TEXTURE, "zidiRaygun", "gfx/zidiraygun.tga", 0, 0},
    {Step::TEXTURE, "zidiZidi", "gfx/zidizidi.tga", 0, 0},
    {Step::TEXTURE, "zidiWhite", "gfx/zidiwhite.tga", 0, 0},
    {Step::SOUND, "mouseClick", "sfx/clickXP.ogg", 0, 2},
    {Step::SOUND, "pop", "sfx/pop.ogg", 0, 3},
    {Step::SOUND, "eggSplat", "sfx/eggsplat.ogg", 0, 3},
    {Step::SOUND, "glassSqueak", "sfx/glasssqueak.ogg", 0, 3},
    {Step::SOUND, "lightningMiss", "sfx/lightningmiss.ogg", 1, 2},
    {Step::SOUND, "lightningHit", "sfx/lightninghit.ogg", 1, 4},
    {Step::SOUND, "plasmaMiss", "sfx/plasmamiss.ogg", 1, 2},
    {Step::SOUND, "plasmaHit", "sfx/plasmahit.ogg", 1, 4},
    {Step::SOUND, "extraLife", "sfx/extralife.ogg", 0, 2},
    {Step::SOUND, "extraMissile", "sfx/extramissile.ogg", 0, 2},
    {Step::SOUND, "missileLaunch", "sfx/(missile).ogg", 0, 2},
    {Step::SOUND, "rocketSound", "sfx/rocket.ogg", 0, 3},
    {Step::SOUND, "explosionMissile", "sfx/explosionmissile.ogg", 0, 2},
    {Step::SOUND, "explosionPlayer", "sfx/explosionplayer.ogg", 0, 2},
    {Step::SOUND, "explosionBoss", "sfx/explosionboss.ogg", 0, 1},
    {Step::SOUND, "explosionMedium", "sfx/explosionmedium.ogg", 0, 2},
    {Step::SOUND, "explosionSmall", "sfx/explosionsmall.ogg", 0, 2},
    {Step::SOUND, "superMine", "sfx/supermine.ogg", 0, 2},
    {Step::SOUND, "chickPluck1", "sfx/didozid1b1(pluck).ogg", 0, 2},
    {Step::SOUND, "chickPluck2", "sfx/didozidpluck2.ogg", 0, 2},
    {Step::SOUND, "chickPluck3", "sfx/didozidpluck3.ogg", 0, 2},
    {Step::SOUND, "chickPluck4", "sfx/didozidpluck4.ogg", 0, 2},
    {Step::SOUND, "chickPluck5", "sfx/didozidpluck5.ogg", 0, 2},
    {Step::SOUND, "chickPluck6", "sfx/didozidpluck6.ogg", 0, 2},
    {Step::SOUND, "chickDie1", "sfx/didoziddie1.ogg", 0, 2},
    {Step::SOUND, "chickDie2", "sfx/didoziddie2.ogg", 0, 2},
    {Step::SOUND, "chickDie3", "sfx/didoziddie3.ogg", 0, 2},
    {Step::SOUND, "chickDie4", "sfx/didoziddie4.ogg", 0, 2},
    {Step::SOUND, "chickDie5", "sfx/didoziddie5.ogg", 0, 2},
    {Step::SOUND, "chickDie6", "sfx/didoziddie6.ogg", 0, 2},
    {Step::SOUND, "chickBossCry", "sfx/bosscry.ogg", 0, 1},
    {Step::SOUND, "chickBossDie", "sfx/bossdie.ogg", 0, 1},
    {Step::SOUND, "ricochet1", "sfx/ricochet1.ogg", 0, 1},
    {Step::SOUND, "ricochet2", "sfx/ricochet2.ogg", 0, 1},
    {Step::SOUND, "ricochet3", "sfx/ricochet3.ogg", 0, 1},
    {Step::SOUND, "rock1", "sfx/rock1.ogg", 0, 1},
    {Step::SOUND, "rock2", "sfx/rock2.ogg", 0, 1},
    {Step::SOUND, "rock3", "sfx/rock3.ogg", 0, 1},
    {Step::SOUND, "rock4", "sfx/rock4.ogg", 0, 1},
    {Step::SOUND, "zidiCrack1", "sfx/zidicrack1.ogg", 0, 1},
    {Step::SOUND, "zidiCrack2", "sfx/zidicrack2.ogg", 0, 1},
    {Step::SOUND, "zidiCrack3", "sfx/zidicrack3.ogg", 0, 1},
    {Step::SOUND, "zidiCrack4", "sfx/zidicrack4.ogg", 0, 1},
    {Step::SOUND, "eat1", "sfx/eat1.ogg", 0, 2},
    {Step::SOUND, "eat2", "sfx/eat2.ogg", 0, 2},
    {Step::SOUND, "eat3", "sfx/eat3.ogg", 0, 2},
    {Step::SOUND, "eat4", "sfx/eat4.ogg", 0, 2},
    {Step::SOUND, "eat5", "sfx/eat5.ogg", 0, 2},
    {Step::SOUND, "eggShellCrack", "sfx/eggshellcrack.ogg", 0, 1},
    {Step::SOUND, "zidiBubble", "sfx/zidibubble.ogg", 0, 3},
    {Step::SOUND, "eggDrop", "sfx/eggdrop.ogg", 0, 3},
    {Step::SOUND, "eggBreakSound", "sfx/eggbreak.ogg", 0, 3},
    {Step::SOUND, "ufoEngine", "sfx/ufoengine.ogg", 1, 2},
    {Step::SOUND, "saucerEngine", "sfx/saucerengine.ogg", 0, 3},
    {Step::SOUND, "redBeamSound", "sfx/redbeam.ogg", 1, 2},
    {Step::SOUND, "greenBeamSound", "sfx/greenbeam.ogg", 1, 2},
    {Step::SOUND, "zidiBeamSound", "sfx/zidibeam.ogg", 1, 4},
    {Step::SOUND, "zidiBeamCharge", "sfx/zidibeamcharge.ogg", 0, 4},
    {Step::SOUND, "loseClothing", "sfx/loseclothing.ogg", 0, 1},
    {Step::SOUND, "gatlingSound", "sfx/gatling.ogg", 0, 5},
    {Step::SOUND, "defaultWeaponSound", "sfx/defaultweapon.ogg", 0, 3},
    {Step::SOUND, "greenWeaponSound", "sfx/greenweapon.ogg", 0, 3},
    {Step::SOUND, "laserWeaponSound", "sfx/laserweapon.ogg", 0, 2},
    {Step::SOUND, "forkWeaponSound", "sfx/forkweapon.ogg", 0, 3},
    {Step::SOUND, "switchWeaponSound", "sfx/switchweapon.ogg", 0, 2},
    {Step::SOUND, "powerupWeaponSound", "sfx/powerupweapon.ogg", 0, 2},
    {Step::SOUND, "coinSound", "sfx/coin.ogg", 0, 3},
    {Step::SOUND, "zap2", "sfx/zap2.ogg", 0, 2},
    {Step::SOUND, "zap3", "sfx/zap3.ogg", 0, 2},
    {Step::SOUND, "bugleZap", "sfx/buglezap.ogg", 0, 2},
    {Step::SOUND, "zigzagZap", "sfx/zigzagzap.ogg", 0, 2},
    {Step::SOUND, "tubePop", "sfx/tubepop.ogg", 0, 3},
    {Step::SOUND, "messageBeep", "sfx/messagebeep.ogg", 0, 1},
    {Step::SOUND, "bonusBeep", "sfx/bonusbeep.ogg", 0, 2},
    {Step::SOUND, "speechBeep", "sfx/speechbeep.ogg", 0, 2},
    {Step::SOUND, "overheatBeep", "sfx/overheatbeep.ogg", 0, 2},
    {Step::SOUND, "bugleBeep", "sfx/buglebeep.ogg", 0, 3},
    {Step::SOUND, "overheat", "sfx/overheat.ogg", 0, 2},
    {Step::SOUND, "hyperspaceEngine", "sfx/hyperspaceengine.ogg", 0, 1},
    {Step::SOUND, "hyperspaceEngineStop", "sfx/hyperspaceenginestop.ogg", 0, 1},
    {Step::SOUND, "balloonPop", "sfx/balloonpop.ogg", 0, 2},
    {Step::SOUND, "balloonDeflate", "sfx/balloondeflate.ogg", 0, 3},
    {Step::SOUND, "sleighBells", "sfx/sleighbells.ogg", 0, 3},
    {Step::SOUND, "needleScratch", "sfx/needlescratch.ogg", 0, 1},
    {Step::SOUND, "cometWhoosh", "sfx/cometwhoosh.ogg", 0, 1},
    {Step::SOUND, "doorBell", "sfx/doorbell.ogg", 0, 1},
    {Step::SOUND, "skid", "sfx/skid.ogg", 0, 1},
    {Step::SOUND, "bonk", "sfx/bonk.ogg", 0, 1},
    {Step::FONT, "fontTiny", "", 0, 0},
    {Step::FONT, "fontSmall", "", 0, 0},
    {Step::FONT, "fontSmallOutline", "", 0, 0},
    {Step::FONT, "fontMedium", "", 0, 0},
    {Step::FONT, "fontLarge", "", 0, 0},
    {Step::APPLY_SETTINGS, "", "", 0, 0},
    {Step::LANGUAGE_MODE, "", "", 0, 0},
    {Step::FINISH, "", "", 0, 0},
};
// performStep indexes the table without a bounds check and loadStuff stops at STEP_COUNT, so the
// two must agree. Adding or removing a row means changing the enum in the header as well, or the
// build stops here.
static_assert(std::size(kSteps) == Loader::STEP_COUNT, "one row per loader step");

// Frame origins given after loading (Skin::setOrigin codes; 0 puts the centre at the position).
struct FrameOrigin {
  const char* texture;
  int32_t frame;  // -1: every frame
  int32_t code;
};
// A texture may have several rows: hud has five, for frames 0 to 4. The names ending in _0 load
// the same files as their plain counterparts into Texture objects of their own, and the rows with
// code 0 then change the origin of one frame there: frame 1 for the gloves, frame 0 for the
// others.
const FrameOrigin kFrameOrigins[] = {
    {"autoConfigure", 0, 7},        {"hud", 0, 7},           {"hud", 1, 1},
    {"hud", 2, 3},                  {"hud", 3, 4},           {"hud", 4, 4},
    {"starfield", 0, 1},            {"starfieldHyperspace", 0, 1},
    {"gui-game-scoreboard", 0, 1},  {"medals", -1, 5},       {"energyPull", 0, 6},
    {"spark", 0, 6},                {"earth", 0, 2},         {"introEgg", 0, 5},
    {"bossClothesGloves_0", 1, 0},  {"bossClothesScarf_0", 0, 0},
    {"bossClothesBoots_0", 0, 0},   {"bossClothesCap_0", 0, 0},
    {"bossClothesPants_0", 0, 0},   {"bossClothesCoat_0", 0, 0},
    {"bossClothesShirt_0", 0, 0},   {"bossClothesUnderwear_0", 0, 0},
    {"bossClothesUndershirt_0", 0, 0},
};

struct FontSettings {
  const char* name;
  // Pointer to the member of Global that receives the font, so one function can fill different
  // fields. buildFont also compares it to pick the special cases for fontTiny and fontLarge.
  FontQuad* Global::*member;
  int32_t spaceWidth, letterSpacing, accentDropUpper, accentDropLower;
  bool bCacheable, bClearCacheToWhite;
  const char* textures;
};
const FontSettings kFonts[] = {
    {"fontTiny", &Global::fontTiny, 3, 1, 0, 0, true, true, "fontTinyTex"},
    {"fontSmall", &Global::fontSmall, 3, 1, 2, 4, true, true, "fontSmallTex"},
    {"fontSmallOutline", &Global::fontSmallOutline, 3, -1, 3, 5, true, false, "fontSmallOutlineTex"},
    {"fontMedium", &Global::fontMedium, 6, 0, 3, 5, true, true, "fontMediumTex"},
    {"fontLarge", &Global::fontLarge, 16, 1, 5, 11, false, false, "fontLargeTex"},
};

// Used by both loops that create glyph pages, so code-page pages and default ones are made with
// the same flags.
constexpr uint32_t kFontTextureFlags = 10;

// Applies every kFrameOrigins row that bears this name; a texture without a row keeps the origins
// its frames came with. A row whose frame number lies beyond the texture's last frame matches
// nothing and is passed over.
void setFrameOrigins(const std::string& name, Texture* texture) {
  for (const FrameOrigin& o : kFrameOrigins) {
    if (name != o.texture) continue;
    for (size_t i = 0; i < texture->frames.size(); ++i) {
      // The sign is tested before the cast, since size_t(-1) would be a huge index that equals no
      // i. With -1, as for medals, no frame is skipped; with hud and 2, only frame 2 gets past.
      if (o.frame >= 0 && size_t(o.frame) != i) continue;
      Skin* frame = texture->frames[i];
      if (o.code == 0)
        frame->origin = Vec3();
      else
        frame->setOrigin(o.code);
    }
  }
}

// Glyph pages "<prefix>%d" while the pattern's numbered file exists.
void loadFontPages(const char* pattern, const std::string& pathHead, const std::string& folder,
                   const std::string& resourcePrefix) {
  // Numbers start at 1 and must have no gaps, because the first missing file ends the search: with
  // pages 1, 2 and 4 present, page 4 is not loaded. A missing page 1 registers nothing. The
  // pattern must take two strings and then an integer, in that order.
  for (int i = 1;; ++i) {
    std::string path = stringFormat(pattern, pathHead.c_str(), folder.c_str(), i);
    if (!qov->fileManager->exists(path)) return;
    registerResource(new Texture(path, kFontTextureFlags), stringFormat("%s%d", resourcePrefix.c_str(), i));
  }
}

// Creates the font, copies its table settings, attaches the glyph pages and registers it under its
// own name. The pages must have been loaded by earlier steps, since only their name prefix is
// known here. The three branches differ in which pages are attached and in when, if at all,
// completeness is checked.
void buildFont(const FontSettings& settings) {
  auto* font = new FontQuad;
  application->*settings.member = font;
  font->defaultWidth = settings.spaceWidth;
  font->defaultSpacing = settings.letterSpacing;
  font->accentBaseUpper = settings.accentDropUpper;
  font->accentBaseLower = settings.accentDropLower;
  font->bCacheEnabled = settings.bCacheable;
  font->bClearCacheToWhite = settings.bClearCacheToWhite;
  std::string textures = settings.textures;
  // The tiny font takes page 1 alone, fontTinyTex1, and gets neither composite characters nor a
  // completeness check.
  if (settings.member == &Global::fontTiny) {
    font->addSourceTexture(static_cast<Texture*>(qov->resourceManager->find(textures + "1")), 0xFFFF);
  } else if (settings.member == &Global::fontLarge) {
    // Checked before its composite characters exist: its own pages must hold every character.
    font->addSourceTextures(textures);
    application->verifyFontCompleteness(font);
    font->addCompositeChars();
  } else {
    font->addSourceTextures(textures);
    // Composite characters are added first here, so the check runs with them already in the font;
    // fontLarge does it the other way round.
    font->addCompositeChars();
    application->verifyFontCompleteness(font);
  }
  registerResource(font, settings.name);
}

// Needs step 2 to have registered musicMenu as a SoundStream, because the cast is unchecked.
// Without an audio system no music is started and loading goes on.
void startMenuMusic() {
  if (!qov->audio) return;
  // The stored volume is divided by 24, so 12 gives 0.5 and 24 gives 1.0. It is set before
  // playback begins, so the music does not start at another level.
  qov->audio->setMasterVolume(float(application->hstRecord->musicVolume / 24.0));
  qov->audio->playMusic(static_cast<SoundStream*>(qov->resourceManager->find("musicMenu")));
}

void applyDisplayAndSettings() {
  // The display's actual state is written over the saved choice before applySettings runs, so the
  // record already agrees with the screen at that point. Without a graphics object the record
  // keeps its value.
  if (qov->pQovGraphics) application->hstRecord->bFullScreen = qov->pQovGraphics->bFullScreen;
  applySettings();
}

}  // namespace

void registerResource(QovBase* resource, const std::string& name) {
  application->resourceHolder->appendChild(resource);
  qov->resourceManager->addResource(name, resource);
}

// Frames are named but not appended to the holder; only the texture itself is. A hud texture with
// five frames can be found as hud and as hud:0 to hud:4. Font pages skip this and go straight to
// registerResource.
void registerTexture(const std::string& name, Texture* texture) {
  registerResource(texture, name);
  for (size_t i = 0; i < texture->frames.size(); ++i)
    qov->resourceManager->addResource(stringFormat("%s:%d", name.c_str(), int(i)), texture->frames[i]);
}

// Tries the code page's own glyph pages first and falls back on the default ones; in multilanguage
// mode only the default ones are tried. For code page X and folder font-small, the search starts
// at gfx/font/X/font-small-1.tga, then gfx/font/X/extra-font-small-1.tga, and the default pages
// start at gfx/font/font-small-1.tga.
void loadFontTextures(const std::string& baseName, const std::string& folder) {
  if (!qov->bMultilanguage) {
    const std::string codePage = qov->language->get(qov->singleLanguage, TextId::LANGUAGECODEPAGE);
    if (!codePage.empty()) {
      // The file manager's archive is shared state: it is pointed at the code-page archive only
      // for the two page loads and set back to the main one below. Without that, later steps would
      // look for their files with the code-page archive still selected.
      qov->fileManager->useWad(getDataArchiveName() + "." + codePage);
      loadFontPages("gfx/font/%s/%s-%d.tga", codePage, folder, baseName);
      // Registered under baseName plus Extra, so these pages do not collide with the main ones:
      // fontSmallTexExtra1 stands beside fontSmallTex1.
      loadFontPages("gfx/font/%s/extra-%s-%d.tga", codePage, folder, baseName + "Extra");
      qov->fileManager->useWad(getDataArchiveName());
    }
  }
  // Page 1 decides the matter: if the code page supplied it, the default pages are not loaded, as
  // they would reuse the same names. Extra pages alone do not prevent the fallback.
  if (qov->resourceManager->find(baseName + "1", false)) return;
  for (int i = 1;; ++i) {
    std::string path = stringFormat("gfx/font/%s-%d.tga", folder.c_str(), i);
    if (!qov->fileManager->exists(path)) return;
    registerResource(new Texture(path, kFontTextureFlags), stringFormat("%s%d", baseName.c_str(), i));
  }
}

// The progress bar's texture is not in kSteps, so it must be registered before a Loader is
// constructed. Nothing from the table is loaded here; that work begins with the first tick.
Loader::Loader() {
  bDeleteWhenDone = 1;
  bEscapeEnds = 0;
  if (qov->bDebugLocked) bPointerVisible = 0;
  bNoIdleTimeout = 1;
  clearColor = 0xFF000000;
  qovLog("Loader::Loader", "Loading resources...");
  progressBar = new ProgressBar(static_cast<Texture*>(qov->resourceManager->find("gui-game-progressBar")), 0, 1);
  appendChild(progressBar);
  // Counting mode returns the total without performing a step. The total must be set before the
  // first tick, which divides by it.
  stepCount = loadStuff(true);
}

Loader::~Loader() = default;

void Loader::tickContents(double, double) {
  QovBase::tick(time, dt);
  // One step per tick, so the bar can move between files and a slow file holds up only its own
  // tick. The step runs before the bar is set, so the bar shows completed work: after step 60 it
  // stands at 60 / 240 = 0.25.
  int32_t step = loadStuff(false);
  progressBar->setValue(float(step) / float(stepCount));
}

int32_t Loader::loadStuff(bool bCounting) {
  // A counting call and a call after the last step both leave here with 240 and change nothing.
  if (bCounting || stepCounter >= STEP_COUNT) return STEP_COUNT;
  // Raised before the work, so step numbers start at 1: the first call turns 0 into 1 and performs
  // kSteps[0]. While a step runs, stepCounter already holds its number.
  ++stepCounter;
  performStep(stepCounter);
  return stepCounter;
}

void Loader::performStep(int32_t number) {
  const Step& step = kSteps[number - 1];
  switch (step.kind) {
    case Step::NOTHING:
      break;
    case Step::MUSIC:
      // The looping flag lets one file serve two names: musicWin loops, musicWinNoLoop does not.
      registerResource(new SoundStream(step.path, step.a != 0), step.name);
      break;
    case Step::START_MUSIC:
      startMenuMusic();
      break;
    case Step::SOUND: {
      auto* sound = new Sound(step.path, step.a != 0, step.b);
      registerResource(sound, step.name);
      // The name is a char pointer, so it is turned into a std::string to compare the text, not
      // the address. Only pop gets its interval set here, and it is set on the same object that
      // was just registered.
      if (std::string(step.name) == "pop") sound->minInterval = 0.025;
      break;
    }
    case Step::TEXTURE: {
      auto* texture = new Texture(step.path, uint32_t(step.a));
      registerTexture(step.name, texture);
      // The origins change through the same Skin pointers that were just registered as name:i, so
      // a lookup by frame name sees them too.
      setFrameOrigins(step.name, texture);
      break;
    }
    case Step::FONT_TEXTURES:
      loadFontTextures(step.name, step.path);
      break;
    case Step::FONT:
      // Finds the settings by comparing text. A name missing from kFonts builds no font and
      // reports nothing, so a new font needs a row in both tables.
      for (const FontSettings& font : kFonts)
        if (std::string(step.name) == font.name) buildFont(font);
      break;
    case Step::APPLY_SETTINGS:
      applyDisplayAndSettings();
      break;
    case Step::LANGUAGE_MODE:
      chooseLanguageMode();
      break;
    case Step::FINISH:
      // Reads defaultLanguage only now, because the language step may have replaced the value and
      // a press on a LanguageFlag may have set it since.
      qov->language->setCurrentLanguage(qov->defaultLanguage);
      application->initPostLoader();
      bDone = 1;
      break;
  }
}

// Settles qov->defaultLanguage ahead of the last step, which uses it. Single-language mode takes
// singleLanguage; multilanguage mode keeps the present choice if it is in range and otherwise
// opens the selection screen.
void Loader::chooseLanguageMode() {
  if (!qov->bMultilanguage) {
    qov->defaultLanguage = qov->singleLanguage;
    qovLog("Loader::loadStuff", "Single language mode (%d).", qov->defaultLanguage);
    return;
  }
  // Valid choices are 0 to 4; anything else becomes -1, the mark for no choice. A value of 7 turns
  // into -1 and leads to the selection screen, while 3 is kept and returns below.
  if (qov->defaultLanguage < 0 || qov->defaultLanguage > 4) qov->defaultLanguage = -1;
  qovLog("Loader::loadStuff", "Multilanguage mode (%d).", qov->defaultLanguage);
  if (qov->defaultLanguage >= 0) return;
  application->contextManager->addContext(new ContextLanguageSelect);
}

// The textures, sounds, streams and font pages of the steps, in step order (tests compare them
// with the data manifest).
std::vector<Loader::Resource> Loader::listResources() {
  // Only the table is read; nothing is loaded or registered, and neither qov nor application is
  // touched.
  std::vector<Resource> list;
  for (const Step& step : kSteps) {
    switch (step.kind) {
      case Step::MUSIC: list.push_back({"music", step.name, step.path, step.a, 0}); break;
      case Step::SOUND: list.push_back({"sound", step.name, step.path, step.a, step.b}); break;
      case Step::TEXTURE: list.push_back({"texture", step.name, step.path, step.a, 0}); break;
      // One entry stands for the whole set. The numbered pages are not listed, because their count
      // is known only once the files are looked for.
      case Step::FONT_TEXTURES: list.push_back({"fontset", step.name, step.path, 0, 0}); break;
      case Step::FONT: list.push_back({"font", step.name, "", 0, 0}); break;
      // START_MUSIC lands here though its row has a name, because it only plays the stream that
      // step 2 created. The other kinds that reach this case have no resource to list.
      default: break;
    }
  }
  return list;
}
