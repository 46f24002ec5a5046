#include "platform/gfx/GlShaders.h"

#include <string>

#include "platform/Log.h"

namespace {

// The browser's WebGL 2 takes GLSL ES 3.00: the same shaders with the ES
// version line and a default float precision. It also has no BGRA vertex
// colours: the colour bytes arrive in memory order (B, G, R, A) and
// VERTEX_COLOUR puts them back in place.
#ifdef __EMSCRIPTEN__
#define TW_GLSL_VERSION "#version 300 es\nprecision highp float;\n#define VERTEX_COLOUR(c) (c).bgra\n"
#else
#define TW_GLSL_VERSION "#version 330 core\n#define VERTEX_COLOUR(c) (c)\n"
#endif

constexpr const char* kVertexShader = TW_GLSL_VERSION R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aTexCoord;
uniform mat4 uMatrix;
// xy: half-pixel shift that puts pixel centres on integer coordinates;
// z: -1 flips y so that row 0 of every target is its top row.
uniform vec3 uTarget;
out vec4 vColour;
out vec2 vTexCoord;
void main() {
    vec4 p = uMatrix * vec4(aPosition, 1.0);
    p.xy += uTarget.xy * p.w;
    p.y *= uTarget.z;
    gl_Position = p;
    gl_PointSize = 1.0;
    vColour = VERTEX_COLOUR(aColour);
    vTexCoord = aTexCoord;
}
)";

// Variants: TEXTURED multiplies by the texture; ALPHA_TEST drops fragments
// below the reference.
constexpr const char* kFragmentShader = R"(
in vec4 vColour;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform float uAlphaRef;
out vec4 fragColour;
void main() {
    vec4 c = vColour;
#ifdef TEXTURED
    c *= texture(uTexture, vTexCoord);
#endif
#ifdef ALPHA_TEST
    if (c.a < uAlphaRef) discard;
#endif
    fragColour = c;
}
)";

// Square quads drawn as points: the centre goes through the same transform
// as any vertex; the texture coordinates span the point from its top-left.
// DEPTH_FROM_VERTEX: the centre's z is the point's depth in the depth range
// (0 near, 1 far) instead of going through the matrix; the device uses it to
// draw opaque pictures front to back.
constexpr const char* kSpriteVertexShader = R"(
layout(location = 0) in vec3 aCentre;
layout(location = 1) in float aSize;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aTexRect;
uniform mat4 uMatrix;
uniform vec3 uTarget;
flat out vec4 vColour;
flat out vec4 vTexRect;
void main() {
    vec4 p = uMatrix * vec4(aCentre, 1.0);
    p.xy += uTarget.xy * p.w;
    p.y *= uTarget.z;
#ifdef DEPTH_FROM_VERTEX
    p.z = (2.0 * aCentre.z - 1.0) * p.w;
#endif
    gl_Position = p;
    gl_PointSize = aSize;
    vColour = VERTEX_COLOUR(aColour);
    vTexRect = aTexRect;
}
)";

constexpr const char* kSpriteFragmentShader = TW_GLSL_VERSION R"(
flat in vec4 vColour;
flat in vec4 vTexRect;
uniform sampler2D uTexture;
out vec4 fragColour;
void main() {
    fragColour = vColour * texture(uTexture, mix(vTexRect.xy, vTexRect.zw, gl_PointCoord));
}
)";

GLuint compile(const GlFunctions& gl, GLenum type, const std::string& source) {
    GLuint shader = gl.glCreateShader(type);
    const char* text = source.c_str();
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        logError("graphics", "shader does not compile: %s", log);
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool link(const GlFunctions& gl, GlProgram& p) {
    GLuint vs = compile(gl, GL_VERTEX_SHADER, p.vertexSource);
    GLuint fs = compile(gl, GL_FRAGMENT_SHADER, p.fragmentSource);
    if (!vs || !fs) {
        if (vs) gl.glDeleteShader(vs);
        if (fs) gl.glDeleteShader(fs);
        return false;
    }
    p.program = gl.glCreateProgram();
    gl.glAttachShader(p.program, vs);
    gl.glAttachShader(p.program, fs);
    gl.glLinkProgram(p.program);
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    GLint ok = 0;
    gl.glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.glGetProgramInfoLog(p.program, sizeof log - 1, nullptr, log);
        logError("graphics", "shader program does not link: %s", log);
        gl.glDeleteProgram(p.program);
        p.program = 0;
        return false;
    }
    p.matrix = gl.glGetUniformLocation(p.program, "uMatrix");
    p.target = gl.glGetUniformLocation(p.program, "uTarget");
    p.alphaRef = gl.glGetUniformLocation(p.program, "uAlphaRef");
    p.texture = gl.glGetUniformLocation(p.program, "uTexture");
    gl.glUseProgram(p.program);
    if (p.texture >= 0) gl.glUniform1i(p.texture, 0);
    return true;
}

}  // namespace

bool realiseGlProgram(const GlFunctions& gl, GlProgram& program) {
    if (program.program) return true;
    if (program.failed) return false;
    program.failed = !link(gl, program);
    return !program.failed;
}

bool buildGlPrograms(const GlFunctions& gl, GlPrograms& programs) {
    for (int textured = 0; textured < 2; ++textured)
        for (int test = 0; test < 2; ++test) {
            std::string header = TW_GLSL_VERSION;
            if (textured) header += "#define TEXTURED\n";
            if (test) header += "#define ALPHA_TEST\n";
            GlProgram& p = programs.shapes[textured][test];
            p.vertexSource = kVertexShader;
            p.fragmentSource = header + kFragmentShader;
        }
    const std::string version = TW_GLSL_VERSION;
    programs.sprites.vertexSource = version + kSpriteVertexShader;
    programs.sprites.fragmentSource = kSpriteFragmentShader;
    programs.spritesByDepth.vertexSource = version + "#define DEPTH_FROM_VERTEX\n" + kSpriteVertexShader;
    programs.spritesByDepth.fragmentSource = kSpriteFragmentShader;
    return realiseGlProgram(gl, programs.shapes[0][0]) && realiseGlProgram(gl, programs.shapes[1][0]);
}

void deleteGlPrograms(const GlFunctions& gl, GlPrograms& programs) {
    if (programs.sprites.program) gl.glDeleteProgram(programs.sprites.program);
    if (programs.spritesByDepth.program) gl.glDeleteProgram(programs.spritesByDepth.program);
    for (auto& row : programs.shapes)
        for (GlProgram& p : row)
            if (p.program) gl.glDeleteProgram(p.program);
    programs = GlPrograms{};
}
