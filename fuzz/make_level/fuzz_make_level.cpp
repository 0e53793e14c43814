// The level source reader: any text either reads into a consistent level or
// is refused with a "file:line:column: what" message.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/make_level/level_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    level_source::Level level;
    std::string error;
    if (!level_source::Parse(text, "f", level, error)) {
        // The source was named "f", so the message must begin with "f:". The search starts past
        // that prefix: in "f:3:5: bad" it finds the ": " at index 5.
        if (error.rfind("f:", 0) != 0 || error.find(": ", 2) == std::string::npos) std::abort();
        return 0;
    }
    // Multiplied in 64 bits, since sides such as 65536 by 65536 would overflow 32. Two negative
    // sides give a positive product, hence the separate tests of each side.
    const int64_t cells = static_cast<int64_t>(level.width) * level.height;
    if (level.width <= 0 || level.height <= 0 || cells > level_source::kMaxCells) std::abort();
    if (level.cells.size() != static_cast<size_t>(cells)) std::abort();
    if (level.version != 1 && level.version != 16) std::abort();
    if (level.name.empty()) std::abort();
    for (const level_source::Cell& c : {level.robot, level.goal}) {
        if (c.x < 0 || c.y < 0 || c.x >= level.width || c.y >= level.height) std::abort();
        // Cells are stored row by row: at width 10, cell (3, 2) is word 23. The bounds and size
        // tests above must come first to keep this index valid.
        if ((level.cells[static_cast<size_t>(c.y) * static_cast<size_t>(level.width) + static_cast<size_t>(c.x)] &
             0x7Fu) != 0)
            std::abort();
    }
    for (uint32_t word : level.cells)
        if ((word & 0x7Fu) >= 100 || (word & 0xFF000000u) != 0) std::abort();
    for (const level_source::Radio& radio : level.radios)
        if (radio.cell.x < 0 || radio.cell.y < 0 || radio.cell.x >= level.width || radio.cell.y >= level.height)
            std::abort();
    return 0;
}
