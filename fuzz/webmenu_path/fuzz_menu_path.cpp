// Address bytes into the private scheme's mapping: no answer names a file
// outside the menu folder, and a 404 opens nothing. The same bytes go through
// the base64 decoder (read back after encoding), the API origin and query
// escaping of the start page, the redirect told to the page (the address a
// string nothing in it ends) and the UTF-8 repair of page calls (its output
// is valid and repairs to itself).

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/webmenu/webmenu_files.h"
#include "tests/support/temp_files.h"

namespace {

struct Folder {
    std::string menu, root;
    Folder() {
        const std::string base = MakeTempFolder("fuzz_menu_path_");
        if (base.empty()) std::abort();
        const std::string dir = base + "/menu";
        mkdir(dir.c_str(), 0700);
        mkdir((dir + "/css").c_str(), 0700);
        std::ofstream(dir + "/index.html") << "start";
        std::ofstream(dir + "/css/menu.css") << "css";
        std::ofstream(base + "/secret.txt") << "canary";
        if (symlink((base + "/secret.txt").c_str(), (dir + "/link.html").c_str()) != 0) std::abort();
        if (symlink(base.c_str(), (dir + "/out").c_str()) != 0) std::abort();
        mkfifo((dir + "/fifo").c_str(), 0600);
        menu = dir + "/";
        char* real = realpath(dir.c_str(), nullptr);
        if (!real) std::abort();
        root = std::string(real) + "/";
        std::free(real);
    }
};

bool ValidUtf8(const std::string& text) { return WebMenu_RepairUtf8(text) == text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folder folder;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    WebMenuAnswer answer = WebMenu_Answer(folder.menu, bytes);
    if (answer.status == 200) {
        if (answer.fd < 0 || answer.file.compare(0, folder.root.size(), folder.root) != 0) std::abort();
        struct stat info;
        if (fstat(answer.fd, &info) != 0 || !S_ISREG(info.st_mode)) std::abort();
        close(answer.fd);
    } else if (answer.status != 404 || answer.fd != -1 || !answer.file.empty()) {
        std::abort();
    }
    if (answer.headers.empty() || answer.headers[0].first != "Content-Type") std::abort();

    const std::string decoded = WebMenu_Base64Decode(bytes);
    if (decoded.size() > size) std::abort();
    if (WebMenu_Base64Decode(WebMenu_Base64Encode(decoded)) != decoded) std::abort();

    // The API origin that goes into a header, and a start-page query value.
    const std::string origin = WebMenu_Origin(bytes);
    if (!origin.empty()) {
        if (bytes.compare(0, origin.size(), origin) != 0) std::abort();
        for (const char c : origin)
            if (c == ';' || c == ',' || c == ' ' || c == '\'' || static_cast<unsigned char>(c) < 0x21) std::abort();
    }
    for (const char c : WebMenu_QueryEscape(bytes))
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("-._~%", c)) std::abort();

    // A redirect told to the page: nothing of the address ends its string.
    const std::string told = WebMenu_RedirectScript(bytes, 302);
    if (!told.empty()) {
        if (told.compare(0, 20, "qvxRedirected({url:\"") != 0) std::abort();
        size_t quotes = 0;
        for (const char c : told) {
            const unsigned char b = static_cast<unsigned char>(c);
            if (b < 0x20 || b > 0x7e || c == '<' || c == '>') std::abort();
            quotes += c == '"';
        }
        if (quotes != 2) std::abort();
    }

    const std::string repaired = WebMenu_RepairUtf8(bytes);
    if (!ValidUtf8(repaired)) std::abort();
    if (ValidUtf8(bytes) && repaired != bytes) std::abort();
    return 0;
}
