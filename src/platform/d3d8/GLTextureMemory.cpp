/*
 * Finds a texture memory figure by asking the GL driver through one vendor extension after
 * another. The first positive answer wins; an extension that is missing or reports nothing useful
 * passes control to the next, and a fixed default ends the chain. Answers in KiB or MiB become
 * bytes, capped to 32 bits, and travel with the name of their source.
 */
#include "platform/d3d8/GLTextureMemory.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr GLenum GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX = 0x9049;  // KiB
constexpr GLenum TEXTURE_FREE_MEMORY_ATI = 0x87FC;                       // 4 values, the first the total free KiB
constexpr int RENDERER_VIDEO_MEMORY_MESA = 0x8187;                       // MiB

// A plain cast would wrap: 8 GiB would become 0 instead of 0xFFFFFFFF.
uint32_t capped(unsigned long long bytes) { return static_cast<uint32_t>(std::min<unsigned long long>(bytes, 0xFFFFFFFFu)); }

// GLX_MESA_query_renderer on an X11 window whose current context is GLX (MiB; 0 when not).
unsigned long long mesaRendererMegabytes(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL needs the version filled in before the call, to know which layout of the struct the caller
  // has.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  using CurrentContext = void* (*)();
  using Extensions = const char* (*)(void* display, int screen);
  using QueryInteger = int (*)(int attribute, unsigned int* value);
  auto current = reinterpret_cast<CurrentContext>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
  auto extensions = reinterpret_cast<Extensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
  auto query = reinterpret_cast<QueryInteger>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
  // A function address alone does not prove support, so the extension string is checked as well.
  if (!current || !extensions || !query || !current()) return 0;
  Display* display = info.info.x11.display;
  const char* names = extensions(display, DefaultScreen(display));
  if (!names || !std::strstr(names, "GLX_MESA_query_renderer")) return 0;
  unsigned int megabytes = 0;
  return query(RENDERER_VIDEO_MEMORY_MESA, &megabytes) ? megabytes : 0;
}

}  // namespace

namespace GLTextureMemory {

Figure query(SDL_Window* window) {
  if (SDL_GL_ExtensionSupported("GL_NVX_gpu_memory_info")) {
    GLint kilobytes = 0;
    glGetIntegerv(GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, &kilobytes);
    // The ull factor widens the product: 6291456 KiB is 6442450944 bytes, too many for 32 bits.
    if (kilobytes > 0) return {capped(kilobytes * 1024ull), "GL_NVX_gpu_memory_info"};
  }
  if (SDL_GL_ExtensionSupported("GL_ATI_meminfo")) {
    // The driver writes four values, so the array needs all four places though one is used.
    GLint values[4] = {};
    glGetIntegerv(TEXTURE_FREE_MEMORY_ATI, values);
    if (values[0] > 0) return {capped(values[0] * 1024ull), "GL_ATI_meminfo"};
  }
  if (unsigned long long megabytes = mesaRendererMegabytes(window))
    return {capped(megabytes * 1024 * 1024), "GLX_MESA_query_renderer"};
  return {DEFAULT_BYTES, "default"};
}

}  // namespace GLTextureMemory
