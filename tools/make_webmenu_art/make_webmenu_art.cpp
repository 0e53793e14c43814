// Writes the menu pages' generated art into a folder: css/palette.css,
// fonts/pixel.ttf and img/ICON.svg.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tools/make_webmenu_art/webmenu_art.h"

namespace {

// Writes to a temporary file beside the target and renames it into place, so a failed write leaves
// an earlier file at the path untouched.
bool Write(const std::string& path, const void* data, size_t size) {
    const std::string staged = path + ".tmp";
    FILE* file = std::fopen(staged.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    // The close comes first so that it runs even after a short write, and because buffered data
    // may fail only then. The rename is reached only when both went well.
    if (std::fclose(file) != 0 || !ok || std::rename(staged.c_str(), path.c_str()) != 0) {
        std::remove(staged.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_webmenu_art FOLDER\n");
        return 2;
    }
    const std::string root = argv[1];
    // The empty entry makes the root before its subfolders; its parent must exist. Results are
    // ignored because an existing folder also fails here, and a missing one makes Write fail.
    for (const char* sub : {"", "/css", "/fonts", "/img"}) mkdir((root + sub).c_str(), 0755);
    const std::string css = webmenu_art::PaletteCss();
    const std::vector<uint8_t> font = webmenu_art::PixelFont();
    bool ok = Write(root + "/css/palette.css", css.data(), css.size()) &&
              Write(root + "/fonts/pixel.ttf", font.data(), font.size());
    for (const webmenu_art::Icon& icon : webmenu_art::Icons()) {
        const std::string svg = webmenu_art::IconSvg(icon);
        // After the first failure no further file is written.
        ok = ok && Write(root + "/img/" + icon.name + ".svg", svg.data(), svg.size());
    }
    if (!ok) {
        std::fprintf(stderr, "make_webmenu_art: can't write into %s\n", root.c_str());
        return 1;
    }
    return 0;
}
