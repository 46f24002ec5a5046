#pragma once

#include <cstdint>

#include "platform/gfx/GfxDevice.h"

// The OpenGL 3.3 core backend of the graphics device.
//
// Window code: call prepareGLWindowAttributes() before SDL_CreateWindow and
// create the window with SDL_WINDOW_OPENGL; then setPlatformNativeWindow()
// (platform/Display.h) and choose the backend with
//     selectGfxBackend(GfxBackend::OpenGL);
// before the first Graphics is made. prepareGLWindowAttributes() sets:
//     SDL_GL_CONTEXT_MAJOR_VERSION 3, SDL_GL_CONTEXT_MINOR_VERSION 3,
//     SDL_GL_CONTEXT_PROFILE_MASK core, SDL_GL_DOUBLEBUFFER 1,
//     SDL_GL_DEPTH_SIZE 24, SDL_GL_STENCIL_SIZE 8.
// The back buffer is an off-screen target stretched to the window at
// present; when the window's drawable is exactly the back buffer's size the
// device draws into the window directly (same picture, no copy).
//
// The device creates its context on platformNativeWindow() and makes it
// current on the thread that creates it. makeGfxDevice() gives the engine
// that device behind a render thread (GfxThreadedDevice.h): the context is
// current there, and the engine's drawing thread only records. Texture
// creation, upload and release work from any thread: the GL side of them is
// done on the context's thread when the texture is next used.
// Without a window, or without an OpenGL 3.3 core context, the device
// fails to create: Graphics reports the error and stays not ready.
void prepareGLWindowAttributes();

// Whether makeGfxDevice() puts the OpenGL device behind a render thread. On
// by default on the desktop, never in the browser (the page's thread owns
// the context); TARROWIND_RENDER_THREAD=0 in the environment turns it off.
// Read when a device is made.
void setOpenGLRenderThread(bool enabled);
bool openGLRenderThreadWanted();

// OpenGL has no lost device: the device always answers "ready". Tests force
// the next answers to "lost" or "not reset" to drive the reset path; a reset
// answers "ready" again.
void forceOpenGLCooperativeLevel(GfxResult result);

// Square, axis-aligned textured quads go out as point sprites (same pixels,
// a sixth of the vertices). On by default; tests and benchmarks turn it off
// to compare. Read when a batch is drawn.
void setOpenGLQuadSprites(bool enabled);
// How many quads have gone out as sprites since the program started.
uint64_t openGLQuadSpritesDrawn();

// Opaque sprites (opaque picture, opaque colour) go out front to back under a
// depth test, the translucent ones after them, so hidden pixels are skipped;
// the picture is the same. On by default; tests and benchmarks turn it off
// to compare.
void setOpenGLFrontToBack(bool enabled);
// How many sprites have gone out in a front-to-back run since the program
// started.
uint64_t openGLSpritesDrawnFrontToBack();
// Within such a run, sprites that later opaque sprites cover completely are
// not drawn at all (same picture). On by default; off to compare.
void setOpenGLHideCoveredSprites(bool enabled);
// How many sprites have been left out that way since the program started.
uint64_t openGLCoveredSpritesHidden();
