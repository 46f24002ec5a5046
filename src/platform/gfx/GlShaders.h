#pragma once

#include <string>

#include "platform/gfx/GlFunctions.h"

// The OpenGL device's shader programs. Vertices arrive transformed; the
// vertex shaders apply the device's combined matrix (uMatrix) and its
// target adjustment (uTarget: half-pixel shift and row order). Fragments
// are the diffuse colour times the texture.

struct GlProgram {
    GLuint program = 0;
    GLint matrix = -1, target = -1, alphaRef = -1, texture = -1;
    // Its sources; it is compiled and linked when first drawn with, since
    // every program the driver holds costs memory and start-up time.
    std::string vertexSource, fragmentSource;
    bool failed = false;  // did not build: drawing with it is skipped
};

struct GlPrograms {
    // Triangles, lines and points: [textured][alpha test]. The alpha test
    // drops fragments below uAlphaRef.
    GlProgram shapes[2][2];
    // Square textured quads drawn as point sprites (QuadSprites.h).
    GlProgram sprites;
    // The same with the point's depth given by its centre's z.
    GlProgram spritesByDepth;
};

// Gives every program its sources and builds the two plain shape programs
// at once, so that a driver that cannot run them fails at the start; false
// (with the compiler's log) when one of those fails.
bool buildGlPrograms(const GlFunctions& gl, GlPrograms& programs);
// Builds the program if it has not been built yet: compiles, links and
// points its sampler at texture unit 0. False, with the compiler's log
// the first time, when it does not build.
bool realiseGlProgram(const GlFunctions& gl, GlProgram& program);
void deleteGlPrograms(const GlFunctions& gl, GlPrograms& programs);
