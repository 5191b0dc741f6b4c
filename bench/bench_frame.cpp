// One dense frame of play through the real scene code: the engine on a hidden 800 x 600 window,
// the generated archive loaded by the Loader, a solo session (server and client roles), and a
// wave of 80 didozids, 300 eggs and 1,000 particles; each frame ticks the whole tree and draws
// it (ending with glFinish). In the same run, interleaved, the floor: the same number of
// textured, blended quads covering the same number of pixels (counted by an occlusion query on
// one scene frame), drawn with plain batched OpenGL (one array, one draw call) in a second
// context with its own framebuffer on the same window.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "effects/ParticleSpray.h"
#include "enemies/Didozid.h"
#include "enemies/Egg.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "frontend/ContextManager.h"
#include "frontend/GameApplication.h"
#include "frontend/Loader.h"
#include "frontend/ProfileManager.h"
#include "game/ContextNetManager.h"
#include "game/GameClientRole.h"
#include "game/GameServerRole.h"
#include "game/EnemySpawner.h"
#include "game/GameController.h"
#include "game/MyRootObject.h"
#include "graphics/QovGraphics.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "platform/d3d8/D3D8Display.h"
#include "platform/d3d8/d3d8.h"
#include "InterleavedTiming.h"
#include "PlainGlTarget.h"
#include "platform/d3d8/D3DDeviceImpl.h"
#include "../tests/support/EditionConfig.h"

namespace {

namespace fs = std::filesystem;
using Clock = InterleavedTiming::Clock;

constexpr int WIDTH = 800, HEIGHT = 600;
constexpr int ENEMIES = 80, SHOTS = 300, PARTICLES = 1000, SPRAYS = 10;
constexpr int WARM_UP = 10, FRAMES = 30, REPETITIONS = 5;
constexpr double DT = 1.0 / 60.0;

// A data folder of its own (current directory too) with the archives beside the program.
fs::path makeFolder() {
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path folder = fs::temp_directory_path() / ("qz5_bench_frame_" + std::to_string(getpid()));
  fs::create_directories(folder / "3.72");
  for (const char* archive : {"QZ5.dat", "QZ5.dat.1250"}) fs::create_symlink(bin / archive, folder / archive);
  std::ofstream(folder / "QZ5.cfg.static", std::ios::binary) << singleLanguageEditionConfig();
  std::ofstream(folder / "3.72" / "QZ5.cfg", std::ios::binary)
      << "[QovGraphics]\r\nbFullScreen=No\r\nscreenWidth=800\r\nscreenHeight=600\r\n";
  setenv("U3_APP_DATA_PATH", folder.c_str(), 1);
  fs::current_path(folder);
  return folder;
}

// The game: engine, application, archive, and a solo session in play with its flow held still.
class Scene {
public:
  bool open(HWND window) {
    engine = new Qov(nullptr, window);
    app = new GameApplication();
    app->initPreLoader();
    root = app->contextManager;
    auto* loader = static_cast<Loader*>(root->getTopContext());
    for (int i = 0; i < Loader::STEP_COUNT && !loader->bDone; ++i) step(false);
    if (!loader->bDone) return false;
    GameController::hooks.onStateChange = [](GameController*) {};
    app->profileManager->createProfile("Bench");
    ContextNetManager::playerName = "Bench";
    manager = new ContextNetManager(ContextNetManager::GAME_LOCAL, false, false);
    app->activeNetManager = manager;
    root->addContext(manager);
    for (int i = 0; i < 600 && manager->state != ContextNetManager::PLAY; ++i) step(false);
    return manager->state == ContextNetManager::PLAY && controller(manager->server) && controller(manager->client);
  }
  void close() {
    delete app;
    delete engine;
  }

  static GameController* controller(NetRole* role) {
    auto* r = role ? static_cast<MyRootObject*>(role->root) : nullptr;
    return r ? r->gameController : nullptr;
  }

  // The dense wave: enemies and eggs made on the server (replicated to the client), the
  // particles on the client (effects are local to the peer that shows them).
  void populate() {
    NetRole* previous = THEROLE;
    THEROLE = manager->server;
    {
      ServerScope scope;
      GameController* gc = controller(manager->server);
      EnemySpawner spawner(WIDTH, HEIGHT);
      for (int i = 0; i < ENEMIES; ++i) {
        Didozid* d = spawner.didozid();
        EnemySpawner::place(d, Vec3(-360.0f + 80.0f * (i % 10), 260.0f - 40.0f * (i / 10), 0.0f), 0.0f, 0.0f);
        gc->layerEnemies->rpc_addChild(d);
      }
      std::mt19937 random(7);
      std::uniform_real_distribution<float> x(-380.0f, 380.0f), y(-100.0f, 280.0f), angle(0.0f, 6.28f);
      for (int i = 0; i < SHOTS; ++i) {
        auto* egg = new Egg();
        manager->server->registerObject(egg, 0);
        egg->construct(x(random), y(random), 0.0f, angle(random), 10.0f, false, true);
        egg->rpc_netPostReplicate();
        egg->rpc_netPostSpawn();
        gc->layerEnemyShots->rpc_addChild(egg);
      }
    }
    THEROLE = previous;
    GameController* client = controller(manager->client);
    for (int i = 0; i < SPRAYS; ++i)
      client->layerEffects->appendChild(new ParticleSpray(PARTICLES / SPRAYS, -300.0f + 60.0f * i, 0.0f, 0.0f, 40.0f,
                                                          160.0f, 0.0f, 6.2831855f, 0.2, 0xFFFFC040));
  }
  // Everything the wave left, on every peer.
  void clear() {
    NetRole* previous = THEROLE;
    THEROLE = manager->server;
    {
      ServerScope scope;
      GameController* gc = controller(manager->server);
      gc->layerEnemies->rpc_destroyChildren();
      gc->layerEnemyShots->rpc_destroyChildren();
    }
    THEROLE = previous;
    controller(manager->client)->layerEffects->destroyChildren();
  }

  // One frame: the whole tree ticks, and (when drawn) renders; returns the renderables drawn.
  // `tickMs` keeps the tick's share, `submitMs` the time to hand the draws to GL.
  int step(bool bDraw) {
    qov->timer.prev = qov->timer.last;
    qov->timer.last += DT;
    qov->frameNumber++;
    for (int& counter : qov->frameStats) counter = 0;
    const Clock::time_point start = Clock::now();
    root->frameTick(0.0, 0.0);
    tickMs = InterleavedTiming::millisecondsSince(start);
    if (!bDraw) return 0;
    IDirect3DDevice8* device = qov->pQovGraphics->dxDevice;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    root->frameRender();
    device->EndScene();
    submitMs = InterleavedTiming::millisecondsSince(start) - tickMs;
    glFinish();
    return qov->frameStats[Qov::STAT_RENDERABLES_DRAWN];
  }
  // One drawn frame counted by the device's GL: the fragments it rasterised and its draw calls.
  std::pair<GLuint, unsigned> countFrame() {
    D3DDeviceImpl* device = qov->pQovGraphics->dxDevice->impl;
    device->makeCurrent();
    const unsigned callsBefore = device->drawCalls;
    GLuint query = 0, fragments = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    step(true);
    device->makeCurrent();
    glEndQuery(GL_SAMPLES_PASSED);
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &fragments);
    glDeleteQueries(1, &query);
    return {fragments, device->drawCalls - callsBefore};
  }

  double tickMs = 0.0, submitMs = 0.0;
  Qov* engine = nullptr;
  GameApplication* app = nullptr;
  ContextManager* root = nullptr;
  ContextNetManager* manager = nullptr;
};

// The floor: n textured, blended squares in one array, one draw call, orthographic 800 x 600;
// together they cover `fragments` pixels, as the scene's frame does.
class Floor {
public:
  bool open(SDL_Window* window, int n, GLuint fragments) {
    if (!target.open(window, WIDTH, HEIGHT)) return false;
    const std::vector<uint32_t> texels(32 * 32, 0xC0FFFFFFu);
    target.useTexture(texels.data(), 32);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-WIDTH / 2.0, WIDTH / 2.0, -HEIGHT / 2.0, HEIGHT / 2.0, -1.0, 1.0);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(-390.0f, 390.0f), y(-290.0f, 290.0f);
    for (int i = 0; i < n; ++i) centres.push_back({x(random), y(random)});
    half = static_cast<float>(std::sqrt(static_cast<double>(fragments) / n)) / 2.0f;
    return true;
  }
  ~Floor() { target.close(); }
  // The quads are rebuilt every frame, as a scene's moving objects would be.
  void frame() {
    target.makeCurrent();
    glClear(GL_COLOR_BUFFER_BIT);
    vertices.clear();
    static const float corner[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, -1}};
    for (const auto& [cx, cy] : centres)
      for (const auto& c : corner) vertices.insert(vertices.end(), {cx + half * c[0], cy + half * c[1], (c[0] + 1) / 2, (c[1] + 1) / 2});
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), vertices.data() + 2);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 4));
    glFinish();
  }
  GLuint countFragments() {
    GLuint query = 0, fragments = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    frame();
    glEndQuery(GL_SAMPLES_PASSED);
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &fragments);
    glDeleteQueries(1, &query);
    return fragments;
  }

  PlainGlTarget target;
  float half = 8.0f;
  std::vector<std::pair<float, float>> centres;
  std::vector<float> vertices;
};

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path folder = makeFolder();
  HWND window = D3D8Display::createTestWindow(WIDTH, HEIGHT);
  if (!window) {
    std::fprintf(stderr, "no GL window: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  Scene scene;
  if (!scene.open(window)) {
    std::fprintf(stderr, "the game did not reach play\n");
    status = 1;
  } else {
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    InterleavedTiming timing;
    std::vector<double> tickTimes, submitTimes;
    int drawn = 0;
    std::pair<GLuint, unsigned> counted = {0, 0};
    GLuint floorFragments = 0;
    Floor floor;
    for (int r = 0; r < REPETITIONS && status == 0; ++r) {
      scene.populate();
      for (int i = 0; i < WARM_UP; ++i) drawn = scene.step(true);
      if (!floor.target.context) {
        counted = scene.countFrame();
        if (!floor.open(static_cast<SDL_Window*>(D3D8Display::sdlWindow(window)), drawn, counted.first)) {
          std::fprintf(stderr, "no plain GL context: %s\n", SDL_GetError());
          status = 1;
          break;
        }
        floorFragments = floor.countFragments();
      }
      for (int i = 0; i < FRAMES; ++i) {
        timing.pair([&] { drawn = scene.step(true); }, [&] { floor.frame(); });
        tickTimes.push_back(scene.tickMs);
        submitTimes.push_back(scene.submitMs);
      }
      scene.clear();
      for (int i = 0; i < WARM_UP; ++i) scene.step(false);
    }
    if (status == 0) {
      const double ms = timing.subjectMedian(), floorMs = timing.baselineMedian();
      std::printf("dense frame: %d enemies, %d shots, %d particles; %d renderables drawn\n", ENEMIES, SHOTS, PARTICLES,
                  drawn);
      std::printf("pixels drawn: scene %u in %u GL draw calls, floor %u in one\n", counted.first, counted.second,
                  floorFragments);
      std::printf("scene %.3f ms (worst %.3f; tick %.3f ms, draw submission %.3f ms), plain GL floor for %zu quads "
                  "%.3f ms\n",
                  ms, timing.subjectWorst(), InterleavedTiming::median(tickTimes),
                  InterleavedTiming::median(submitTimes),
                  floor.centres.size(), floorMs);
      std::printf("result: frame.dense.ms = %.3f\n", ms);
      std::printf("result: frame.dense.ratio = %.3f\n", timing.ratio());
    }
  }
  scene.close();
  D3D8Display::destroyTestWindow(window);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(folder);
  return status;
}
