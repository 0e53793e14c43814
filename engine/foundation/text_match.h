#pragma once
// Prefix, suffix and piece tests on plain text (std::string, string literals,
// a String's c()), exact or ignoring ASCII case. Only 'A'..'Z' and 'a'..'z'
// fold; every other byte, NUL and bytes above 127 included, must be equal.
// A null pointer is no text: pass "" instead. String has members of its own
// (StartsWith, EndsWith) that follow its case flag.

#include <cstddef>
#include <string_view>

namespace Utils {

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The empty prefix or suffix is always there.
constexpr bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

constexpr bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

constexpr bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// Where word first stands in text, ignoring case; npos when it does not (the
// empty word stands at 0).
constexpr std::size_t FindIgnoringCase(std::string_view text, std::string_view word) {
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
        if (EqualsIgnoringCase(text.substr(i, word.size()), word)) return i;
    return std::string_view::npos;
}

constexpr bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
    return FindIgnoringCase(text, word) != std::string_view::npos;
}

}  // namespace Utils
