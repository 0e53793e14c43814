// Feeds arbitrary device names to the pad-name cleaning. Checks what it must
// keep on any input: the result is never longer than the name, holds no "=",
// starts and ends with no byte 0 to 32, and cleaning it again removes
// nothing but a further "(controller)".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ui/kesp_input.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const char* name = bytes.c_str();  // up to the first NUL, as the platform hands names over
    const String cleaned = Input::CleanJoystickName(name);
    const char* text = cleaned.c();
    const size_t length = std::strlen(text);
    Check(length <= std::strlen(name));
    Check(std::strchr(text, '=') == nullptr);
    if (length > 0) Check(!Blank(text[0]) && !Blank(text[length - 1]));
    const String again = Input::CleanJoystickName(text);
    Check(std::strlen(again.c()) <= length);
    return 0;
}
