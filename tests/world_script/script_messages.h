#pragma once
// The compiler's 18 failure messages, as the tests and the fuzz target
// expect them.

#include <string>
#include <vector>

namespace script_cases {

// The 18 failure messages.
inline const std::vector<std::string>& Messages() {
    static const std::vector<std::string> kMessages = {
        "a command",
        "no such command",
        "( after a command",
        ") after the arguments",
        "the wrong number of arguments",
        "a number, a text, or a cell",
        "a cell, written @(x,y)",
        "a number is too big",
        "a region",
        "a cell",
        "a text",
        "a text too long",
        "a number",
        "a number out of range",
        "a teleporter",
        "one command a line",
        "too many commands",
        "too many cells",
    };
    return kMessages;
}

}  // namespace script_cases
