#pragma once
// Small conversions between String and std::string for the tests.

#include <string>

#include "engine/foundation/kesp_string.h"

// The text up to its first NUL ("" for the null-text String).
inline std::string Text(const String& s) { return std::string(s.c()); }

// Every stored byte, NULs included ("" for the null-text String).
inline std::string Bytes(const String& s) {
    return s.mData ? std::string(s.mData, static_cast<std::size_t>(s.mLength)) : std::string();
}

// A String holding exactly these bytes.
inline String Make(const std::string& bytes) {
    String s;
    s.SetBytes(bytes.data(), static_cast<int>(bytes.size()));
    return s;
}
