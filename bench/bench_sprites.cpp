// N textured, individually transformed sprites per frame through the device (a world transform,
// the colour states, the texture and one strip from a vertex buffer per sprite, as drawables do),
// against the same picture drawn with plain batched OpenGL (transforms on the CPU, one array, one
// draw call) in a second context on the same window. Each frame ends with glFinish.
#include "InterleavedTiming.h"
#include "PlainGlTarget.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "platform/d3d8/D3D8Display.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx/d3dx8.h"

namespace {

// Draws the same sprites through a Direct3D 8 device and through hand-written OpenGL, then prints
// how long the first takes relative to the second. For each sprite count, main builds one vector
// of world matrices and gives it to both frame methods; the texels, the quad and the camera are
// shared too, so both are asked for the same picture. Warm-up frames come first, then both
// pictures are read back and compared, and only then does timing start. Too many differing pixels
// make the exit status 1, though the ratios are still printed.
constexpr int WIDTH = 800, HEIGHT = 600, TEXTURE_SIZE = 32;
constexpr int WARM_UP = 3, REPETITIONS = 15;

// The member order must match the vertex format set in DevicePath::open: position, packed ARGB
// colour, one texture coordinate pair, 24 bytes in all. QUAD is copied into the vertex buffer byte
// for byte.
struct Vertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};

// The colour is four separate bytes because glColorPointer reads them in the order red, green,
// blue, alpha, unlike the packed word in Vertex.
struct PlainVertex {
  float x, y, z;
  uint8_t color[4];
  float u, v;
};

// A round sprite: opaque centre, a half-transparent ring, transparent corners.
std::vector<uint32_t> spriteTexels() {
  std::vector<uint32_t> texels(TEXTURE_SIZE * TEXTURE_SIZE);
  for (int y = 0; y < TEXTURE_SIZE; y++)
    for (int x = 0; x < TEXTURE_SIZE; x++) {
      // Texel indices run from 0 to 31, so the centre lies at 15.5. Texel (16, 16) has r of about
      // 0.7 and becomes 0xFF808060; texel (0, 0) has r of about 21.9 and gets alpha 0.
      float dx = x - 15.5f, dy = y - 15.5f, r = std::sqrt(dx * dx + dy * dy);
      uint32_t alpha = r < 11 ? 255 : r < 15 ? 128 : 0;
      texels[y * TEXTURE_SIZE + x] = alpha << 24 | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x60;
    }
  return texels;
}

// World transforms of the sprites: scaled, rotated, spread over the 800 x 600 logical screen.
std::vector<D3DXMATRIX> spriteTransforms(int count) {
  // The fixed seed repeats the same layout on each run, so timings of different runs stay
  // comparable.
  std::mt19937 generator(7);
  std::uniform_real_distribution<float> x(-390, 390), y(-290, 290), angle(0, 6.28f), scale(0.5f, 1.5f);
  std::vector<D3DXMATRIX> transforms(count);
  for (D3DXMATRIX& m : transforms) {
    D3DXMATRIX s, r, t, sr;
    float k = scale(generator);
    D3DXMatrixScaling(&s, k, k, 1);
    D3DXMatrixRotationZ(&r, angle(generator));
    D3DXMatrixTranslation(&t, x(generator), y(generator), 0);
    // Vectors are rows here, so the leftmost matrix applies first: scale, rotate, then translate.
    // With the translation earlier, a sprite would swing around the world origin instead of its
    // own centre.
    D3DXMatrixMultiply(&sr, &s, &r);
    D3DXMatrixMultiply(&m, &sr, &t);
  }
  return transforms;
}

// Corners are in triangle-strip order: top left, top right, bottom left, bottom right.
// PlainPath::frame indexes them by position, so reordering them also affects its index list.
const Vertex QUAD[4] = {{-16, 16, 0, 0xFFFFFFFF, 0, 0},
                        {16, 16, 0, 0xFFFFFFFF, 1, 0},
                        {-16, -16, 0, 0xFFFFFFFF, 0, 1},
                        {16, -16, 0, 0xFFFFFFFF, 1, 1}};

// The game's projection and a camera that shows the logical screen.
void cameraMatrices(D3DXMATRIX& view, D3DXMATRIX& projection) {
  // The near plane is 2 by 1.5 at distance 1, so at the camera's distance of 400 the view spans
  // 800 by 600 units and one unit covers one pixel.
  D3DXMatrixPerspectiveLH(&projection, 2.0f, 1.5f, 1.0f, 1048576.0f);
  // The half-unit shift puts whole world coordinates on pixel edges, since Direct3D 8 has pixel
  // centres on integers.
  D3DXVECTOR3 eye(0.5f, -0.5f, -400.0f), at(0.5f, -0.5f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
}

class DevicePath {
public:
  // On failure, whatever was already created stays in the members and is released by the
  // destructor.
  bool open(HWND window) {
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return false;
    // Zeroing leaves the automatic depth buffer off, so overlapping sprites show in drawing order.
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = WIDTH;
    pp.BackBufferHeight = HEIGHT;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                 &pp, &device)))
      return false;
    D3DXMATRIX view, projection;
    cameraMatrices(view, projection);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
    // The game's render-state baseline, with bilinear filtering.
    const std::pair<D3DRENDERSTATETYPE, DWORD> renderStates[] = {
        {D3DRS_LIGHTING, FALSE},          {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ALPHAREF, 0},              {D3DRS_ALPHATESTENABLE, TRUE},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATER}, {D3DRS_CULLMODE, D3DCULL_NONE}};
    // The alpha test with reference 0 drops the fully transparent corners before blending; the
    // half-transparent ring passes and is blended.
    for (const auto& [state, value] : renderStates) device->SetRenderState(state, value);
    // Only the arguments and filters are set here; the operations that choose between the
    // arguments are set per sprite in frame.
    const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> stageStates[] = {
        {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
        {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {D3DTSS_MAGFILTER, D3DTEXF_LINEAR}, {D3DTSS_MINFILTER, D3DTEXF_LINEAR}};
    for (const auto& [state, value] : stageStates) device->SetTextureStageState(0, state, value);
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);

    std::vector<uint32_t> texels = spriteTexels();
    if (FAILED(D3DXCreateTexture(device, TEXTURE_SIZE, TEXTURE_SIZE, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)))
      return false;
    IDirect3DSurface8* level = nullptr;
    // GetSurfaceLevel adds a reference, which the Release after the upload gives back.
    texture->GetSurfaceLevel(0, &level);
    RECT source = {0, 0, TEXTURE_SIZE, TEXTURE_SIZE};
    D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, texels.data(), D3DFMT_A8R8G8B8, TEXTURE_SIZE * 4, nullptr,
                              &source, D3DX_FILTER_NONE, 0);
    level->Release();
    device->CreateVertexBuffer(sizeof QUAD, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                               D3DPOOL_MANAGED, &buffer);
    BYTE* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, QUAD, sizeof QUAD);
    buffer->Unlock();
    return true;
  }

  // Releases in reverse order of creation; the null checks cover an open that stopped halfway.
  ~DevicePath() {
    if (buffer) buffer->Release();
    if (texture) texture->Release();
    if (device) device->Release();
    if (d3d) d3d->Release();
  }

  void frame(const std::vector<D3DXMATRIX>& transforms) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
    device->BeginScene();
    for (const D3DXMATRIX& world : transforms) {
      // SELECTARG1 takes the texture alone and ignores the vertex colour, which matches the
      // baseline's modulation by white.
      device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);  // white sprites
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      device->SetTransform(D3DTS_WORLD, &world);
      device->SetTexture(0, texture);
      device->SetStreamSource(0, buffer, sizeof(Vertex));
      device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
    device->EndScene();
    // Waits for the drawing to complete, so the time covers rendering and not just queuing.
    // Nothing is presented, which leaves the picture in the back buffer for pixels().
    glFinish();
  }

  std::vector<uint32_t> pixels() {
    std::vector<uint32_t> p(WIDTH * HEIGHT);
    device->readBackBuffer(p.data());
    return p;
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  IDirect3DTexture8* texture = nullptr;
  IDirect3DVertexBuffer8* buffer = nullptr;
};

// The baseline: its own context and framebuffer object on the same window.
class PlainPath {
public:
  bool open(SDL_Window* window) {
    if (!target.open(window, WIDTH, HEIGHT)) return false;

    const std::vector<uint32_t> texels = spriteTexels();
    target.useTexture(texels.data(), TEXTURE_SIZE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);

    // D3D clip z to GL's and pixel centres on integer coordinates, then projection and view.
    D3DXMATRIX view, projection;
    cameraMatrices(view, projection);
    // Stored by columns, this gives x + w/800, y - w/600 and 2z - w. Depth 0..w becomes -w..w, and
    // the half-pixel shift cancels the camera's: world x = 0 has clip x -0.5 and w 400, and -0.5 +
    // 400/800 = 0.
    const float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 1.0f / WIDTH, -1.0f / HEIGHT, -1, 1};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(fix);
    // Direct3D's row-major, row-vector matrices have the same memory layout as OpenGL's
    // column-major ones, so no transpose is needed.
    glMultMatrixf(&projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&view.m[0][0]);
    return true;
  }

  ~PlainPath() { target.close(); }

  void frame(const std::vector<D3DXMATRIX>& transforms) {
    target.makeCurrent();
    glClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Clearing keeps the capacity, so after the warm-up the array no longer has to grow.
    vertices.clear();
    static const int strip[6] = {0, 1, 2, 1, 3, 2};
    for (const D3DXMATRIX& m : transforms)
      for (int k : strip) {
        const Vertex& q = QUAD[k];
        // The z terms of the product are left out because each quad corner has z = 0.
        vertices.push_back({q.x * m._11 + q.y * m._21 + m._41, q.x * m._12 + q.y * m._22 + m._42, m._43,
                            {255, 255, 255, 255}, q.u, q.v});
      }
    // The pointers are set on each frame because growth can move the array. Taking vertices[0]
    // requires at least one transform.
    glVertexPointer(3, GL_FLOAT, sizeof(PlainVertex), &vertices[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PlainVertex), vertices[0].color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(PlainVertex), &vertices[0].u);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    glFinish();
  }

  std::vector<uint32_t> pixels() {
    target.makeCurrent();
    std::vector<uint32_t> rows(WIDTH * HEIGHT), p(WIDTH * HEIGHT);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < HEIGHT; y++)
      for (int x = 0; x < WIDTH; x++) p[y * WIDTH + x] = rows[(HEIGHT - 1 - y) * WIDTH + x] | 0xFF000000u;
    return p;
  }

  PlainGlTarget target;
  std::vector<PlainVertex> vertices;
};

// Pixels whose channels differ by more than 2.
int differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int count = 0;
  for (size_t i = 0; i < a.size(); i++)
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)) > 2) {
        count++;
        break;
      }
  return count;
}

}  // namespace

int main() {
  // The final 0 keeps a driver already chosen in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  HWND window = D3D8Display::createTestWindow(WIDTH, HEIGHT);
  if (!window) {
    std::fprintf(stderr, "no GL window: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  {
    // The inner scope destroys both paths before the window they draw on.
    DevicePath device;
    PlainPath plain;
    if (!device.open(window) || !plain.open(static_cast<SDL_Window*>(D3D8Display::sdlWindow(window)))) {
      std::fprintf(stderr, "no device or context: %s\n", SDL_GetError());
      return 1;
    }
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::vector<std::pair<int, double>> ratios;
    for (int count : {500, 2000, 5000}) {
      std::vector<D3DXMATRIX> transforms = spriteTransforms(count);
      for (int i = 0; i < WARM_UP; i++) {
        device.frame(transforms);
        plain.frame(transforms);
      }
      int differing = differingPixels(device.pixels(), plain.pixels());
      InterleavedTiming timing;
      timing.run(REPETITIONS, [&] { device.frame(transforms); }, [&] { plain.frame(transforms); });
      std::printf("sprites %d: device %.3f ms, plain GL %.3f ms, %d pixels differ\n", count, timing.subjectMedian(),
                  timing.baselineMedian(), differing);
      // The limit is 480 of 480,000 pixels, which leaves room for small rasterisation differences
      // along edges.
      if (differing > WIDTH * HEIGHT / 1000) status = 1;  // not the same picture
      ratios.push_back({count, timing.ratio()});
    }
    for (const auto& [count, ratio] : ratios) std::printf("result: sprites.%d.ratio = %.3f\n", count, ratio);
  }
  D3D8Display::destroyTestWindow(window);
  return status;
}
