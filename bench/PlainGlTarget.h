#pragma once
// The plain-OpenGL baselines' own drawing target: a second GL context on the benchmark's window,
// drawing into a colour framebuffer object of the given size (never the window), so the
// device under test keeps its context and back buffer.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <cstdint>

class PlainGlTarget {
public:
  // Creates the context and the framebuffer and leaves the context current; false without GL.
  bool open(SDL_Window* w, int width, int height) {
    window = w;
    context = SDL_GL_CreateContext(window);
    if (!context) return false;
    SDL_GL_MakeCurrent(window, context);
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colorBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    glViewport(0, 0, width, height);
    return true;
  }
  // A square BGRA texture with bilinear filtering, bound, with texturing and alpha blending on.
  void useTexture(const uint32_t* texels, int size) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  // Frees the texture and the target (the context is made current for it).
  void close() {
    if (!context) return;
    SDL_GL_MakeCurrent(window, context);
    glDeleteTextures(1, &texture);
    glDeleteRenderbuffers(1, &colorBuffer);
    glDeleteFramebuffers(1, &framebuffer);
    SDL_GL_DeleteContext(context);
    context = nullptr;
  }
  void makeCurrent() { SDL_GL_MakeCurrent(window, context); }

  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint framebuffer = 0, colorBuffer = 0, texture = 0;
};
