/*
 * Turns a single macro list of OpenGL entry points into a table of function pointers, so that
 * declaring a pointer and looking it up cannot drift apart. The list is expanded once here, to
 * declare one member per row, and once more in load(), to fill that member by its name. The table
 * starts out all null, so load() has to run with a context current before anything is called
 * through it. After that it is handed by const reference to the pixel transfer and shader helpers,
 * which call the driver through its members and do not test them for null.
 */
#pragma once

#include <GL/glcorearb.h>

// The GL entry points the OpenGL device uses: one list, loaded in one place
// through SDL once the device's context is current.
#define TW_GL_FUNCTIONS(X)                                                                 \
    X(PFNGLGETSTRINGPROC, glGetString)                                                     \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                                                   \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                 \
    X(PFNGLGETFLOATVPROC, glGetFloatv)                                                     \
    X(PFNGLFLUSHPROC, glFlush)                                                             \
    X(PFNGLGETERRORPROC, glGetError)                                                       \
    X(PFNGLENABLEPROC, glEnable)                                                           \
    X(PFNGLDISABLEPROC, glDisable)                                                         \
    X(PFNGLVIEWPORTPROC, glViewport)                                                       \
    X(PFNGLSCISSORPROC, glScissor)                                                         \
    X(PFNGLCLEARPROC, glClear)                                                             \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                   \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                                   \
    X(PFNGLCLEARDEPTHFPROC, glClearDepthf)                                                 \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                                               \
    X(PFNGLCOLORMASKPROC, glColorMask)                                                     \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                     \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                     \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                                     \
    X(PFNGLSTENCILFUNCPROC, glStencilFunc)                                                 \
    X(PFNGLSTENCILOPPROC, glStencilOp)                                                     \
    X(PFNGLSTENCILMASKPROC, glStencilMask)                                                 \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                 \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                           \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                 \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                   \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                               \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                             \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                             \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                 \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                   \
    X(PFNGLGETTEXIMAGEPROC, glGetTexImage)                                                 \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                   \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                             \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                   \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                   \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                             \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                                           \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                                 \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                         \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                   \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                         \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                         \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                 \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                               \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                               \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                             \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                 \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                       \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                               \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                             \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                               \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                   \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                 \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                               \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                     \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                             \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                   \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                   \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                       \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                     \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                     \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                                     \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                         \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                   \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                         \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                               \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                         \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                       \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                 \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                       \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                 \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                           \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, glGetFramebufferAttachmentParameteriv) \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                         \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                   \
    X(PFNGLFINISHPROC, glFinish)                                                           \
    X(PFNGLFENCESYNCPROC, glFenceSync)                                                     \
    X(PFNGLCLIENTWAITSYNCPROC, glClientWaitSync)                                           \
    X(PFNGLDELETESYNCPROC, glDeleteSync)

// Members carry the GL functions' own names, so a call reads gl.glClear(mask) and goes through the
// pointer. load() does not stop at the first gap: it tries the whole list, logs each missing
// required name and leaves the pointers it did find in place, so a false result still means a
// partly filled table. A true result can leave nulls as well: one of glClearDepth and
// glClearDepthf, and in browser builds glGetTexImage. Code using those three must test the pointer
// first. Calling load() again looks up and overwrites each pointer.
struct GlFunctions {
// Makes one data member from one row: X(PFNGLCLEARPROC, glClear) becomes PFNGLCLEARPROC glClear =
// nullptr; in the struct. The semicolon belongs to the macro because the list puts no separator
// between its rows. The null initialiser gives a fresh table a defined state, so a pointer not yet
// loaded can be told from a loaded one by a plain test instead of holding an indeterminate value.
#define TW_DECLARE(type, name) type name = nullptr;
    // To add an entry point, add one row to the list; the member and its lookup both follow from
    // it. The name must be spelled exactly as the driver exports it, since load() turns that same
    // token into the string it asks SDL for. The type needs the same care: load() converts the
    // result with reinterpret_cast, so a row pairing a name with another function's type still
    // compiles and then calls the driver with the wrong signature. A name listed twice is a
    // compile error here, as the struct would declare the member twice. The helper macro is
    // dropped right after use so that it does not reach including files, while the list stays
    // defined for load().
    TW_GL_FUNCTIONS(TW_DECLARE)
#undef TW_DECLARE
    // Fills every entry point from the current context; false (with a log
    // line for each) when any is missing.
    bool load();
};
