// The OpenGL 1.1 and GLX functions the program and the static GLEW call by
// name, defined here so that no program links libGL: each forwards to the
// function of the GL library SDL loads for its window (the GLX ones to the
// GLX library it brings), looked up on first use and kept once found. Until
// SDL has loaded one (a start that draws nothing never does) a call does
// nothing and returns 0, as libGL's own entry points do without a current
// context. The definitions are hidden: the program
// exports none of them, so libraries loaded later still bind to the real ones.
#include <GL/glew.h>
#include <GL/glxew.h>
#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>

#define ZTP_GL_ENTRY extern "C" __attribute__((visibility("hidden")))

namespace {

using GetProcAddress = void (*(*)(const GLubyte*))(void);

// glXGetProcAddressARB of the GLX library a loaded GL library brought
// (glvnd's libGLX, or a libGL that is its own GLX), or null while none is
// loaded. GLX names are looked up there: with an EGL context SDL's look-up
// would answer a GL dispatch stub for any name beginning with "gl".
GetProcAddress GlxGetProcAddress() {
    static std::atomic<void*> slot{nullptr};
    void* function = slot.load(std::memory_order_acquire);
    if (function) return reinterpret_cast<GetProcAddress>(function);
    for (const char* library : {"libGLX.so.0", "libGL.so.1"}) {
        void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        if (!handle) continue;
        function = dlsym(handle, "glXGetProcAddressARB");
        dlclose(handle);
        if (function) {
            slot.store(function, std::memory_order_release);
            return reinterpret_cast<GetProcAddress>(function);
        }
    }
    return nullptr;
}

// The function the loaded GL library gives for that name, or null. A failed
// look-up leaves SDL's error text as it was: a no-op GL call reports nothing.
void* Lookup(const char* name) {
    if (!name) return nullptr;
    if (std::strncmp(name, "glX", 3) == 0) {
        const GetProcAddress glx = GlxGetProcAddress();
        return glx ? reinterpret_cast<void*>(glx(reinterpret_cast<const GLubyte*>(name))) : nullptr;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
    char saved[1024];
    std::strncpy(saved, SDL_GetError(), sizeof saved - 1);
    saved[sizeof saved - 1] = 0;
    void* found = SDL_GL_GetProcAddress(name);
    if (!found) {
        if (saved[0])
            SDL_SetError("%s", saved);
        else
            SDL_ClearError();
    }
    return found;
}

// A kept function's library stays loaded to the end of the process, as a
// linked one would; SDL unloads its GL library when video quits.
void Pin(void* function) {
    Dl_info info;
    if (dladdr(function, &info) != 0 && info.dli_fname) dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

void* Resolve(std::atomic<void*>& slot, const char* name) {
    void* function = slot.load(std::memory_order_acquire);
    if (function) return function;
    function = Lookup(name);
    if (function) {
        Pin(function);
        slot.store(function, std::memory_order_release);
    }
    return function;
}

// What a call answers when there is no function to forward to.
template <typename Result>
Result Nothing() {
    return Result();
}

}  // namespace

// X(result, name, parameters, arguments)
#define ZTP_GL_FUNCTIONS(X)                                                                                            \
    X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))                                         \
    X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                                         \
    X(void, glClear, (GLbitfield mask), (mask))                                                                        \
    X(void, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha))    \
    X(void, glClearDepth, (GLclampd depth), (depth))                                                                   \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                                      \
    X(void, glDepthFunc, (GLenum func), (func))                                                                        \
    X(void, glDepthMask, (GLboolean flag), (flag))                                                                     \
    X(void, glDisable, (GLenum cap), (cap))                                                                            \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                             \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),                            \
      (mode, count, type, indices))                                                                                    \
    X(void, glEnable, (GLenum cap), (cap))                                                                             \
    X(void, glFinish, (void), ())                                                                                      \
    X(void, glFlush, (void), ())                                                                                       \
    X(void, glFrontFace, (GLenum mode), (mode))                                                                        \
    X(void, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))                                              \
    X(GLenum, glGetError, (void), ())                                                                                  \
    X(void, glGetFloatv, (GLenum pname, GLfloat * params), (pname, params))                                            \
    X(void, glGetIntegerv, (GLenum pname, GLint * params), (pname, params))                                            \
    X(const GLubyte*, glGetString, (GLenum name), (name))                                                              \
    X(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint * params),                      \
      (target, level, pname, params))                                                                                  \
    X(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint * params), (target, pname, params))               \
    X(GLboolean, glIsEnabled, (GLenum cap), (cap))                                                                     \
    X(GLboolean, glIsTexture, (GLuint texture), (texture))                                                             \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))                                                \
    X(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                                         \
    X(void, glReadBuffer, (GLenum mode), (mode))                                                                       \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), \
      (x, y, width, height, format, type, pixels))                                                                     \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                       \
    X(void, glTexImage2D,                                                                                              \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format,   \
       GLenum type, const void* pixels),                                                                               \
      (target, level, internalformat, width, height, border, format, type, pixels))                                    \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))                       \
    X(void, glTexSubImage2D,                                                                                           \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,         \
       GLenum type, const void* pixels),                                                                               \
      (target, level, xoffset, yoffset, width, height, format, type, pixels))                                          \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                      \
    X(Bool, glXQueryVersion, (Display * dpy, int* major, int* minor), (dpy, major, minor))                             \
    X(const char*, glXGetClientString, (Display * dpy, int name), (dpy, name))

#define ZTP_GL_DEFINE(Result, name, parameters, arguments)                             \
    ZTP_GL_ENTRY Result GLAPIENTRY name parameters {                                   \
        static std::atomic<void*> slot{nullptr};                                       \
        const auto function = reinterpret_cast<decltype(&name)>(Resolve(slot, #name)); \
        if (!function) return Nothing<Result>();                                       \
        return function arguments;                                                     \
    }

ZTP_GL_FUNCTIONS(ZTP_GL_DEFINE)

// GLEW finds everything else through this; nothing is kept here, since GLEW
// looks its functions up again at every start of a context.
ZTP_GL_ENTRY void (*glXGetProcAddressARB(const GLubyte* procName))(void) {
    return reinterpret_cast<void (*)(void)>(Lookup(reinterpret_cast<const char*>(procName)));
}
