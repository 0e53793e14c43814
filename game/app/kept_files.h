#pragma once
// The kinds of file the game keeps in its per-user folder, by the paths they
// take there: a folder so long that some of them would pass what the system
// takes is told at start, naming those.

#include <vector>

#include "engine/platform/os_core_files.h"

std::vector<OS_Core::KeptFileKind> GameKeptFileKinds();
