/*
 * Turns drawing calls into OpenGL work through one shader program whose uniforms hold the drawing
 * state. Most setters copy their value into a global record and, unless gDrawless is set, send it
 * on to OpenGL. Startup has to run first with a current context: it builds the program, uploads
 * the records and binds the vertex array that later draws rely on. Streamed draws refill shared
 * buffers per call, while shapes keep buffers of their own. Texture calls leave unit 0 active, and
 * WrapTexture depends on that.
 */
#include "engine/platform/render_gl.h"

#include <GL/glew.h>

#include <cstring>

#include "engine/platform/os_core.h"

namespace Render {

// Zero until Startup has built the program; Startup tests it so that a second call does nothing.
unsigned int gProgram = 0;
// The framebuffer bound when Startup ran. It need not be 0, so BindFramebuffer(0) goes to this
// name instead of OpenGL's default.
int gScreenFramebuffer = 0;
// Uniform locations, filled in by Startup. OpenGL ignores a write to location -1.
int gUProjection = -1, gUModelView = -1, gUTexture0 = -1, gUTexture1 = -1, gUHasTexture0 = -1, gUHasTexture1 = -1,
    gUWhite = -1, gUWhiteColor = -1, gUSaturation = -1;
float gProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float gModelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float gTextureMatrix[2][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
float gWhiteColor[4] = {0, 0, 0, 0};
float gSaturation = 1.0f;
unsigned int gVertexArray = 0;
unsigned int gStreamVertices = 0, gStreamIndices = 0;
// The names last bound to units 0 and 1 through BindTexture. CreateTexture and UpdateTextureBGRA
// borrow unit 0 and use entry 0 to put its texture back.
unsigned int gBoundTexture[2] = {0, 0};
unsigned int gStreamSheets = 0;
// Entry 0 stays unused, because BindSheet hands slot 0 to BindTexture and its name lands in
// gBoundTexture[0].
unsigned int gBoundSheet[kSheetUnits] = {0, 0, 0, 0};
// Entry 0 stays -1: sheet 0 is switched by uHasTexture0.
int gUHasSheet[kSheetUnits] = {-1, -1, -1, -1};
bool gDrawless = false;

namespace {

const float aIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Without a context: the viewport last set, and the names handed out.
int gViewport[4] = {0, 0, 0, 0};
// One counter serves textures, framebuffers and shape buffers, so the names differ and none is 0,
// which would mean "no texture". After a texture named 1, a shape gets 2 and 3.
unsigned int gDrawlessNames = 0;

// A UV pair is widened to (u, v, 0, 1), so elements 12 and 13 of a texture matrix shift it. The
// sheet number is an integer and has to be flat: a triangle takes it from one of its vertices, so
// its three vertices should carry the same sheet.
const char* const kVertexSource = R"(#version 150
in vec3 aPosition;
in vec4 aColor;
in vec2 aUV;
in vec2 aUV2;
in uint aSheet;
uniform mat4 uProjection;
uniform mat4 uModelView;
uniform mat4 uTexture0;
uniform mat4 uTexture1;
out vec4 vColor;
out vec2 vUV;
out vec2 vUV2;
flat out uint vSheet;
void main() {
    gl_Position = uProjection * uModelView * vec4(aPosition, 1.0);
    vColor = aColor;
    vUV = (uTexture0 * vec4(aUV, 0.0, 1.0)).xy;
    vUV2 = (uTexture1 * vec4(aUV2, 0.0, 1.0)).xy;
    vSheet = aSheet;
}
)";

const char* const kFragmentSource = R"(#version 150
in vec4 vColor;
in vec2 vUV;
in vec2 vUV2;
flat in uint vSheet;
uniform sampler2D uSampler0;
uniform sampler2D uSampler1;
uniform sampler2D uSheet1;
uniform sampler2D uSheet2;
uniform sampler2D uSheet3;
uniform bool uHasTexture0;
uniform bool uHasSheet1;
uniform bool uHasSheet2;
uniform bool uHasSheet3;
uniform bool uHasTexture1;
uniform bool uWhite;
uniform vec4 uWhiteColor;
uniform float uSaturation;
out vec4 oColor;
void main() {
    vec4 c = vColor;
    // The quad's sheet: 0 is unit 0, 1 to 3 the extra sheet units, any
    // other value untextured.
    bool textured = false;
    vec4 t = vec4(1.0);
    if (vSheet == 0u) {
        textured = uHasTexture0;
        if (textured) t = texture(uSampler0, vUV);
    } else if (vSheet == 1u) {
        textured = uHasSheet1;
        if (textured) t = texture(uSheet1, vUV);
    } else if (vSheet == 2u) {
        textured = uHasSheet2;
        if (textured) t = texture(uSheet2, vUV);
    } else if (vSheet == 3u) {
        textured = uHasSheet3;
        if (textured) t = texture(uSheet3, vUV);
    }
    if (textured) {
        if (uWhite) {
            c = vec4(c.rgb + (uWhiteColor.rgb - c.rgb) * t.rgb, c.a * t.a);
        } else {
            c = c * t;
        }
    }
    if (uHasTexture1) c = c * texture(uSampler1, vUV2);
    if (uSaturation < 1.0) {
        float g = (c.r + c.g + c.b) / 3.0;
        c.rgb = vec3(g) + (c.rgb - vec3(g)) * uSaturation;
    }
    oColor = c;
}
)";

// Attaches to gProgram, so the program object must exist before this is called. A compile failure
// is reported with the driver's log.
void CompileAndAttach(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024];
        std::memset(log, 0, sizeof log);
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        OS_Core::Error("Shader didn't compile: %s", log);
    }
    glAttachShader(gProgram, shader);
}

// Pixel format and type of a texture format code; false for unknown codes.
bool PixelFormat(int format, GLenum* pixelFormat, GLenum* type) {
    // Formats go by two sets of codes, a small index and the bits per channel; 1 and 565 both pick
    // the 16-bit RGB layout. An unknown code leaves both outputs unset, so callers must test the
    // result first.
    switch (format) {
        case 0:
        case 8888:
            *pixelFormat = GL_RGBA;
            *type = GL_UNSIGNED_BYTE;
            return true;
        case 1:
        case 565:
            *pixelFormat = GL_RGB;
            *type = GL_UNSIGNED_SHORT_5_6_5;
            return true;
        case 2:
        case 4444:
            *pixelFormat = GL_RGBA;
            *type = GL_UNSIGNED_SHORT_4_4_4_4;
            return true;
        default:
            return false;
    }
}

}  // namespace

void Startup() {
    if (gDrawless) return;
    if (gProgram != 0) return;
    GLint screen = 0;
    // Read before anything here binds a framebuffer, while the window's own one is still in place.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    gScreenFramebuffer = screen;
    gProgram = glCreateProgram();
    CompileAndAttach(GL_VERTEX_SHADER, kVertexSource);
    CompileAndAttach(GL_FRAGMENT_SHADER, kFragmentSource);
    // Attribute locations take effect at link time, so they are fixed before glLinkProgram.
    // SetVertexLayout and DrawSheets use the same numbers 0 to 4.
    glBindAttribLocation(gProgram, 0, "aPosition");
    glBindAttribLocation(gProgram, 1, "aColor");
    glBindAttribLocation(gProgram, 2, "aUV");
    glBindAttribLocation(gProgram, 3, "aUV2");
    glBindAttribLocation(gProgram, 4, "aSheet");
    glLinkProgram(gProgram);
    GLint linked = GL_FALSE;
    glGetProgramiv(gProgram, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[1024];
        std::memset(log, 0, sizeof log);
        glGetProgramInfoLog(gProgram, sizeof log - 1, nullptr, log);
        OS_Core::Error("Shaders didn't link: %s", log);
    }
    // glUniform calls write to the program in use, so this precedes them. The program stays in use
    // afterwards, and the setters count on that.
    glUseProgram(gProgram);
    gUProjection = glGetUniformLocation(gProgram, "uProjection");
    gUModelView = glGetUniformLocation(gProgram, "uModelView");
    gUTexture0 = glGetUniformLocation(gProgram, "uTexture0");
    gUTexture1 = glGetUniformLocation(gProgram, "uTexture1");
    gUHasTexture0 = glGetUniformLocation(gProgram, "uHasTexture0");
    gUHasTexture1 = glGetUniformLocation(gProgram, "uHasTexture1");
    gUWhite = glGetUniformLocation(gProgram, "uWhite");
    gUWhiteColor = glGetUniformLocation(gProgram, "uWhiteColor");
    gUSaturation = glGetUniformLocation(gProgram, "uSaturation");
    glUniform1i(glGetUniformLocation(gProgram, "uSampler0"), 0);
    glUniform1i(glGetUniformLocation(gProgram, "uSampler1"), 1);
    // Starts at 1 because sheet 0 is uSampler0, set above. The flags begin at 0, so a sheet
    // without a texture is not sampled.
    for (int slot = 1; slot < kSheetUnits; ++slot) {
        const char* samplers[] = {"", "uSheet1", "uSheet2", "uSheet3"};
        const char* flags[] = {"", "uHasSheet1", "uHasSheet2", "uHasSheet3"};
        glUniform1i(glGetUniformLocation(gProgram, samplers[slot]), SheetUnit(slot));
        gUHasSheet[slot] = glGetUniformLocation(gProgram, flags[slot]);
        glUniform1i(gUHasSheet[slot], 0);
    }

    // Uploads the current records, so that the program starts out agreeing with what GetProjection
    // and GetTextureMatrix return.
    glUniformMatrix4fv(gUProjection, 1, GL_FALSE, gProjection);
    glUniformMatrix4fv(gUModelView, 1, GL_FALSE, gModelView);
    glUniformMatrix4fv(gUTexture0, 1, GL_FALSE, gTextureMatrix[0]);
    glUniformMatrix4fv(gUTexture1, 1, GL_FALSE, gTextureMatrix[1]);
    glUniform1i(gUHasTexture0, 0);
    glUniform1i(gUHasTexture1, 0);
    glUniform1i(gUWhite, 0);
    glUniform4fv(gUWhiteColor, 1, gWhiteColor);
    glUniform1f(gUSaturation, gSaturation);

    glGenVertexArrays(1, &gVertexArray);
    // A core context needs a bound vertex array for attribute pointers and draws. It stays bound
    // for the run, and it also remembers the enabled attributes and the index buffer.
    glBindVertexArray(gVertexArray);
    glGenBuffers(1, &gStreamVertices);
    glGenBuffers(1, &gStreamIndices);
    glGenBuffers(1, &gStreamSheets);
    // Position is part of every layout, so it is switched on once; SetVertexLayout switches the
    // colour and UV arrays per draw.
    glEnableVertexAttribArray(0);
    // Without a sheet array every vertex reads sheet 0, texture unit 0.
    glVertexAttribI4ui(4, 0, 0, 0, 0);

    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // 16-bit rows of odd width are not 4-byte aligned.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows read back are packed without padding: a row of three 565 pixels takes 6 bytes, not 8.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

void SetProjection(const float* matrix) {
    std::memcpy(gProjection, matrix, sizeof gProjection);
    if (!gDrawless) glUniformMatrix4fv(gUProjection, 1, GL_FALSE, gProjection);
}

void SetModelView(const float* matrix) {
    std::memcpy(gModelView, matrix, sizeof gModelView);
    if (!gDrawless) glUniformMatrix4fv(gUModelView, 1, GL_FALSE, gModelView);
}

// Unit 0 is the first UV set; any other number means the second.
void SetTextureMatrix(int unit, const float* matrix) {
    const int index = unit == 0 ? 0 : 1;
    std::memcpy(gTextureMatrix[index], matrix ? matrix : aIdentity, sizeof gTextureMatrix[index]);
    if (!gDrawless) glUniformMatrix4fv(index == 0 ? gUTexture0 : gUTexture1, 1, GL_FALSE, gTextureMatrix[index]);
}

const float* GetProjection() { return gProjection; }
const float* GetTextureMatrix(int unit) { return gTextureMatrix[unit == 0 ? 0 : 1]; }

// An unknown mode keeps the blend function already in force.
void SetBlend(int mode) {
    if (gDrawless) return;
    switch (mode) {
        case kBlendNormal:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case kBlendSeparate:
            // Alpha gets its own factors so that coverage adds up in the target: source 0.5 over
            // stored 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where kBlendNormal gives 0.25 + 0.25 = 0.5.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case kBlendAdditive:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
        case kBlendMultiply:
            // The result is the frame times the source colour; source alpha does not weaken the
            // colour.
            glBlendFunc(GL_ZERO, GL_SRC_COLOR);
            break;
        case kBlendPremultiplied:
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        default:
            break;
    }
}

// The mode names the winding that counts as front. The culled side is left at OpenGL's default,
// the back, and a mode other than off or clockwise means counter-clockwise.
void SetCull(int mode) {
    if (gDrawless) return;
    if (mode == kCullOff) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glFrontFace(mode == kCullClockwiseFront ? GL_CW : GL_CCW);
}

void SetWhite(bool on) {
    if (!gDrawless) glUniform1i(gUWhite, on ? 1 : 0);
}

void SetWhiteColor(const float* color) {
    std::memcpy(gWhiteColor, color, sizeof gWhiteColor);
    if (!gDrawless) glUniform4fv(gUWhiteColor, 1, gWhiteColor);
}

void SetSaturation(float saturation) {
    gSaturation = saturation;
    if (!gDrawless) glUniform1f(gUSaturation, gSaturation);
}

// The box is ignored when the clip goes off. While it is on, the scissor test also confines Clear
// and ClearDepth to the box.
void SetClip(bool on, int x, int y, int w, int h) {
    if (gDrawless) return;
    if (!on) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
}

// The record is what GetViewport answers from without a context.
void SetViewport(int x, int y, int w, int h) {
    gViewport[0] = x;
    gViewport[1] = y;
    gViewport[2] = w;
    gViewport[3] = h;
    if (!gDrawless) glViewport(x, y, w, h);
}

// Needs room for four ints, and for two floats when depthRange is given; a null depthRange skips
// that part. Without a context the range is OpenGL's default, 0 to 1.
void GetViewport(int* viewport, float* depthRange) {
    if (gDrawless) {
        std::memcpy(viewport, gViewport, sizeof gViewport);
        if (depthRange) {
            depthRange[0] = 0.0f;
            depthRange[1] = 1.0f;
        }
        return;
    }
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (depthRange) glGetFloatv(GL_DEPTH_RANGE, depthRange);
}

void SetDepthTest(bool on) {
    if (gDrawless) return;
    if (on)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

// The depth mask also governs clears: with writes off, Clear and ClearDepth leave the depth buffer
// as it was.
void SetDepthWrites(bool on) {
    if (!gDrawless) glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void SetDepthOrder(int order) {
    if (gDrawless) return;
    // Indexed by the DepthTest values, so the two must keep the same order. An order outside 0 to
    // 4 keeps the current function.
    static const GLenum kFunctions[] = {GL_LEQUAL, GL_GREATER, GL_EQUAL, GL_LESS, GL_GEQUAL};
    if (order < 0 || order > 4) return;
    glDepthFunc(kFunctions[order]);
}

void SetDepthBias(float bias) {
    if (gDrawless) return;
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The offset is the polygon's depth slope times 1 plus bias times the smallest resolvable
    // depth step, so a polygon facing the viewer, with slope 0, is moved by the bias alone.
    glPolygonOffset(1.0f, bias);
}

void Clear(float r, float g, float b, float a, bool depth) {
    if (gDrawless) return;
    glClearColor(r, g, b, a);
    if (depth) {
        // Set again at each depth clear, since ClearDepth may have left another value. 1.0 is the
        // far end, which suits the less and less-or-equal orders.
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

// Lets the caller pick the starting depth, such as 0 for the greater orders, where 1.0 would
// reject everything.
void ClearDepth(float value) {
    if (gDrawless) return;
    glClearDepth(static_cast<double>(value));
    glClear(GL_DEPTH_BUFFER_BIT);
}

void Flush() {
    if (!gDrawless) glFlush();
}

// Null pixels reserve storage without filling it, as for a framebuffer's target. An unknown format
// still yields a name, but no image is defined for it.
unsigned int CreateTexture(int width, int height, int format, const void* pixels) {
    if (gDrawless) return ++gDrawlessNames;
    GLuint texture = 0;
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // OpenGL's default minifying filter wants mipmaps. None are made here, so without this line
    // the texture would be incomplete until BindTexture or BindSheet set a filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GLenum pixelFormat, type;
    if (PixelFormat(format, &pixelFormat, &type))
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(pixelFormat), width, height, 0, pixelFormat, type, pixels);
    glBindTexture(GL_TEXTURE_2D, gBoundTexture[0]);
    return texture;
}

void UpdateTextureBGRA(unsigned int texture, int x, int y, int width, int height, const void* pixels, int stride) {
    if (gDrawless) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // OpenGL counts the row length in pixels, four bytes apiece here: a stride of 1024 bytes is
    // 256 pixels. This allows uploading a part of a wider image.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    // Back to rows as long as the upload is wide; otherwise CreateTexture would step through its
    // pixels with this stride.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, gBoundTexture[0]);
}

void DeleteTexture(unsigned int texture) {
    // OpenGL unbinds a deleted texture; the records follow so that no later
    // call binds the dead name again.
    for (unsigned int& bound : gBoundTexture)
        if (bound == texture) bound = 0;
    for (int slot = 1; slot < kSheetUnits; ++slot) {
        if (gBoundSheet[slot] != texture) continue;
        gBoundSheet[slot] = 0;
        // The shader then treats the sheet as untextured instead of sampling an empty unit.
        if (!gDrawless) glUniform1i(gUHasSheet[slot], 0);
    }
    GLuint name = texture;
    if (!gDrawless) glDeleteTextures(1, &name);
}

void BindTexture(int unit, unsigned int texture, bool linear) {
    const int index = unit == 0 ? 0 : 1;
    gBoundTexture[index] = texture;
    if (gDrawless) return;
    glActiveTexture(index == 0 ? GL_TEXTURE0 : GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Filters belong to the texture object, not the unit, so they are set again at each bind. Name
    // 0 has no texture to set them on and turns the shader's flag off instead.
    if (texture != 0) {
        const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    glUniform1i(index == 0 ? gUHasTexture0 : gUHasTexture1, texture != 0 ? 1 : 0);
    // Unit 0 goes back to being active, because WrapTexture acts on whichever unit is active.
    glActiveTexture(GL_TEXTURE0);
}

int SheetUnit(int slot) { return slot == 0 ? 0 : slot + 1; }

void BindSheet(int slot, unsigned int texture, bool linear) {
    // Slot 0 shares its unit, record and flag with BindTexture. Other slots outside 1 to 3 are
    // ignored, which keeps the array accesses below in range.
    if (slot <= 0 || slot >= kSheetUnits) {
        if (slot == 0) BindTexture(0, texture, linear);
        return;
    }
    gBoundSheet[slot] = texture;
    if (gDrawless) return;
    glActiveTexture(GL_TEXTURE0 + SheetUnit(slot));
    glBindTexture(GL_TEXTURE_2D, texture);
    if (texture != 0) {
        const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    glUniform1i(gUHasSheet[slot], texture != 0 ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
}

// Changes the texture bound to unit 0, and the mode stays with that texture. After BindSheet on
// slots 1 to 3 it still reaches the unit 0 texture, not the sheet.
void WrapTexture(bool repeat) {
    if (gDrawless) return;
    const GLint mode = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

// The framebuffer has a colour target and no depth buffer, so depth tests have no effect in it.
// The caller's framebuffer is bound again before returning, and the texture is not deleted along
// with the framebuffer.
unsigned int CreateFramebuffer(unsigned int texture) {
    if (gDrawless) return ++gDrawlessNames;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return framebuffer;
}

void DeleteFramebuffer(unsigned int framebuffer) {
    if (gDrawless) return;
    GLuint name = framebuffer;
    glDeleteFramebuffers(1, &name);
}

void BindFramebuffer(unsigned int framebuffer) {
    if (gDrawless) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer == 0 ? static_cast<GLuint>(gScreenFramebuffer) : framebuffer);
}

// Reads from the bottom-left corner of the bound framebuffer, bottom row first. Formats other than
// the 8888 and 565 codes leave the buffer untouched.
void ReadPixels(int width, int height, int format, void* out) {
    if (gDrawless) {
        const int bytes = format == 1 || format == 565 ? 2 : format == 0 || format == 8888 ? 4 : 0;
        // Hands back black instead of stale memory: 10 x 4 pixels of 565 clear 80 bytes. An
        // unknown format has 0 bytes per pixel, so nothing is written.
        if (out && width > 0 && height > 0) std::memset(out, 0, static_cast<size_t>(width) * height * bytes);
        return;
    }
    switch (format) {
        case 0:
        case 8888:
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
            break;
        case 1:
        case 565:
            glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, out);
            break;
        default:
            break;
    }
}

// The pointers refer to the buffer bound to GL_ARRAY_BUFFER at the time of the call, so bind the
// vertices first. Position fills bytes 0 to 11. The plain layout has colour at 12 and UV at 16,
// the two-UV layout adds a second pair at 24, and the normals layout has its UV at 24 and bytes 12
// to 23 are not read.
void SetVertexLayout(int format, int stride) {
    if (gDrawless) return;
    const auto at = [](int offset) { return reinterpret_cast<const void*>(static_cast<intptr_t>(offset)); };
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
    if (format == kVertexNormals) {
        glDisableVertexAttribArray(1);
        // Without a colour array each vertex reads this constant, so the texture shows unchanged.
        glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(24));
        glDisableVertexAttribArray(3);
        return;
    }
    glEnableVertexAttribArray(1);
    // Colour bytes are normalised: 255 reaches the shader as 1.0.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(16));
    if (format == kVertexTwoUV) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(24));
    } else {
        glDisableVertexAttribArray(3);
    }
}

void Draw(int format, const void* vertices, int vertexCount, int stride, const uint16_t* indices, int indexCount) {
    if (gDrawless) return;
    glBindBuffer(GL_ARRAY_BUFFER, gStreamVertices);
    // Specifying the whole buffer anew lets the driver hand out fresh storage instead of waiting
    // for an earlier draw that still reads the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * stride, vertices, GL_STREAM_DRAW);
    SetVertexLayout(format, stride);
    // Without indices, each three consecutive vertices form a triangle.
    if (!indices) {
        glDrawArrays(GL_TRIANGLES, 0, vertexCount);
        return;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gStreamIndices);
    // Two bytes per index. Being 16-bit, the indices reach vertices 0 to 65535 of a draw.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * 2, indices, GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
}

void DrawSheets(const void* vertices, const uint8_t* sheets, int vertexCount, int stride, const uint16_t* indices,
                int indexCount) {
    if (gDrawless) return;
    glBindBuffer(GL_ARRAY_BUFFER, gStreamVertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * stride, vertices, GL_STREAM_DRAW);
    SetVertexLayout(kVertexPlain, stride);
    // The sheet bytes sit in a second buffer. It is bound after SetVertexLayout, whose pointers
    // keep referring to the vertex buffer.
    glBindBuffer(GL_ARRAY_BUFFER, gStreamSheets);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount), sheets, GL_STREAM_DRAW);
    glEnableVertexAttribArray(4);
    glVertexAttribIPointer(4, 1, GL_UNSIGNED_BYTE, 1, nullptr);
    if (!indices) {
        glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gStreamIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * 2, indices, GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    }
    // Otherwise a later Draw or DrawShape would read its sheets from this buffer.
    glDisableVertexAttribArray(4);
}

// The data is copied into OpenGL, so the caller may free its arrays afterwards. The two names go
// to DeleteShape when the shape is done with. DrawShape reads the vertices in the plain layout and
// the indices as 16-bit.
void CreateShape(const void* vertices, int vertexBytes, const void* indices, int indexBytes, unsigned int* vertexBuffer,
                 unsigned int* indexBuffer) {
    if (gDrawless) {
        *vertexBuffer = ++gDrawlessNames;
        *indexBuffer = ++gDrawlessNames;
        return;
    }
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, indices, GL_STATIC_DRAW);
    *vertexBuffer = buffers[0];
    *indexBuffer = buffers[1];
}

void DeleteShape(unsigned int vertexBuffer, unsigned int indexBuffer) {
    if (gDrawless) return;
    GLuint buffers[2] = {vertexBuffer, indexBuffer};
    glDeleteBuffers(2, buffers);
}

// The null pointer below is an offset of 0 into the bound index buffer. Matrices, textures and
// blending are whatever the setters last left in force.
void DrawShape(unsigned int vertexBuffer, unsigned int indexBuffer, int stride, int indexCount) {
    if (gDrawless) return;
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    SetVertexLayout(kVertexPlain, stride);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
}

}  // namespace Render
