#pragma once

#include "platform/gfx/GlFunctions.h"

// The OpenGL device's shader programs. Vertices arrive transformed; the
// vertex shaders apply the device's combined matrix (uMatrix) and its
// target adjustment (uTarget: half-pixel shift and row order). Fragments
// are the diffuse colour times the texture.

struct GlProgram {
    GLuint program = 0;
    GLint matrix = -1, target = -1, alphaRef = -1, texture = -1;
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

// Compiles and links every program and points each sampler at texture
// unit 0; false (with the compiler's log) when one fails.
bool buildGlPrograms(const GlFunctions& gl, GlPrograms& programs);
void deleteGlPrograms(const GlFunctions& gl, GlPrograms& programs);
