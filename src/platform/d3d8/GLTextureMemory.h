#pragma once
// Free texture memory as the GL driver reports it, through whichever of the vendor queries it
// offers (GL_NVX_gpu_memory_info, GL_ATI_meminfo, GLX_MESA_query_renderer); 256 MiB when none
// does. The window's GL context must be current.
#include <cstdint>

struct SDL_Window;

namespace GLTextureMemory {

constexpr uint32_t DEFAULT_BYTES = 256u * 1024u * 1024u;

struct Figure {
  uint32_t bytes;      // capped at the 32-bit range of the device call
  const char* source;  // the extension's name, or "default"
};

Figure query(SDL_Window* window);

}  // namespace GLTextureMemory
