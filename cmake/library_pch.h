// Precompiled once per build for the game's libraries (see
// _ztp_shared_library_pch): the standard headers they include most. Nothing
// of the project goes here, so a change to the engine never rebuilds it.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
