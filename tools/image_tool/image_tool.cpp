// image_tool: the engine's picture writers, filters and web images from the
// command line. Pictures are read with the engine's loader (PNG, JPEG, GIF,
// .thumb) and written as PNG unless the command writes another format.
//
//   image_tool jpg IN OUT [QUALITY]          JPEG (quality 90 by default)
//   image_tool gif OUT DELAY IN...           animated GIF, DELAY in 1/100 s
//   image_tool thumb IN OUT RRGGBB,...       .thumb reduced to the palette
//   image_tool pthumb IN OUT RRGGBB,...      palettised thumb
//   image_tool resize IN OUT W H             fixed-point resample
//   image_tool lancoz IN OUT W H             disc-average resample
//   image_tool blur IN OUT RADIUS            Gaussian blur
//   image_tool bleed IN OUT RADIUS ALPHA     colour into transparent pixels
//   image_tool edgemask IN OUT DISTANCE THRESHOLD
//   image_tool fetch URL STAMP OUT           web image (cache under $TMPDIR)
//
// Exit 0, or 1 with one line on standard error.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/host.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/network_core.h"
#include "engine/platform/platform_host.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_web_image.h"
#include "engine/sprites/sprite_graphics.h"

namespace {

class ToolGraphics : public SpriteGraphics {
public:
    bool LoadImagePNG(const char* path, unsigned char** pixels, int* width, int* height) override {
        return Graphics_Core::LoadImage_PNG(path, pixels, width, height);
    }
    bool LoadImageJPG(const char* path, unsigned char** pixels, int* width, int* height) override {
        return Graphics_Core::LoadImage_JPG(path, pixels, width, height);
    }
    bool LoadImageGIF(const char* path, unsigned char** pixels, int* width, int* height) override {
        return Graphics_Core::LoadImage_GIF(path, pixels, width, height);
    }
    void SaveImagePNG(const char* path, const unsigned char* pixels, int width, int height) override {
        mSaved = Graphics_Core::SaveImage_PNG(path, pixels, width, height);
    }
    // Whether the last PNG was written.
    bool mSaved = false;
};

// Plain paths as they are; "cache://" under the temporary folder.
class ToolHost : public HostServices {
public:
    ToolHost() {
        const char* tmp = std::getenv("TMPDIR");
        mRoot = std::string(tmp && *tmp ? tmp : "/tmp") + "/image_tool";
        std::error_code ignored;
        std::filesystem::create_directories(mRoot + "/cache", ignored);
    }
    // Transfers hand their data over only while an application runs.
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    bool Download(const char* url, char** bytes, int* count, float* progress) override {
        // The platform's own transfer: the foundation takes new[] storage.
        return GetPlatformHost().Download(url, bytes, count, progress);
    }
    void ConsoleLine(const char* text) override { std::fprintf(stderr, "%s\n", text ? text : ""); }
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "image_tool: %s\n", message.c_str());
    return 1;
}

bool ParseInt(const char* text, int& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

bool ParseFloat(const char* text, float& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

// "RRGGBB,RRGGBB,..." into colours.
bool ParsePalette(const char* text, Array<Color>& palette) {
    std::string list(text);
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string item = list.substr(start, comma - start);
        if (item.size() != 6) return false;
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(item.data(), item.data() + 6, value, 16);
        if (ec != std::errc() || ptr != item.data() + 6) return false;
        palette.Add(Color(static_cast<float>((value >> 16) & 255) / 255.0f,
                          static_cast<float>((value >> 8) & 255) / 255.0f, static_cast<float>(value & 255) / 255.0f,
                          1.0f));
        start = comma + 1;
    }
    return palette.mSize > 0;
}

bool Read(const char* path, Image& image) { return image.Load(String(path)) && image.mPixels; }

// Runs write (true when it wrote path); a failure is told with the engine's
// line about this write's own first failure, when it has one.
template <class Write>
int Written(const char* path, Write write) {
    TakeFileFailureLines();
    if (write()) return 0;
    const std::string why = FirstFileFailureLine();
    return Fail(std::string("cannot write ") + path + (why.empty() ? "" : " (" + why + ")"));
}

int WritePNG(ToolGraphics& graphics, Image& image, const char* out) {
    if (!image.mPixels) return Fail("nothing to write");
    return Written(out, [&] {
        graphics.mSaved = false;
        image.ExportPNG(String(out));
        return graphics.mSaved;
    });
}

}  // namespace

int main(int argc, char** argv) {
    ToolHost host;
    ScopedHost hostScope(&host);
    // Failed writes are said in the tool's own line.
    TakeFileFailureLines();
    ToolGraphics graphics;
    ScopedSpriteGraphics graphicsScope(&graphics);
    if (argc < 2) return Fail("usage: image_tool jpg|gif|thumb|pthumb|resize|lancoz|blur|bleed|edgemask|fetch ...");
    const std::string command = argv[1];
    auto need = [&](int n) { return argc >= n; };
    Image image;

    if (command == "jpg" && need(4)) {
        int quality = 90;
        if (argc > 4 && (!ParseInt(argv[4], quality) || quality < 0 || quality > 255))
            return Fail("quality must be 0 to 255");
        if (!Read(argv[2], image)) return Fail(std::string("cannot read ") + argv[2]);
        return Written(argv[3], [&] { return image.ExportJPG(String(argv[3]), static_cast<uint8_t>(quality)); });
    }
    if (command == "gif" && need(5)) {
        int delay = 0;
        if (!ParseInt(argv[3], delay) || delay < 0) return Fail("delay must be a whole number of 1/100 s");
        std::vector<Image*> owned;
        Array<Image*> frames;
        for (int i = 4; i < argc; ++i) {
            Image* frame = new Image;
            owned.push_back(frame);
            if (!Read(argv[i], *frame)) {
                for (Image* o : owned) delete o;
                return Fail(std::string("cannot read ") + argv[i]);
            }
            frames.Add(frame);
        }
        const int result = Written(argv[2], [&] { return Image::ExportGIF(String(argv[2]), frames, delay); });
        for (Image* o : owned) delete o;
        return result;
    }
    if ((command == "thumb" || command == "pthumb") && need(5)) {
        Array<Color> palette;
        if (!ParsePalette(argv[4], palette)) return Fail("palette must be RRGGBB,RRGGBB,...");
        if (!Read(argv[2], image)) return Fail(std::string("cannot read ") + argv[2]);
        return Written(argv[3], [&] {
            return command == "thumb" ? image.ExportThumb(String(argv[3]), palette)
                                      : image.ExportPThumb(String(argv[3]), palette);
        });
    }
    if ((command == "resize" || command == "lancoz") && need(6)) {
        int w = 0, h = 0;
        if (!ParseInt(argv[4], w) || !ParseInt(argv[5], h) || w <= 0 || h <= 0 || !Image::IsValidSize(w, h))
            return Fail("width and height must be positive and below 2^31 bytes");
        if (!Read(argv[2], image)) return Fail(std::string("cannot read ") + argv[2]);
        if (command == "resize")
            image.Resize(w, h, nullptr);
        else
            image.Resize_Lancoz(w, h, nullptr);
        return WritePNG(graphics, image, argv[3]);
    }
    if (command == "blur" && need(5)) {
        int radius = 0;
        if (!ParseInt(argv[4], radius)) return Fail("radius must be a whole number");
        if (!Read(argv[2], image)) return Fail(std::string("cannot read ") + argv[2]);
        image.GuassianBlur(radius, false);
        return WritePNG(graphics, image, argv[3]);
    }
    if (command == "bleed" && need(6)) {
        int radius = 0, alpha = 0;
        if (!ParseInt(argv[4], radius) || !ParseInt(argv[5], alpha) || alpha < 0 || alpha > 255)
            return Fail("radius and alpha (0 to 255) must be whole numbers");
        if (!Read(argv[2], image)) return Fail(std::string("cannot read ") + argv[2]);
        image.Bleed(radius, static_cast<char>(alpha));
        return WritePNG(graphics, image, argv[3]);
    }
    if (command == "edgemask" && need(6)) {
        float distance = 0.0f, threshold = 0.0f;
        if (!ParseFloat(argv[4], distance) || !ParseFloat(argv[5], threshold))
            return Fail("distance and threshold must be numbers");
        if (!Read(argv[2], image)) return Fail(std::string("cannot read ") + argv[2]);
        Image mask;
        image.MakeEdgeMask(mask, distance, threshold);
        return WritePNG(graphics, mask, argv[3]);
    }
    if (command == "fetch" && need(5)) {
        Network_Core::Startup();
        image.LoadFromWeb(String(argv[2]), String(argv[3]));
        if (!image.mPixels) return Fail(std::string("no picture from ") + argv[2]);
        return WritePNG(graphics, image, argv[4]);
    }
    return Fail("unknown command or missing arguments: " + command);
}
