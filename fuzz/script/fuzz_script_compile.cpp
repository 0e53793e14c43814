// Level script sources: any bytes compile, without a crash, either to a
// program or to one of the compiler's failure messages on a line that exists;
// compiling the same bytes again gives the same canonical text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/world/script.h"
#include "tests/world_script/script_messages.h"

namespace {

bool KnownMessage(const std::string& text) {
    for (const std::string& m : script_cases::Messages())
        if (text == m) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    const Script::Program program = Script::Compile(source);
    long long lines = 1;
    for (char c : source)
        if (c == '\n') ++lines;
    if (program.ok) {
        if (!program.errorText.empty() || program.commands.size() > 100) std::abort();
        for (const Script::Command& c : program.commands)
            if (c.line < 1 || c.line > lines || c.x1 > c.x2 || c.y1 > c.y2 || c.text.size() > 255) std::abort();
    } else {
        if (!KnownMessage(program.errorText) || !program.commands.empty()) std::abort();
        if (program.errorLine < 1 || program.errorLine > lines) std::abort();
    }
    const std::string canonical = Script::Canonical(program);
    const Script::Program again = Script::Compile(source);
    if (Script::Canonical(again) != canonical || again.errorText != program.errorText ||
        again.errorLine != program.errorLine)
        std::abort();
    return 0;
}
