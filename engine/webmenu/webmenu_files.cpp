// The private scheme's file server, the start address, base64 and the texts
// and address rules of the web menus.

#include "engine/webmenu/webmenu_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/text_match.h"

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kBase64, so the two must stay in step. It gives -1 for any other byte, "=" and
// line breaks included, which the decoder takes as a sign to skip it.
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The resolved path of a folder or file; "" when it cannot be resolved.
std::string Resolve(const std::string& path) {
    // With a null buffer realpath allocates the result, so it is copied and freed here. It follows
    // symbolic links and fails when the path doesn't exist, which makes "" also mean "no such
    // file".
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return "";
    std::string out = resolved;
    std::free(resolved);
    return out;
}

}  // namespace

std::string WebMenu_RequestPath(const std::string& address) {
    std::string path;
    if (Utils::StartsWith(address, "qvx://app")) {
        const std::string rest = address.substr(9);
        if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') path = rest;
    }
    const size_t cut = path.find_first_of("?#");
    if (cut != std::string::npos) path.resize(cut);
    // Catches both "" and "/".
    if (path.size() < 2) path = "/index.html";
    return path;
}

// Expects the query to be cut off already, since only the ending of the path is compared.
// WebMenu_Answer also uses the result to decide whether the security policy is sent.
std::string WebMenu_ContentType(const std::string& path) {
    static const char* const kTypes[][2] = {
        {".html", "text/html"}, {".css", "text/css"},          {".js", "text/javascript"}, {".ttf", "font/ttf"},
        {".png", "image/png"},  {".json", "application/json"}, {".svg", "image/svg+xml"},
    };
    for (const auto& row : kTypes)
        if (Utils::EndsWith(path, row[0])) return row[1];
    return "application/octet-stream";
}

bool WebMenu_PathAllowed(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.size() > kWebMenuPathMax) return false;
    // Refuses two dots anywhere, so a harmless name such as "/a..b" is turned down as well.
    if (path.find("..") != std::string::npos) return false;
    size_t segment = 0;
    // Runs one step past the last character so that the final segment gets the same check as the
    // others. An empty segment fails: "/", "/a/" and "/a//b" are all refused.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (segment == 0 || segment > kWebMenuSegmentMax) return false;
            segment = 0;
            continue;
        }
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, pass the control character
        // test. Segment lengths therefore count bytes, not characters.
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
        ++segment;
    }
    return true;
}

std::string WebMenu_Origin(const std::string& address) {
    size_t start;
    if (Utils::StartsWith(address, "https://"))
        start = 8;
    else if (Utils::StartsWith(address, "http://"))
        start = 7;
    else
        return "";
    size_t end = address.find_first_of("/?#", start);
    if (end == std::string::npos) end = address.size();
    if (end == start) return "";
    for (size_t i = start; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return "";
    }
    return address.substr(0, end);
}

std::string WebMenu_SecurityPolicy() {
    std::string extra;
    if (const char* api = std::getenv("QVX_WEBMENU_API")) {
        const std::string origin = WebMenu_Origin(api);
        // The leading space lets the origin be appended straight after 'self'; without an origin
        // the policy text stays unchanged.
        if (!origin.empty()) extra = " " + origin;
    }
    return "default-src 'self'; script-src 'self'; style-src 'self'; font-src 'self'; img-src 'self'" + extra +
           "; connect-src 'self'" + extra +
           "; media-src 'none'; frame-src 'none'; child-src 'none'; worker-src 'none'; object-src 'none'; "
           "base-uri 'none'; form-action 'none'";
}

// Fills in the headers first, so that a refusal carries them too; each early return leaves status,
// reason and fd at their defaults. On success the caller owns fd and must close it, as
// WebMenu_FolderProblem does.
WebMenuAnswer WebMenu_Answer(const std::string& folder, const std::string& address) {
    WebMenuAnswer answer;
    const std::string path = WebMenu_RequestPath(address);
    answer.contentType = WebMenu_ContentType(path);
    answer.headers.emplace_back("Content-Type", answer.contentType);
    if (answer.contentType == "text/html")
        answer.headers.emplace_back("Content-Security-Policy", WebMenu_SecurityPolicy());
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
    if (!WebMenu_PathAllowed(path) || folder.empty()) return answer;
    const std::string root = Resolve(folder);
    if (root.empty()) return answer;
    // The folder is expected to end in "/", so the path's own leading slash is dropped. Links are
    // resolved before the comparison below, which is how a link that leads out of the folder gets
    // noticed.
    const std::string file = Resolve(folder + path.substr(1));
    // The "/" after the root matters: with root "/g/WebMenu", the file "/g/WebMenu2/a" shares the
    // prefix but has "2" in that place. The size test comes first so that this index exists.
    if (file.size() <= root.size() + 1 || file.compare(0, root.size(), root) != 0 || file[root.size()] != '/')
        return answer;
    // O_NONBLOCK keeps the open from hanging on a named pipe, O_NOFOLLOW refuses a link put in the
    // file's place after it was resolved, and O_CLOEXEC keeps the descriptor out of programs
    // started later.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return answer;
    struct stat info;
    // Asks about the open descriptor, not the path, so the answer concerns the very file that will
    // be served. A folder can be opened read-only too and is turned away here.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return answer;
    }
    answer.status = 200;
    answer.reason = "OK";
    answer.fd = fd;
    answer.file = file;
    return answer;
}

// Tries to serve the start page by the same route as a real request, and looks for a reason only
// when that fails. An empty result means the folder works.
std::string WebMenu_FolderProblem(const std::string& folder) {
    const WebMenuAnswer start = WebMenu_Answer(folder, "qvx://app/index.html");
    if (start.fd >= 0) {
        close(start.fd);
        return "";
    }
    const std::string name = "the menu folder " + (folder.empty() ? std::string("(none)") : folder);
    // Without its last "/", so that a file in the folder's place is seen.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        // A path through a file answers ENOTDIR.
        if (!path.empty() && errno != ENOENT && errno != ENOTDIR)
            return name + " can't be read: " + std::strerror(errno);
        return name + " is missing";
    }
    if (!S_ISDIR(info.st_mode)) return name + " is not a folder";
    return name + " has no start page (index.html) that can be read";
}

// Works byte by byte: a space becomes "%20", not "+", and a two-byte UTF-8 character becomes two
// escapes.
std::string WebMenu_QueryEscape(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Builds the query in the order of the rows. With "QVX_WEBMENU_TOUR" at 1 and "QVX_WEBMENU_STILL"
// set, it ends in "?tour=&still=".
std::string PageURL() {
    static const char* const kRows[][2] = {
        {"api", "QVX_WEBMENU_API"},   {"check", "QVX_WEBMENU_CHECK"}, {"keep", "QVX_WEBMENU_CHECK_KEEP"},
        {"tour", "QVX_WEBMENU_TOUR"}, {"still", "QVX_WEBMENU_STILL"}, {"patience", "QVX_API_PATIENCE"},
    };
    std::string query;
    for (const auto& row : kRows) {
        const char* value = std::getenv(row[1]);
        // Only an unset variable is left out; one set to an empty text still adds its key.
        if (!value) continue;
        std::string text = value;
        if (std::strcmp(row[0], "tour") == 0 && text == "1") text.clear();
        // For these two only the presence of the key is passed on, whatever value the variable
        // has.
        if (std::strcmp(row[0], "still") == 0 || std::strcmp(row[0], "keep") == 0) text.clear();
        query += query.empty() ? "?" : "&";
        query += row[0];
        query += "=";
        query += WebMenu_QueryEscape(text);
    }
    return "qvx://app/index.html" + query;
}

std::string WebMenu_Base64Encode(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    const size_t left = bytes.size() - i;
    if (left > 0) {
        // The one or two bytes left over sit at the top of the 24 bits, so the same shifts apply.
        // "Hi" gives "SGk=", and a single byte gives two characters and "==".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += left == 2 ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Emits a byte whenever eight bits are waiting. "SGk=" brings 18 bits, which make two bytes; the
// last two bits are dropped.
std::string WebMenu_Base64Decode(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned accumulator = 0;
    int bits = 0;
    for (const char ch : text) {
        const int value = Base64Value(static_cast<unsigned char>(ch));
        if (value < 0) continue;
        // At most 12 bits are waiting at this point, so the mask discards only bits that have
        // already been written out.
        accumulator = ((accumulator << 6) | static_cast<unsigned>(value)) & 0xFFFFFFu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((accumulator >> bits) & 0xFF);
        }
    }
    return out;
}

std::string WebMenu_RepairUtf8(const std::string& text) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        int need;
        // The range of the second byte. The lead bytes below narrow it to shut out overlong forms
        // (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        // The longest valid prefix of the sequence; a broken one becomes one
        // replacement character and the byte that broke it starts anew.
        size_t j = i + 1;
        int got = 0;
        while (got < need && j < n) {
            const unsigned char d = static_cast<unsigned char>(text[j]);
            const unsigned char lo = got == 0 ? low : 0x80, hi = got == 0 ? high : 0xBF;
            if (d < lo || d > hi) break;
            ++j;
            ++got;
        }
        if (got == need)
            out.append(text, i, j - i);
        else
            out += kReplacement;
        // Moves on by at least one byte, so the loop ends. For E2 82 41, j stops at 41: one
        // replacement is written and "A" is then read as usual.
        i = j;
    }
    return out;
}

// arg goes in as script source, so it must already be a valid expression or list of arguments. The
// closing "0" makes the script's value a plain number, whatever fn returns.
std::string WebMenu_ScriptText(const std::string& fn, const std::string& arg) {
    return WebMenu_RepairUtf8(fn + "(" + arg + ");0");
}

std::string WebMenu_RedirectScript(const std::string& address, unsigned status) {
    if (status < 300 || status > 399 || address.size() > kWebMenuOutsideMax) return std::string();
    if (!Utils::StartsWith(address, "https://") && !Utils::StartsWith(address, "http://")) return std::string();
    // The address as a script string: what could end or break it escaped.
    std::string quoted = "\"";
    for (const char ch : address) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Quotes and backslashes could end or alter the string, and "<" becomes "\x3C". An escape
        // takes four characters and the terminator, which fits the buffer.
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\' || c == '<' || c == '>') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            quoted += escape;
        } else {
            quoted += ch;
        }
    }
    quoted += "\"";
    return "qvxRedirected({url:" + quoted + ",status:" + std::to_string(status) + "});0";
}

bool WebMenu_IsAppAddress(const std::string& address) {
    return address == "qvx://app" || Utils::StartsWith(address, "qvx://app/");
}

bool WebMenu_MayOpenOutside(const std::string& address, bool userGesture) {
    if (!userGesture || address.size() > kWebMenuOutsideMax) return false;
    if (!Utils::StartsWith(address, "https://") && !Utils::StartsWith(address, "http://") &&
        !Utils::StartsWith(address, "mailto:"))
        return false;
    for (const char ch : address) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Refuses the space along with the control characters; bytes from 0x80 up pass.
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}
