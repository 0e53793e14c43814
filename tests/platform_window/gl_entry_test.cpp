// The GL and GLX functions the program calls by name: no library provides
// them at start, they do nothing before SDL has loaded its GL library, and
// they are that library's own once a window has a context.
#include <GL/glew.h>
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/render_gl.h"

extern "C" void (*glXGetProcAddressARB(const GLubyte* procName))(void);

namespace {

const char* const kEntryNames[] = {"glBindTexture",
                                   "glBlendFunc",
                                   "glClear",
                                   "glClearColor",
                                   "glClearDepth",
                                   "glDeleteTextures",
                                   "glDepthFunc",
                                   "glDepthMask",
                                   "glDisable",
                                   "glDrawArrays",
                                   "glDrawElements",
                                   "glEnable",
                                   "glFinish",
                                   "glFlush",
                                   "glFrontFace",
                                   "glGenTextures",
                                   "glGetError",
                                   "glGetFloatv",
                                   "glGetIntegerv",
                                   "glGetString",
                                   "glGetTexLevelParameteriv",
                                   "glGetTexParameteriv",
                                   "glIsEnabled",
                                   "glIsTexture",
                                   "glPixelStorei",
                                   "glPolygonOffset",
                                   "glReadBuffer",
                                   "glReadPixels",
                                   "glScissor",
                                   "glTexImage2D",
                                   "glTexParameteri",
                                   "glTexSubImage2D",
                                   "glViewport",
                                   "glXQueryVersion",
                                   "glXGetClientString",
                                   "glXGetProcAddressARB"};

void (*ProcAddress(const char* name))(void) { return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)); }

// The drawing switch, SDL's choice of GLX and the window as they were,
// however a case ends.
struct GLEntryRestore {
    ~GLEntryRestore() {
        unsetenv("SDL_VIDEO_X11_FORCE_EGL");
        if (Graphics_Core::gContext) SDL_GL_DeleteContext(Graphics_Core::gContext);
        Graphics_Core::gContext = nullptr;
        if (OS_Core::gWindow) OS_Core::Shutdown();
        Render::gDrawless = false;
    }
};

// Neither a linked libGL nor the program itself gives these names to the
// libraries loaded later (WebKitGTK's, the driver's).
TEST(GLEntry, NoLoadedLibraryOrProgramExportGivesTheNames) {
#ifndef ZTP_GL_ENTRY_LINKED
    GTEST_SKIP() << "built with the shared GLEW, which links libGL";
#endif
    for (const char* name : kEntryNames) EXPECT_EQ(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

// Before SDL has loaded a GL library every call does nothing, answers 0 and
// leaves SDL's error text alone.
TEST(GLEntry, CallsWithoutALoadedLibraryDoNothing) {
    GLEntryRestore restore;
    setenv("ZTP_HIDDEN", "1", 1);
    Render::gDrawless = true;
    for (int started = 0; started < 2; ++started) {
        SCOPED_TRACE(started ? "video started on the dummy driver" : "before SDL starts");
        if (started) OS_Core::Startup();
        SDL_SetError("kept");
        GLint viewport[4] = {7, 7, 7, 7};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 7);
        EXPECT_EQ(viewport[3], 7);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(glGetString(GL_VERSION), nullptr);
        EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
        EXPECT_EQ(ProcAddress("glClear"), nullptr);
        EXPECT_STREQ(SDL_GetError(), "kept");
    }
}

// With a window's context, GLX's or EGL's, the calls reach the driver,
// glXGetProcAddressARB answers what SDL finds for GL names and the GLX
// library's own functions for GLX names, and once video quits the kept
// functions stay safe.
TEST(GLEntry, AWindowsContextAnswersThroughTheLoadedLibrary) {
    GLEntryRestore restore;
    setenv("ZTP_HIDDEN", "1", 1);
    Render::gDrawless = false;
    const struct {
        const char* context;
        bool egl;
    } rows[] = {{"GLX", false}, {"EGL", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.context);
        if (row.egl)
            setenv("SDL_VIDEO_X11_FORCE_EGL", "1", 1);
        else
            unsetenv("SDL_VIDEO_X11_FORCE_EGL");
        OS_Core::Startup();
        Graphics_Core::Startup();
        ASSERT_NE(Graphics_Core::gContext, nullptr);
        // A context made before, in a run of the whole program, leaves the
        // renderer's start-up errors here.
        while (glGetError() != GL_NO_ERROR) {
        }

        ASSERT_NE(ProcAddress("glClear"), nullptr);
        EXPECT_EQ(reinterpret_cast<void*>(ProcAddress("glClear")), SDL_GL_GetProcAddress("glClear"));
        EXPECT_EQ(reinterpret_cast<void*>(ProcAddress("glGenBuffers")), SDL_GL_GetProcAddress("glGenBuffers"));
        EXPECT_NE(glGenBuffers, nullptr);
        using CurrentDisplay = void* (*)();
        const auto currentDisplay = reinterpret_cast<CurrentDisplay>(ProcAddress("glXGetCurrentDisplay"));
        ASSERT_NE(currentDisplay, nullptr);
        EXPECT_EQ(currentDisplay() == nullptr, row.egl);
        const GLubyte* version = glGetString(GL_VERSION);
        ASSERT_NE(version, nullptr);
        EXPECT_GE(std::stoi(reinterpret_cast<const char*>(version)), 3);

        glViewport(1, 2, 40, 30);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 1);
        EXPECT_EQ(viewport[1], 2);
        EXPECT_EQ(viewport[2], 40);
        EXPECT_EQ(viewport[3], 30);

        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glReadBuffer(GL_BACK);
        unsigned char pixel[4] = {};
        glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_NEAR(pixel[0], 51, 1);
        EXPECT_NEAR(pixel[1], 102, 1);
        EXPECT_NEAR(pixel[2], 153, 1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glEnable(GL_GREATER);  // not a capability
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));

        SDL_GL_DeleteContext(Graphics_Core::gContext);
        Graphics_Core::gContext = nullptr;
        OS_Core::Shutdown();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(ProcAddress("glClear"), nullptr);
    }
}

}  // namespace
