#pragma once
// The web menus' pure pieces, free of WebKit: the private scheme's request
// mapping and answers, the start address, base64 for byte strings, the text
// of a page call, and the address rules of the view.

#include <string>
#include <utility>
#include <vector>

// Largest page message taken; a 16 MiB level file in base64 still fits.
constexpr size_t kWebMenuMessageMax = 24u * 1024u * 1024u;
// Longest request path and path segment served.
constexpr size_t kWebMenuPathMax = 1024;
constexpr size_t kWebMenuSegmentMax = 255;
// Longest address handed to the system's browser.
constexpr size_t kWebMenuOutsideMax = 2048;

// The path of a request address: after "qvx://app" when "/", "?", "#" or
// the end follows (anything else is another authority and gives ""), cut at
// the first "?" or "#"; under two characters it becomes "/index.html".
std::string WebMenu_RequestPath(const std::string& address);
// The Content-Type by the path's end, case-sensitively;
// "application/octet-stream" when no row matches.
std::string WebMenu_ContentType(const std::string& path);
// True when the path may name a file: it begins with "/", holds no "..",
// backslash, NUL or control byte, no empty segment, is at most
// kWebMenuPathMax bytes with segments of at most kWebMenuSegmentMax.
bool WebMenu_PathAllowed(const std::string& path);

// One answer of the private scheme.
struct WebMenuAnswer {
    // 200 with fd open (the caller owns it), or 404 with fd -1.
    int status = 404;
    int fd = -1;
    std::string reason = "Not Found";
    std::string contentType;
    // Headers in order: Content-Type first; HTML answers add the content
    // security policy and nosniff.
    std::vector<std::pair<std::string, std::string>> headers;
    // The resolved file of a 200 answer.
    std::string file;
};
// Answers an address from the folder (ending in "/"): only a regular file
// inside the folder's resolved path, opened read-only and non-blocking.
WebMenuAnswer WebMenu_Answer(const std::string& folder, const std::string& address);
// Why the folder (ending in "/") cannot serve the start page, in words a
// player reads after "The game's menus couldn't start: "; "" when it can.
std::string WebMenu_FolderProblem(const std::string& folder);
// The content security policy of the pages: nothing framed, no plugins, no
// inline script; fetches and images only from the game's scheme, and from
// the origin of "QVX_WEBMENU_API" when it is a plain http(s) origin.
std::string WebMenu_SecurityPolicy();
// "scheme://host[:port]" of an http or https address; "" when it has none or
// holds anything that could break out of a header value.
std::string WebMenu_Origin(const std::string& address);

// "qvx://app/index.html" with the query of the start-page variables.
std::string PageURL();
// Percent-encoding of a query value: letters, digits and "-._~" kept, every
// other byte "%XX" in upper-case hexadecimal.
std::string WebMenu_QueryEscape(const std::string& value);

std::string WebMenu_Base64Encode(const std::string& bytes);
// Lenient: every byte outside the alphabet is skipped; leftover bits dropped.
std::string WebMenu_Base64Decode(const std::string& text);

// fn + "(" + arg + ");0" with each invalid UTF-8 sequence replaced by U+FFFD.
std::string WebMenu_ScriptText(const std::string& fn, const std::string& arg);
// The page call that tells the pages a redirect's status (they never follow
// one, and see none of its status): qvxRedirected with the address and
// the status, for an http(s) address of at most kWebMenuOutsideMax bytes
// and a 3xx status; "" for anything else.
std::string WebMenu_RedirectScript(const std::string& address, unsigned status);
// The text with each invalid UTF-8 sequence replaced by U+FFFD.
std::string WebMenu_RepairUtf8(const std::string& text);

// "qvx://app" itself or an address under "qvx://app/".
bool WebMenu_IsAppAddress(const std::string& address);
// An address the system's browser may open: asked by a user's gesture,
// "https://", "http://" or "mailto:", no blank or control byte, at most
// kWebMenuOutsideMax bytes.
bool WebMenu_MayOpenOutside(const std::string& address, bool userGesture);
