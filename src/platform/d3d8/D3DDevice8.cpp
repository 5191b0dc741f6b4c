// The device: D3D state kept as values, draws collected on the CPU (world transform and the
// stage-0 colour arguments applied per vertex) and sent to GL in one call per run of draws that
// share texture and states. The back buffer is a framebuffer object of the presentation size;
// Present scales it onto the window, aspect kept, with black bars where the aspects differ. Full
// screen is a window over the display at the desktop's mode: no display mode is ever switched.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/d3d8/D3D8Display.h"
#include "platform/d3d8/D3DDeviceImpl.h"
#include "platform/d3d8/GLTextureMemory.h"
#include "platform/lifetime/DisplayWait.h"
#include "platform/win32/Win32WindowSDL.h"

namespace {

// Shared by every device in the process. cooperativeLevel turns it into a loss that lasts until
// Reset, even after the flag is cleared.
bool forcedLost = false;
// Also shared by the devices. It is part of the draw key, so draws made before and after a change
// never end up in one batch.
bool discardingPixels = false;

D3DMATRIX identityMatrix() {
  D3DMATRIX m = {};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

GLenum blendFactor(DWORD blend) {
  switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    // D3DBLEND_ONE arrives here too, along with values that have no case above.
    default: return GL_ONE;
  }
}

GLenum compareFunc(DWORD func) {
  // Indexed by the D3DCMP value, which runs from 1 (NEVER) to 8 (ALWAYS). Entry 0 belongs to no
  // comparison and lets every pixel pass, as do values beyond the table.
  static const GLenum funcs[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                 GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return func <= D3DCMP_ALWAYS ? funcs[func] : GL_ALWAYS;
}

// Stage 0 reduced to "texture or not" times a product of diffuse (bit 1) and texture factor (bit 2).
// A stage that reads an unbound texture passes the diffuse colour, as the fixed-function rule says.
D3DDeviceImpl::Channel evalChannel(DWORD op, DWORD arg1, DWORD arg2, bool bHasTexture) {
  auto reads = [](DWORD arg) { return (arg & 0xF) == D3DTA_TEXTURE; };
  // Only the arguments the operation uses count: SELECTARG1 with a texture in arg2 does not read
  // the texture.
  bool bReadsTexture = (op == D3DTOP_SELECTARG1 && reads(arg1)) ||
                       (op == D3DTOP_SELECTARG2 && reads(arg2)) ||
                       (op != D3DTOP_SELECTARG1 && op != D3DTOP_SELECTARG2 && (reads(arg1) || reads(arg2)));
  if (op == D3DTOP_DISABLE || (bReadsTexture && !bHasTexture)) return {false, 1};
  // The low four bits choose the source; modifier bits above them are masked off. CURRENT at stage
  // 0 is the diffuse colour, so it shares the default with DIFFUSE.
  auto term = [](DWORD arg) -> D3DDeviceImpl::Channel {
    switch (arg & 0xF) {
      case D3DTA_TEXTURE: return {true, 0};
      case D3DTA_TFACTOR: return {false, 2};
      default: return {false, 1};
    }
  };
  D3DDeviceImpl::Channel a = term(arg1), b = term(arg2);
  if (op == D3DTOP_SELECTARG1) return a;
  if (op == D3DTOP_SELECTARG2) return b;
  // The remaining operations are taken as a product. MODULATE of TEXTURE and CURRENT gives {true,
  // 1}; MODULATE of TFACTOR and DIFFUSE gives {false, 3}.
  return {a.bTexture || b.bTexture, static_cast<uint8_t>(a.factors | b.factors)};
}

// Multiplies the chosen factors for one 8-bit channel, shift being its place in the colour. With
// both bits set and both channels at 128, 255 becomes 128 and then 128 * 128 / 255 = 64, rounded
// down. With no factor the result is 255, which leaves a texture unchanged when GL multiplies by
// it.
uint8_t channelProduct(uint8_t factors, int shift, D3DCOLOR diffuse, D3DCOLOR tfactor) {
  unsigned value = 255;
  if (factors & 1) value = value * ((diffuse >> shift) & 0xFF) / 255;
  if (factors & 2) value = value * ((tfactor >> shift) & 0xFF) / 255;
  return static_cast<uint8_t>(value);
}

}  // namespace

D3DDeviceImpl::D3DDeviceImpl(IDirect3DDevice8* owner) : owner(owner) {}

// Needs a window made with SDL_WINDOW_OPENGL. On failure the object may be half built; the
// destructor copes with that by testing window and context separately.
bool D3DDeviceImpl::create(HWND focusWindow, const D3DPRESENT_PARAMETERS& parameters) {
  window = static_cast<SDL_Window*>(D3D8Display::sdlWindow(focusWindow));
  if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return false;
  // SDL reads these attributes when it creates the context, so they must be set before that call.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
  context = SDL_GL_CreateContext(window);
  if (!context) return false;
  SDL_GL_MakeCurrent(window, context);
  glGenFramebuffers(1, &framebuffer);
  glGenRenderbuffers(1, &colorBuffer);
  // The three arrays stay enabled for the life of the context; flush sets only their pointers.
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // Needs the context current and the framebuffer names made, hence its place at the end.
  applyPresentation(parameters);
  return true;
}

D3DDeviceImpl::~D3DDeviceImpl() {
  // Textures can outlive the device. Their GL names die with the context, so both the name and the
  // back pointer are cleared to keep them from being used later.
  for (IDirect3DTexture8* texture : textures) {
    texture->glName = 0;
    texture->device = nullptr;
  }
  if (window) D3D8Display::setPictureSize(window, 0, 0);
  if (context) {
    SDL_GL_MakeCurrent(window, context);
    glDeleteRenderbuffers(1, &colorBuffer);
    glDeleteFramebuffers(1, &framebuffer);
    SDL_GL_DeleteContext(context);
  }
}

// Puts back the Direct3D defaults: everything zero first, then the states whose default is
// something else. Texture and vertex buffer are unbound as well, so a caller has to set its states
// again after Reset. Collected vertices are not touched; applyPresentation has emptied the batch
// before it comes here.
void D3DDeviceImpl::resetStates() {
  std::fill(std::begin(renderStates), std::end(renderStates), 0u);
  std::fill(std::begin(stageStates), std::end(stageStates), 0u);
  renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
  renderStates[D3DRS_LIGHTING] = 1;
  renderStates[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  stageStates[D3DTSS_COLOROP] = D3DTOP_MODULATE;
  stageStates[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  stageStates[D3DTSS_COLORARG2] = D3DTA_CURRENT;
  stageStates[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
  stageStates[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
  stageStates[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
  stageStates[D3DTSS_ADDRESSU] = stageStates[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
  stageStates[D3DTSS_MAGFILTER] = stageStates[D3DTSS_MINFILTER] = D3DTEXF_POINT;
  world = view = projection = identityMatrix();
  bMatricesDirty = true;
  texture = nullptr;
  stream = nullptr;
  // With no key to compare, the next draw records a new one.
  bHaveKey = false;
}

// Shared by create and Reset; the context must be current. Draws still waiting are dropped, not
// sent, because they belong to the old back buffer.
void D3DDeviceImpl::applyPresentation(const D3DPRESENT_PARAMETERS& parameters) {
  batch.clear();
  presentation = parameters;
  // A size of 0 is raised to 1, so the buffer has storage and applyMatrices can divide by it.
  width = std::max<UINT>(1, parameters.BackBufferWidth);
  height = std::max<UINT>(1, parameters.BackBufferHeight);
  bool bFullScreen = !parameters.Windowed;
  SDL_SetWindowFullscreen(window, bFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  D3D8Display::setPictureSize(window, static_cast<int>(width), static_cast<int>(height));
  // The swap waits for the display's refresh only in full screen with INTERVAL_ONE; windowed
  // presentation does not wait.
  SDL_GL_SetSwapInterval(bFullScreen && parameters.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_ONE ? 1 : 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
  // New storage for the same renderbuffer name: the old picture is gone and the new contents are
  // undefined until drawn or cleared.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
  glViewport(0, 0, width, height);
  // Also marks the matrices dirty, which is needed here because their half-pixel shift depends on
  // the new size.
  resetStates();
  bNeedsReset = false;
}

// A GL context lives as long as its window: losing the focus, being minimised (by the player,
// the window manager or SDL) or a display-mode switch takes nothing from it, full screen or not.
// So the device goes on drawing in the background, and only the test hook loses it.
HRESULT D3DDeviceImpl::cooperativeLevel() {
  // The loss is latched: once the hook is released, the answer is DEVICENOTRESET until
  // applyPresentation clears bNeedsReset. The flag is set only when this is called while the hook
  // is on.
  if (forcedLost) {
    bNeedsReset = true;
    return D3DERR_DEVICELOST;
  }
  return bNeedsReset ? D3DERR_DEVICENOTRESET : D3D_OK;
}

void D3DDeviceImpl::makeCurrent() {
  // Several devices may each have a context; switching only when another one is current spares the
  // cost on the usual path.
  if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
}

void D3DDeviceImpl::setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& matrix) {
  // World changes need no flush, because appendVertex has already applied the matrix to the
  // vertices collected so far. Objects with different world matrices can therefore share one GL
  // call.
  if (state == D3DTS_WORLD) {
    world = matrix;
    return;
  }
  D3DMATRIX& target = state == D3DTS_VIEW ? view : projection;
  // Setting the same matrix again must not break the batch.
  if (std::memcmp(&target, &matrix, sizeof matrix) == 0) return;
  // View and projection are loaded only when the batch is sent, so the waiting draws have to go
  // out before the old values are replaced.
  flush();
  target = matrix;
  bMatricesDirty = true;
}

// Gathers what GL must have set for a draw; equal keys mean two draws can share a batch. The
// texture factor is left out because it is multiplied into the vertex colours, so changing it
// alone starts no new batch.
D3DDeviceImpl::DrawKey D3DDeviceImpl::currentKey(GLenum mode) const {
  DrawKey key = {};
  bool bHasTexture = texture != nullptr;
  key.color = evalChannel(stageStates[D3DTSS_COLOROP], stageStates[D3DTSS_COLORARG1],
                          stageStates[D3DTSS_COLORARG2], bHasTexture);
  key.alpha = evalChannel(stageStates[D3DTSS_ALPHAOP], stageStates[D3DTSS_ALPHAARG1],
                          stageStates[D3DTSS_ALPHAARG2], bHasTexture);
  // A texture that neither channel reads is left out, so binding another one does not split such
  // draws.
  key.texture = (key.color.bTexture || key.alpha.bTexture) ? texture : nullptr;
  key.mode = mode;
  key.bBlend = renderStates[D3DRS_ALPHABLENDENABLE] != 0;
  key.srcBlend = renderStates[D3DRS_SRCBLEND];
  key.destBlend = renderStates[D3DRS_DESTBLEND];
  key.bAlphaTest = renderStates[D3DRS_ALPHATESTENABLE] != 0;
  key.alphaFunc = renderStates[D3DRS_ALPHAFUNC];
  key.alphaRef = renderStates[D3DRS_ALPHAREF] & 0xFF;
  key.cullMode = renderStates[D3DRS_CULLMODE];
  key.bDiscardPixels = discardingPixels;
  // The sampler states stay zero for untextured draws, so differences in them do not split a batch
  // either.
  if (key.texture) {
    key.magFilter = stageStates[D3DTSS_MAGFILTER];
    key.minFilter = stageStates[D3DTSS_MINFILTER];
    key.addressU = stageStates[D3DTSS_ADDRESSU];
    key.addressV = stageStates[D3DTSS_ADDRESSV];
  }
  return key;
}

// Reads one 24-byte vertex (position at 0, diffuse at 12, texture coordinates at 16) and appends
// it with the world transform and colour factors applied. Copying with memcpy makes no demand on
// the alignment of the source.
void D3DDeviceImpl::appendVertex(const uint8_t* source, const DrawKey& key, D3DCOLOR tfactor) {
  float p[3], uv[2];
  D3DCOLOR diffuse;
  std::memcpy(p, source, 12);
  std::memcpy(&diffuse, source + 12, 4);
  std::memcpy(uv, source + 16, 8);
  GLVertex v;
  // Row vector times matrix with an implied w of 1, so row 3 holds the translation: x = 1 under an
  // identity matrix whose m[3][0] is 10 becomes 11. All four components are kept for GL.
  for (int c = 0; c < 4; c++)
    v.position[c] = p[0] * world.m[0][c] + p[1] * world.m[1][c] + p[2] * world.m[2][c] + world.m[3][c];
  v.color[0] = channelProduct(key.color.factors, 16, diffuse, tfactor);
  v.color[1] = channelProduct(key.color.factors, 8, diffuse, tfactor);
  v.color[2] = channelProduct(key.color.factors, 0, diffuse, tfactor);
  v.color[3] = channelProduct(key.alpha.factors, 24, diffuse, tfactor);
  v.uv[0] = uv[0];
  v.uv[1] = uv[1];
  batch.push_back(v);
}

// Adds the primitives to the batch, sending the old batch first if its key differs. Strips and
// fans are unrolled into separate lines or triangles, which lets draws of different types join one
// call. The vertices are copied, so the caller may reuse its memory on return.
void D3DDeviceImpl::draw(D3DPRIMITIVETYPE type, const uint8_t* vertices, UINT stride, UINT primitiveCount) {
  // Draws on a lost device, or on one waiting for Reset, are dropped without an error.
  if (cooperativeLevel() != D3D_OK || primitiveCount == 0) return;
  GLenum mode = type == D3DPT_POINTLIST ? GL_POINTS
                : (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) ? GL_LINES
                                                                      : GL_TRIANGLES;
  DrawKey key = currentKey(mode);
  if (!bHaveKey || !(key == batchKey)) {
    // flush uses batchKey, so it has to run before the new key is stored.
    flush();
    batchKey = key;
    bHaveKey = true;
  }
  D3DCOLOR tfactor = renderStates[D3DRS_TEXTUREFACTOR];
  auto add = [&](UINT index) { appendVertex(vertices + index * stride, key, tfactor); };
  for (UINT i = 0; i < primitiveCount; i++) {
    switch (type) {
      case D3DPT_POINTLIST: add(i); break;
      case D3DPT_LINELIST: add(2 * i); add(2 * i + 1); break;
      case D3DPT_LINESTRIP: add(i); add(i + 1); break;
      case D3DPT_TRIANGLELIST: add(3 * i); add(3 * i + 1); add(3 * i + 2); break;
      case D3DPT_TRIANGLESTRIP:  // every other triangle reversed, so all keep the strip's winding
        // Three triangles of a strip come out as (0, 1, 2), (2, 1, 3), (2, 3, 4).
        if (i & 1) { add(i + 1); add(i); add(i + 2); } else { add(i); add(i + 1); add(i + 2); }
        break;
      // Vertex 0 is common to the fan: three triangles are (0, 1, 2), (0, 2, 3), (0, 3, 4).
      case D3DPT_TRIANGLEFAN: add(0); add(i + 1); add(i + 2); break;
    }
  }
}

// Leaves the texture bound with its GL copy up to date. Storage is made at the first draw that
// uses the texture, with the whole image; after that only the dirty rectangle is sent.
void D3DDeviceImpl::uploadTexture(IDirect3DTexture8* t) {
  if (!t->glName) {
    glGenTextures(1, &t->glName);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_BGRA, GL_UNSIGNED_BYTE, t->texels.data());
    t->bDirty = false;
    return;
  }
  glBindTexture(GL_TEXTURE_2D, t->glName);
  if (!t->bDirty) return;
  // texels holds the full image, so GL is told its row length and where the rectangle starts in
  // it. For a rectangle from (16, 8) in a texture 64 wide, GL skips 8 rows of 64 pixels and then
  // 16 pixels.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, t->width);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, t->dirty.left);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, t->dirty.top);
  glTexSubImage2D(GL_TEXTURE_2D, 0, t->dirty.left, t->dirty.top, t->dirty.right - t->dirty.left,
                  t->dirty.bottom - t->dirty.top, GL_BGRA, GL_UNSIGNED_BYTE, t->texels.data());
  // Back to GL's defaults, on which the full upload above relies.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  t->bDirty = false;
}

// Sets the GL state for a key. The state is written in full for the features in use, so the result
// does not depend on what the last batch left behind.
void D3DDeviceImpl::applyKey(const DrawKey& key) {
  if (key.texture) {
    glEnable(GL_TEXTURE_2D);
    uploadTexture(key.texture);
    // No mipmaps are uploaded, so the minifying filter must be one that uses none; GL would treat
    // the texture as incomplete otherwise.
    auto filter = [](DWORD f) { return f == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST; };
    auto address = [](DWORD a) {
      return a == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : a == D3DTADDRESS_MIRROR ? GL_MIRRORED_REPEAT : GL_REPEAT;
    };
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter(key.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter(key.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, address(key.addressU));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, address(key.addressV));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // The vertex colour already holds the product of diffuse and texture factor, so GL has only to
    // multiply it by the texture or pass it on. Colour and alpha choose separately: a texture may
    // supply alpha alone while the colour comes from the vertices.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, key.color.bTexture ? GL_MODULATE : GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, key.alpha.bTexture ? GL_MODULATE : GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_TEXTURE);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  if (key.bBlend) {
    glEnable(GL_BLEND);
    glBlendFunc(blendFactor(key.srcBlend), blendFactor(key.destBlend));
  } else {
    glDisable(GL_BLEND);
  }
  if (key.bAlphaTest) {
    glEnable(GL_ALPHA_TEST);
    // The reference is an 8-bit value and GL takes 0 to 1: 128 becomes about 0.502.
    glAlphaFunc(compareFunc(key.alphaFunc), key.alphaRef / 255.0f);
  } else {
    glDisable(GL_ALPHA_TEST);
  }
  if (key.cullMode == D3DCULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {  // Direct3D culls by the winding seen on screen, as GL does; only the names differ
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The state names the winding to remove and GL is told the one to keep, so CCW makes clockwise
    // faces the front.
    glFrontFace(key.cullMode == D3DCULL_CCW ? GL_CW : GL_CCW);
  }
}

void D3DDeviceImpl::applyMatrices() {
  if (!bMatricesDirty) return;
  // Row-vector D3D matrices are GL's column-major memory of the transposed matrix, so they load
  // as they are. The fix-up maps D3D clip z (0..w) to GL's (-w..w) and moves pixel centres to
  // integer coordinates: half a back-buffer pixel right and down.
  const float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0,
                         1.0f / width, -1.0f / height, -1, 1};
  // GL applies the last matrix multiplied first, so a clip position comes out of the projection
  // and then goes through the fix-up. There z becomes 2z - w, taking 0 to -w and w to w. The shift
  // is multiplied by w too and so survives the perspective division: at a width of 800 it is 1/800
  // of a range that is 2 wide, half a pixel.
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(fix);
  glMultMatrixf(&projection.m[0][0]);
  glMatrixMode(GL_MODELVIEW);
  // Only the view goes here, since the vertices already carry the world transform.
  glLoadMatrixf(&view.m[0][0]);
  bMatricesDirty = false;
}

// Sends the batch as one GL call and empties it. batchKey stays, so a following draw with the same
// key goes on under it. Whatever must see the finished back buffer, or changes something the
// waiting draws depend on, has to call this first.
void D3DDeviceImpl::flush() {
  if (batch.empty()) return;
  makeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  applyMatrices();
  applyKey(batchKey);
  // While pixels are discarded, states and textures are still brought up to date and the call is
  // still counted; only the drawing is left out.
  if (!batchKey.bDiscardPixels) {
    // The pointers lead into batch itself, and glDrawArrays reads them before it returns, so the
    // batch can be cleared right after.
    glVertexPointer(4, GL_FLOAT, sizeof(GLVertex), batch[0].position);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GLVertex), batch[0].color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(GLVertex), batch[0].uv);
    glDrawArrays(batchKey.mode, 0, static_cast<GLsizei>(batch.size()));
  }
  batch.clear();
  drawCalls++;
}

void D3DDeviceImpl::clear(D3DCOLOR color) {
  // Earlier draws must reach GL before the clear; sent afterwards, they would appear on top of it.
  flush();
  if (discardingPixels) return;
  makeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // The colour is packed as 0xAARRGGBB: 0xFF800000 gives red 0.502, green and blue 0 and alpha 1.
  glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
               (color >> 24) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

HRESULT D3DDeviceImpl::present() {
  // A device that still waits for Reset gets the same answer as a lost one.
  if (cooperativeLevel() != D3D_OK) return D3DERR_DEVICELOST;
  // Comes before the wait below, because sending the batch reads textures and other state of the
  // game.
  flush();
  makeCurrent();
  // The window's buffer and the swap wait on the display (the GL driver asks the X server for
  // the window's size and waits for its answer): the game's state is let go meanwhile.
  DisplayWait wait;
  int drawableWidth = 0, drawableHeight = 0;
  SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
  // If coveredArea supplies an area, its size takes the place of the one SDL reported.
  if (SDL_Rect area{}; coveredArea(window, area)) drawableWidth = area.w, drawableHeight = area.h;
  const RECT picture = D3D8Display::letterbox(drawableWidth, drawableHeight, int(width), int(height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The window's buffer is cleared only if the picture leaves part of it uncovered; otherwise the
  // copy overwrites it entirely.
  if (picture.right - picture.left != drawableWidth || picture.bottom - picture.top != drawableHeight) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);  // the bars
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // letterbox counts from the top and GL from the bottom, so the vertical edges are taken from the
  // drawable height. For {0, 32, 1280, 992} in a height of 1024 the copy runs from 1024 - 992 = 32
  // to 1024 - 32 = 992.
  glBlitFramebuffer(0, 0, width, height, picture.left, drawableHeight - picture.bottom, picture.right,
                    drawableHeight - picture.top, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  SDL_GL_SwapWindow(window);
  // Drawing goes back to the back buffer, away from the window.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  return D3D_OK;
}

// Copies the back buffer, with the waiting draws included, to pixels, top row first. The caller
// must provide room for width * height values.
void D3DDeviceImpl::readBackBuffer(uint32_t* pixels) {
  flush();
  makeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  std::vector<uint32_t> rows(static_cast<size_t>(width) * height);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  for (UINT y = 0; y < height; y++) {  // GL rows run bottom-up
    const uint32_t* source = &rows[static_cast<size_t>(height - 1 - y) * width];
    uint32_t* dest = pixels + static_cast<size_t>(y) * width;
    // Alpha is forced to opaque, whatever blending left in the buffer.
    for (UINT x = 0; x < width; x++) dest[x] = source[x] | 0xFF000000u;
  }
}

// Must be called before the texels change: waiting draws upload them only when they are sent, and
// would otherwise show the new contents.
void D3DDeviceImpl::textureChanged(IDirect3DTexture8* t) {
  if (bHaveKey && batchKey.texture == t) flush();
}

// Sends the draws that still need the texture, then removes the device's references to it. The
// texels and the GL name must still be valid at this point.
void D3DDeviceImpl::textureDestroyed(IDirect3DTexture8* t) {
  textureChanged(t);
  // The key survives a flush. Left in place, it could match a later texture that happens to be
  // allocated at the same address.
  if (bHaveKey && batchKey.texture == t) bHaveKey = false;
  if (texture == t) texture = nullptr;
  textures.erase(t);
  // A texture that was never drawn has no GL name, and then the context need not be made current.
  if (t->glName) {
    makeCurrent();
    glDeleteTextures(1, &t->glName);
  }
}

// ---- the public device

void IDirect3DDevice8::forceDeviceLost(bool bLost) { forcedLost = bLost; }

// Applies to draws made from now on; those already collected carry the earlier setting in their
// key.
void IDirect3DDevice8::discardPixels(bool bDiscard) { discardingPixels = bDiscard; }

IDirect3DDevice8::IDirect3DDevice8(HWND window, const D3DPRESENT_PARAMETERS& parameters)
    : impl(new D3DDeviceImpl(this)) {
  // A constructor returns no error, so failure is shown by a null impl. Callers must ask isReady
  // first, as the other methods use impl without testing it.
  if (!impl->create(window, parameters)) {
    delete impl;
    impl = nullptr;
  }
}

IDirect3DDevice8::~IDirect3DDevice8() { delete impl; }

bool IDirect3DDevice8::isReady() const { return impl != nullptr; }

HRESULT IDirect3DDevice8::TestCooperativeLevel() { return impl->cooperativeLevel(); }

UINT IDirect3DDevice8::GetAvailableTextureMem() {
  impl->makeCurrent();
  const GLTextureMemory::Figure figure = GLTextureMemory::query(impl->window);
  textureMemorySource = figure.source;
  return figure.bytes;
}

// Refused while the test hook holds the device lost. Success ends the lost state, returns the
// render states, matrices and bindings to their defaults and leaves the back buffer undefined.
// Textures stay usable, since the GL context is kept.
HRESULT IDirect3DDevice8::Reset(D3DPRESENT_PARAMETERS* parameters) {
  if (!parameters) return D3DERR_INVALIDCALL;
  if (forcedLost) return D3DERR_DEVICELOST;
  impl->makeCurrent();
  impl->applyPresentation(*parameters);
  return D3D_OK;
}

HRESULT IDirect3DDevice8::Present(const RECT*, const RECT*, HWND, const void*) { return impl->present(); }

// There is a single back buffer, so only index 0 exists. Each call makes a new surface object of
// the current back buffer size.
HRESULT IDirect3DDevice8::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) {
  if (!surface || index != 0) return D3DERR_INVALIDCALL;
  *surface = new IDirect3DSurface8(IDirect3DSurface8::BACK_BUFFER, this, nullptr, impl->width, impl->height);
  return D3D_OK;
}

// As the original call, it tells nothing: a display that takes no ramp keeps its own.
void IDirect3DDevice8::SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp) {
  if (ramp) D3D8Display::setGammaRamp(impl->window, ramp->red, ramp->green, ramp->blue);
}

// Makes only the CPU side; uploadTexture creates the GL texture at the first draw. Levels, usage,
// format and pool are not used.
HRESULT IDirect3DDevice8::CreateTexture(UINT width, UINT height, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                        IDirect3DTexture8** texture) {
  if (!texture || width == 0 || height == 0) return D3DERR_INVALIDCALL;
  GLint maxSize = 0;
  impl->makeCurrent();
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // Refused here, because the upload that would fail comes much later and reports nothing.
  if (static_cast<GLint>(width) > maxSize || static_cast<GLint>(height) > maxSize) return D3DERR_OUTOFVIDEOMEMORY;
  *texture = new IDirect3DTexture8(this, width, height);
  // The set lets the device's destructor detach textures that are still alive.
  impl->textures.insert(*texture);
  return D3D_OK;
}

HRESULT IDirect3DDevice8::CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8** buffer) {
  if (!buffer || length == 0) return D3DERR_INVALIDCALL;
  *buffer = new IDirect3DVertexBuffer8(length);
  return D3D_OK;
}

HRESULT IDirect3DDevice8::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
  // One format only, which matches the four bytes per pixel that CopyRects assumes.
  if (!surface || width == 0 || height == 0 || format != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
  *surface = new IDirect3DSurface8(IDirect3DSurface8::IMAGE, this, nullptr, width, height);
  return D3D_OK;
}

// Copies rectangles without scaling. No source rectangles means the whole surface once, whatever
// count says; no destination points means the same position as in the source. Each rectangle is
// checked just before it is copied, so those before a bad one stay copied.
HRESULT IDirect3DDevice8::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count,
                                    IDirect3DSurface8* dest, const POINT* destPoints) {
  if (!source || !dest || !source->pixels() || !dest->pixels()) return D3DERR_INVALIDCALL;
  RECT whole = {0, 0, static_cast<LONG>(source->width), static_cast<LONG>(source->height)};
  if (!sourceRects) count = 1;
  for (UINT i = 0; i < count; i++) {
    const RECT& r = sourceRects ? sourceRects[i] : whole;
    const POINT& p = destPoints ? destPoints[i] : POINT{r.left, r.top};
    LONG w = r.right - r.left, h = r.bottom - r.top;
    // Right and bottom are exclusive: {0, 0, 64, 64} fits a 64 x 64 surface exactly, and only at
    // point (0, 0) of a destination of that size.
    if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > static_cast<LONG>(source->width) ||
        r.bottom > static_cast<LONG>(source->height) || p.x < 0 || p.y < 0 ||
        p.x + w > static_cast<LONG>(dest->width) || p.y + h > static_cast<LONG>(dest->height))
      return D3DERR_INVALIDCALL;
    // The texture is told which area will change before the pixels are written.
    if (dest->texture) dest->texture->touch({p.x, p.y, p.x + w, p.y + h});
    for (LONG y = 0; y < h; y++)
      std::memcpy(dest->pixels() + (p.y + y) * dest->width + p.x,
                  source->pixels() + (r.top + y) * source->width + r.left, w * 4);
  }
  return D3D_OK;
}

HRESULT IDirect3DDevice8::BeginScene() { return D3D_OK; }

HRESULT IDirect3DDevice8::EndScene() {
  // Draws of a scene reach GL by its end, even if no Present follows.
  impl->flush();
  return D3D_OK;
}

HRESULT IDirect3DDevice8::Clear(DWORD, const void*, DWORD flags, D3DCOLOR color, float, DWORD) {
  // Only the colour target is cleared, as the framebuffer has no depth or stencil buffer. On a
  // lost device nothing happens and the call still succeeds.
  if ((flags & D3DCLEAR_TARGET) && impl->cooperativeLevel() == D3D_OK) impl->clear(color);
  return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  impl->setTransform(state, *matrix);
  return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  *matrix = state == D3DTS_WORLD ? impl->world : state == D3DTS_VIEW ? impl->view : impl->projection;
  return D3D_OK;
}

HRESULT IDirect3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  // No flush is needed: the waiting draws have their own copy of the states in batchKey. The new
  // value counts from the next draw, and setting a state and putting it back in between costs no
  // batch.
  impl->renderStates[state] = value;
  return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state >= D3DRS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = impl->renderStates[state];
  return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTexture(DWORD stage, IDirect3DTexture8* texture) {
  if (stage != 0) return D3DERR_INVALIDCALL;
  // Kept as a plain pointer without taking a reference; textureDestroyed clears it when the
  // texture goes away. Null is allowed and unbinds.
  impl->texture = texture;
  return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
  // Settings for other stages are accepted and dropped, since only stage 0 is drawn.
  if (stage == 0) impl->stageStates[type] = value;
  return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (type >= D3DTSS_COUNT || !value || stage != 0) return D3DERR_INVALIDCALL;
  *value = impl->stageStates[type];
  return D3D_OK;
}

HRESULT IDirect3DDevice8::ValidateDevice(DWORD* passes) {
  if (passes) *passes = 1;
  // The operations from DISABLE to MODULATE are the ones evalChannel tells apart; others are
  // reported here as unsupported.
  auto supported = [](DWORD op) { return op >= D3DTOP_DISABLE && op <= D3DTOP_MODULATE; };
  if (!supported(impl->stageStates[D3DTSS_COLOROP])) return D3DERR_UNSUPPORTEDCOLOROPERATION;
  if (!supported(impl->stageStates[D3DTSS_ALPHAOP])) return D3DERR_UNSUPPORTEDALPHAOPERATION;
  return D3D_OK;
}

HRESULT IDirect3DDevice8::SetVertexShader(DWORD fvf) {
  // The one vertex layout that appendVertex reads: position (12 bytes), diffuse (4) and one pair
  // of texture coordinates (8), 24 bytes in all.
  if (fvf != (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT IDirect3DDevice8::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  if (stream != 0 || stride != 24) return D3DERR_INVALIDCALL;
  // A plain pointer again, read at each DrawPrimitive; with null, DrawPrimitive refuses to draw.
  impl->stream = buffer;
  return D3D_OK;
}

namespace {
// How many vertices a draw reads: three triangles take 9 as a list but 5 as a strip or fan. An
// unknown type gives 0, which the callers refuse.
UINT verticesFor(D3DPRIMITIVETYPE type, UINT count) {
  switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count + 2;
  }
  return 0;
}
}  // namespace

HRESULT IDirect3DDevice8::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  UINT needed = verticesFor(type, primitiveCount);
  // The range must lie inside the buffer: a fan of two triangles from vertex 10 reads 4 vertices
  // and needs (10 + 4) * 24 = 336 bytes.
  if (!impl->stream || needed == 0 ||
      (static_cast<size_t>(startVertex) + needed) * 24 > impl->stream->data.size())
    return D3DERR_INVALIDCALL;
  impl->draw(type, impl->stream->data.data() + startVertex * 24, 24, primitiveCount);
  return D3D_OK;
}

// Draws straight from the caller's memory. Its length is not known here, so the caller must supply
// verticesFor(type, primitiveCount) vertices of 24 bytes.
HRESULT IDirect3DDevice8::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  if (!vertices || stride != 24 || verticesFor(type, primitiveCount) == 0) return D3DERR_INVALIDCALL;
  impl->draw(type, static_cast<const uint8_t*>(vertices), stride, primitiveCount);
  return D3D_OK;
}

void IDirect3DDevice8::readBackBuffer(uint32_t* pixels) { impl->readBackBuffer(pixels); }
