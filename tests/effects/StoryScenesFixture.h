#pragma once
// The cut-scene fixture plus every picture, sound and music the story scenes look up, and the
// application object, so that a scene's fade reaches the root's screen fade. Music streams are
// made silent (no decoder), so what a scene starts or fades shows as the audio layer's current
// music. Helpers run a scene on its own clock and read back the narrator lines and bubbles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/QovAudio.h"
#include "audio/SoundStream.h"
#include "effects/ContextCutscene.h"
#include "effects/CutsceneFixture.h"
#include "effects/SpeechBubble.h"
#include "frontend/GameApplication.h"
#include "frontend/ScreenWipe.h"
#include "game/TextLayer.h"
#include "game/TextLetter.h"
#include "graphics/FontQuad.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "platform/d3d8/D3DDeviceImpl.h"

class StoryScenesFixture : public CutsceneFixture {
protected:
  StoryScenesFixture() {
    static const Sheet sheets[] = {
        {"starfield", 1, 64, 64},     {"starfieldHyperspace", 1, 64, 64}, {"sun", 1, 32, 32},
        {"sunCorona", 1, 32, 32},     {"saturn", 1, 32, 16},              {"billboard", 1, 32, 16},
        {"enterprise", 1, 32, 16},    {"earth", 1, 64, 64},               {"introEgg", 1, 16, 20},
        {"splatWhite", 1, 32, 32},    {"splatZidi", 1, 32, 32},           {"underConstruction", 1, 32, 16},
        {"roadSignFood", 1, 16, 16},  {"mapMarker", 1, 8, 8},
    };
    for (const Sheet& s : sheets) addTexture(s.name, makeGlyphTexture(s.frames, s.width, s.height));
    for (const char* name : {"eggSplat", "glassSqueak", "skid", "cometWhoosh", "hyperspaceEngine", "needleScratch"})
      addSound(name)->lastPlayTime = kNotPlayed;
    theme = addMusic("musicTheme");
    zidi = addMusic("musicZidi");
    app = std::make_unique<GameApplication>();
    app->contextManager = root;
    fade().value = fade().target = 0.0f;
    // Scenes play on clients, where sounds of game objects are heard.
    clientRole = std::make_unique<NetRole>();
    clientRole->isServer = false;
    THEROLE = clientRole.get();
  }
  ~StoryScenesFixture() override {
    THEROLE = nullptr;
    clientRole.reset();
    qov->audio->playMusic(nullptr);
    app->contextManager = nullptr;
    app.reset();
  }

  SoundStream* addMusic(const std::string& name) {
    const std::string path = folder.path() + "/" + name + ".ogg";
    writeSilentWav(path);
    qov->fileManager->bForceDisk = true;
    const bool bMute = qov->audio->bMute;
    qov->audio->bMute = true;
    auto* stream = new SoundStream(path, true);
    qov->audio->bMute = bMute;
    qov->fileManager->bForceDisk = false;
    holder->appendChild(stream);
    qov->resourceManager->addResource(name, stream);
    return stream;
  }

  Sound* sound(const char* name) { return static_cast<Sound*>(qov->resourceManager->find(name)); }
  ScreenWipe& fade() { return *root->screenWipe; }
  SoundStream* music() { return qov->audio->pCurrentMusic; }

  // Ticks the scene with steps of dt until its clock reaches `until` (its last step ends there).
  void runUntil(ContextCutscene& scene, double until, double dt = 1.0 / 30.0) {
    for (int guard = 0; scene.time + 1e-9 < until && guard < 100000; guard++)
      step(scene, std::min(dt, until - scene.time));
  }
  // Ticks with steps of dt until the scene is done; its clock then.
  double runToEnd(ContextCutscene& scene, double dt, double limit) {
    for (int guard = 0; !scene.bDone && scene.time < limit && guard < 100000; guard++) step(scene, dt);
    return scene.time;
  }

  // The text a narrator line shows, rebuilt from its letters' glyphs.
  static std::string shown(TextLayer* line) {
    std::string text;
    for (BasicLink* link = line->firstChild; link; link = link->next) {
      auto* letter = static_cast<TextLetter*>(QovBase::fromLink(link));
      char c = letter->pSkin ? '?' : ' ';
      for (int code = 0; code < 256; code++) {
        const FontQuad::SymbolData* symbol = line->font->record(code);
        if (symbol && symbol->pGlyphQuad && symbol->pGlyphQuad == letter->pSkin) {
          c = static_cast<char>(code);
          break;
        }
      }
      text += c;
    }
    return text;
  }
  // Lines 3, 2, 1 (top to bottom) that show something, joined by "|".
  static std::string narration(ContextCutscene& scene) {
    std::string text;
    for (TextLayer* line : {scene.pMessenger3, scene.pMessenger2, scene.pMessenger1}) {
      const std::string piece = shown(line);
      if (piece.empty()) continue;
      text += (text.empty() ? "" : "|") + piece;
    }
    return text;
  }
  // The child appended to the stage `back` places before the last one (a bubble right after the
  // event that made it).
  static SpeechBubble* newest(ContextCutscene& scene, int back = 0) {
    BasicLink* link = scene.pStage->lastChild;
    for (; link && back > 0; back--) link = link->prev;
    return static_cast<SpeechBubble*>(QovBase::fromLink(link));
  }
  // A bubble's wrapped lines joined by spaces (wrapping drops the breaking spaces).
  static std::string joined(const SpeechBubble& bubble) {
    std::string text;
    for (std::string line : bubble.lines) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      text += (text.empty() ? "" : " ") + line;
    }
    return text;
  }
  // A text with its line breaks as spaces, to compare with `joined`.
  static std::string flat(std::string text) {
    for (char& c : text)
      if (c == '|') c = ' ';
    return text;
  }
  // The text of a text id in the current language.
  static std::string text(int id) { return qov->language->get(id); }

  // Draws the scene into a cleared back buffer; true when GL reported no error and something
  // was drawn.
  bool drawsCleanly(ContextCutscene& scene) {
    IDirect3DDevice8* device = qov->pQovGraphics->dxDevice;
    device->impl->makeCurrent();
    while (glGetError() != GL_NO_ERROR) {
    }
    const unsigned before = device->impl->drawCalls;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    scene.frameRender();
    device->EndScene();
    const GLenum error = glGetError();
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));
    return error == GL_NO_ERROR && device->impl->drawCalls > before;
  }

  std::unique_ptr<GameApplication> app;
  std::unique_ptr<NetRole> clientRole;
  SoundStream* theme = nullptr;
  SoundStream* zidi = nullptr;
};
