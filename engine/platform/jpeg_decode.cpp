// JPEG decoding through libjpeg, with an error manager that returns to the
// caller and treats a file cut short as damaged: libjpeg only warns and fills
// the missing part with grey.

#include "engine/platform/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

#include "engine/platform/graphics_core.h"

namespace Graphics_Core {

namespace {

struct ErrorManager {
    jpeg_error_mgr mBase;
    jmp_buf mJump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->mJump, 1); }

// Warnings are level -1. The data ending early ("premature end of JPEG
// file", or of a data segment) is a damaged file; other warnings, such as
// stray bytes between markers, are not.
void EmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) ErrorExit(cinfo);
    ++cinfo->err->num_warnings;
}

void QuietMessage(j_common_ptr) {}

// Decodes into pixels (new[], owned by the caller); the caller's
// setjmp catches libjpeg's errors, so nothing here needs destroying.
bool Work(jpeg_decompress_struct& cinfo, const unsigned char* bytes, size_t length, std::vector<unsigned char>& line,
          unsigned char*& pixels, int& w, int& h) {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(length));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    const bool four = cinfo.num_components == 4;
    cinfo.out_color_space = four ? JCS_CMYK : JCS_RGB;
    cinfo.quantize_colors = FALSE;
    jpeg_calc_output_dimensions(&cinfo);
    const JDIMENSION ow = cinfo.output_width, oh = cinfo.output_height;
    const JDIMENSION largest = static_cast<JDIMENSION>(kMaxTextureSide);
    if (ow < 1 || oh < 1 || ow > largest || oh > largest) return false;
    jpeg_start_decompress(&cinfo);
    const int channels = cinfo.output_components;
    if (channels != (four ? 4 : 3)) return false;
    const size_t row = static_cast<size_t>(ow) * 4;
    pixels = new (std::nothrow) unsigned char[row * oh];
    if (!pixels) return false;
    line.resize(static_cast<size_t>(ow) * static_cast<size_t>(channels));
    while (cinfo.output_scanline < oh) {
        unsigned char* target = pixels + row * cinfo.output_scanline;
        JSAMPROW rows[1] = {line.data()};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) return false;
        const unsigned char* source = line.data();
        for (JDIMENSION x = 0; x < ow; ++x, target += 4, source += channels) {
            // Four components land as Y, M, C, K: as the SDL_image surface of
            // them read as ARGB did.
            target[0] = four ? source[2] : source[0];
            target[1] = source[1];
            target[2] = four ? source[0] : source[2];
            target[3] = four ? source[3] : 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    w = static_cast<int>(ow);
    h = static_cast<int>(oh);
    return true;
}

bool Run(jpeg_decompress_struct& cinfo, ErrorManager& error, const unsigned char* bytes, size_t length,
         std::vector<unsigned char>& line, unsigned char*& pixels, int& w, int& h) {
    if (setjmp(error.mJump)) return false;
    return Work(cinfo, bytes, length, line, pixels, w, h);
}

}  // namespace

bool DecodeJpeg(const unsigned char* bytes, size_t length, unsigned char** pixels, int* width, int* height) {
    if (!bytes || length == 0 || !pixels || !width || !height) return false;
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager error;
    cinfo.err = jpeg_std_error(&error.mBase);
    error.mBase.error_exit = ErrorExit;
    error.mBase.emit_message = EmitMessage;
    error.mBase.output_message = QuietMessage;
    std::vector<unsigned char> line;
    unsigned char* decoded = nullptr;
    int w = 0, h = 0;
    const bool ok = Run(cinfo, error, bytes, length, line, decoded, w, h);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        delete[] decoded;
        return false;
    }
    *pixels = decoded;
    *width = w;
    *height = h;
    return true;
}

}  // namespace Graphics_Core
