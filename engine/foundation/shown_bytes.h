#pragma once
// Bytes of outside data copied into a message for a terminal or a log: a
// control byte there would clear the screen, set the window's title or
// rewrite earlier lines.

#include <cstdio>
#include <string>
#include <string_view>

// Printable ASCII as it is; every other byte (controls, DEL, bytes above 127)
// as \xHH with two upper-case hexadecimal digits.
inline std::string ShownBytes(std::string_view bytes) {
    std::string shown;
    shown.reserve(bytes.size());
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f) {
            shown.push_back(c);
            continue;
        }
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02X", b);
        shown += escape;
    }
    return shown;
}
