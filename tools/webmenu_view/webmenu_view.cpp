// Shows the menu pages of a folder over a game-coloured window, fully usable,
// and prints the time from opening the view to its first drawn page.
//
//   webmenu_view FOLDER [--snapshot FILE] [--first-page]
//
// --first-page ends the program once the first page is drawn; --snapshot
// FILE then writes the page as a PNG file and ends. Page messages are printed
// as "WEBMENU message TEXT". Exit code 0, 1 when the view could not start or
// the snapshot failed, 2 for a wrong command line.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/app/kesp_settings.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/webmenu/webmenu.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: webmenu_view FOLDER [--snapshot FILE] [--first-page]\n");
    return 2;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder, snapshot;
    bool firstPageOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--snapshot") == 0) {
            if (++i >= argc) return Usage();
            snapshot = argv[i];
        } else if (std::strcmp(argv[i], "--first-page") == 0) {
            firstPageOnly = true;
        } else if (argv[i][0] == '-' || !folder.empty()) {
            return Usage();
        } else {
            folder = argv[i];
        }
    }
    if (folder.empty()) return Usage();

    OS_Core::Startup();
    OS_Core::SetWindowName("menu viewer");
    Settings settings;
    SetGraphicsSettings(&settings);
    settings.SetIPoint("Graphics.Resolution", IPoint(1280, 720));
    Graphics g;
    g.Go();
    int width = 0, height = 0;
    OS_Core::GetResolution(&width, &height);
    g.SetPageSize(width, height);

    WebMenu_SetFolder(folder);
    const auto start = std::chrono::steady_clock::now();
    WebMenu_Open();
    if (!WebMenu_IsStarted()) {
        std::printf("WEBMENU failed %s\n", WebMenu_StartError().c_str());
        return 1;
    }

    bool firstPage = false;
    int result = -1;
    bool snapshotAsked = false;
    while (result < 0 && !OS_Core::WantShutdown()) {
        OS_Core::Pump();
        std::string message;
        while (WebMenu_Poll(&message)) std::printf("WEBMENU message %s\n", message.c_str());
        OS_Core::GetResolution(&width, &height);
        if (width > 0 && height > 0 && (width != g.mPageSize.width || height != g.mPageSize.height))
            g.SetPageSize(width, height);
        const int drawnBefore = WebMenu_CompositeCount();
        const bool loaded = WebMenu_LoadCount() > 0;
        g.BeginRender();
        // The game's night blue.
        g.Clear(0.08f, 0.10f, 0.18f, 1.0f);
        g.EndRender();
        g.Show();
        if (!firstPage && loaded && WebMenu_CompositeCount() > drawnBefore) {
            firstPage = true;
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            std::printf("WEBMENU first page %d ms\n", static_cast<int>(ms.count()));
            std::fflush(stdout);
            if (firstPageOnly && snapshot.empty()) result = 0;
        }
        if (firstPage && !snapshot.empty() && !snapshotAsked) {
            snapshotAsked = true;
            WebMenu_Snapshot([&](const std::string& png) {
                if (png.empty() || !WriteFile(snapshot, png)) {
                    std::printf("WEBMENU snapshot failed\n");
                    result = 1;
                } else {
                    std::printf("WEBMENU snapshot %s\n", snapshot.c_str());
                    result = 0;
                }
            });
        }
        std::fflush(stdout);
        WebMenu_PumpFor(5);
    }
    std::fflush(stdout);
    // The view's processes end with ours; nothing is saved.
    std::_Exit(result < 0 ? 0 : result);
}
