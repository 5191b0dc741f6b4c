#pragma once
// The full engine headless (800 x 600 window, real input, audio and graphics) with the
// resources the menu widgets look up: frame textures, medals, logo, world map and push-pin
// frames made of opaque white cells, five bitmap fonts whose glyphs are white blocks
// (fontSmall 8 x 12, fontMedium 8 x 16, fontLarge 12 x 24, ...), and the "mouseClick" and "pop"
// sounds. A root context holds one screen; frames are driven by hand with a fixed time step and
// input arrives as SDL events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/Sound.h"
#include "engine/Context.h"
#include "engine/FileManager.h"
#include "engine/Qov.h"
#include "frontend/ContextManager.h"
#include "graphics/FontQuad.h"
#include "graphics/MemoryImageFile.h"
#include "graphics/QovGraphics.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "platform/d3d8/D3D8Display.h"
#include "platform/win32/Win32Window.h"
#include "platform/win32/Win32WindowSDL.h"
#include "support/FullEngine.h"
#include "support/GeneratedFont.h"

class WidgetFixture : public ::testing::Test {
protected:
  static constexpr double kFrame = 1.0 / 60.0;
  static constexpr float kHalfWidth = 400.0f, kHalfHeight = 300.0f;

  WidgetFixture() {
    folder.writeUserConfig(kWindowedGraphicsText);
    full = std::make_unique<FullEngine>(folder);
    qov->language->setCurrentLanguage(Language::ENGLISH);
    qov->timer.last = qov->timer.prev = 100.0;
    holder = new QovBase;
    addTexture("gui-game-editbox", makeGlyphTexture(2, 64, 50));
    addTexture("gui-game-button", makeGlyphTexture(3, 64, 50));
    addTexture("medals", makeGlyphTexture(13, 64, 64));
    addTexture("logo", makeGlyphTexture(4, 128, 32));
    addTexture("worldmap", makeGlyphTexture(1, 200, 100));
    addTexture("pushpin", makeGlyphTexture(2, 8, 8));
    addFont("fontTiny", 6, 8);
    addFont("fontSmall", 8, 12);
    addFont("fontSmallOutline", 8, 12);
    addFont("fontMedium", 8, 16);
    addFont("fontLarge", 12, 24);
    clickSound = addSound("mouseClick");
    popSound = addSound("pop");
    clickSound->lastPlayTime = popSound->lastPlayTime = kNotPlayed;
    root = new ContextManager;
    screen = new Context;
    root->addContext(screen);
    frame();
  }
  ~WidgetFixture() override {
    // Screens still stacked are unlinked by the root, not deleted.
    for (Context* top = root->getTopContext(); top; top = root->getTopContext()) {
      root->removeChild(top);
      delete top;
    }
    delete root;
    delete holder;
    qov->currentContext = nullptr;
    full.reset();
  }

  void addTexture(const std::string& name, Texture* texture) {
    holder->appendChild(texture);
    qov->resourceManager->addResource(name, texture);
    for (size_t i = 0; i < texture->frames.size(); ++i)
      qov->resourceManager->addResource(name + ":" + std::to_string(i), texture->frames[i]);
  }
  void addFont(const std::string& name, int width, int height) {
    Texture* glyphs = makeGlyphTexture(160, width, height);
    holder->appendChild(glyphs);
    FontQuad* font = new FontQuad;
    font->bCacheEnabled = false;
    font->addSourceTexture(glyphs, 0);
    holder->appendChild(font);
    qov->resourceManager->addResource(name, font);
  }
  Sound* addSound(const std::string& name) {
    std::string path = folder.path() + "/" + name + ".wav";
    writeSilentWav(path);
    qov->fileManager->bForceDisk = true;
    Sound* sound = new Sound(path, false, 2);
    qov->fileManager->bForceDisk = false;
    holder->appendChild(sound);
    qov->resourceManager->addResource(name, sound);
    return sound;
  }
  static void writeSilentWav(const std::string& path) {
    const uint32_t frames = 441, bytes = frames * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + bytes);
    auto put = [&](uint32_t value, int n) {
      for (int i = 0; i < n; ++i) out.push_back(uint8_t(value >> (8 * i)));
    };
    auto tag = [&](const char* text) { out.insert(out.end(), text, text + 4); };
    tag("RIFF");
    put(36 + bytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(44100, 4);
    put(44100 * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(bytes, 4);
    out.resize(out.size() + bytes, 0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  }

  // Adds an object to the screen and returns it.
  template <class T>
  T* add(T* object) {
    screen->appendChild(object);
    return object;
  }

  // One frame: the events pushed so far reach the input, the root ticks with dt and draws.
  void frame(double dt = kFrame) {
    qov->timer.prev = qov->timer.last;
    qov->timer.last += dt;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    qov->input->update();
    root->frameTick(0.0, 0.0);
    render();
  }
  void frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  void render() {
    IDirect3DDevice8* device = qov->pQovGraphics->dxDevice;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    root->frameRender();
    device->EndScene();
  }

  Uint32 windowId() const { return SDL_GetWindowID(sdlWindowOf(full->window)); }
  // Moves the pointer to the screen point (x, y) (origin at the centre, y up) in one frame.
  void pointAt(float x, float y) {
    const Vec3& p = qov->input->pointer;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId();
    // The system pointer's place in the window (y down), in the picture's rectangle there.
    const RECT picture = D3D8Display::pictureInWindow(static_cast<HWND>(qov->hWindowHandle));
    const float width = float(picture.right - picture.left), height = float(picture.bottom - picture.top);
    event.motion.x = int(float(picture.left) + (x + kHalfWidth) * width / (2 * kHalfWidth));
    event.motion.y = int(float(picture.top) + (kHalfHeight - y) * height / (2 * kHalfHeight));
    event.motion.xrel = int(x + kHalfWidth - p.x);
    event.motion.yrel = -int(y + kHalfHeight - p.y);
    SDL_PushEvent(&event);
    frame();
  }
  // A button event that reaches the input in the next frame, with whatever else is pushed before it.
  void pushMouseButton(Uint8 button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId();
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
  }
  void mouseButton(bool down) {
    pushMouseButton(SDL_BUTTON_LEFT, down);
    frame();
  }
  void click() {
    mouseButton(true);
    mouseButton(false);
  }
  // A key event that reaches the input in the next frame, with whatever else is pushed before it;
  // `repeat`: the system's auto-repeat of a held key.
  void pushKey(SDL_Scancode scancode, bool down, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&event);
  }
  // A text event for the next frame, as the layout delivers it with a key's press (an input
  // method's composition with SDL_TEXTEDITING).
  void pushText(const char* text, Uint32 type = SDL_TEXTINPUT) {
    SDL_Event event{};
    event.type = type;
    event.text.windowID = windowId();
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    SDL_PushEvent(&event);
  }
  void key(SDL_Scancode scancode, bool down) {
    pushKey(scancode, down);
    frame();
  }
  void type(SDL_Scancode scancode) {
    key(scancode, true);
    key(scancode, false);
  }
  // A click sound was started since the last call.
  bool takeClickSound() { return takeSound(clickSound); }
  bool takeSound(Sound* sound) {
    bool played = sound->lastPlayTime != kNotPlayed;
    sound->lastPlayTime = kNotPlayed;
    return played;
  }

  // The back buffer's pixel at the screen point (x, y) (origin at the centre, y up), RGB only.
  uint32_t pixelAt(float x, float y) {
    bool ok = false;
    std::unique_ptr<MemoryImageFile> image(qov->pQovGraphics->grabBackBuffer(&ok));
    EXPECT_TRUE(ok);
    int px = int(x + kHalfWidth), py = int(kHalfHeight - y);
    return image->pixel(px, py) & 0x00FFFFFFu;
  }

  static constexpr double kNotPlayed = -1000.0;
  FullEngineFolder folder;
  std::unique_ptr<FullEngine> full;
  QovBase* holder = nullptr;
  Sound* clickSound = nullptr;
  Sound* popSound = nullptr;
  ContextManager* root = nullptr;
  Context* screen = nullptr;
};
