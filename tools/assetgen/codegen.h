#pragma once
// Writes the generated sheet classes and the sound table as C++.

#include <string>

namespace codegen {

// Writes bundle_sheets.h/.cpp and bundle_sounds.h/.cpp into `folder`; false
// with the reason.
bool WriteClasses(const std::string& folder, std::string* error);

}  // namespace codegen
