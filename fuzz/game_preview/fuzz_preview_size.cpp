// The preview's size and tick texts: any bytes either give a size of 1 to
// 16384 a side or leave the outputs untouched; the tick never fails; the
// zoom is always finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/app/preview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int width = -1;
    int height = -1;
    if (ParsePreviewSize(text.c_str(), &width, &height)) {
        if (width < 1 || height < 1 || width > kPreviewMaxSide || height > kPreviewMaxSide) std::abort();
    } else if (width != -1 || height != -1) {
        std::abort();
    }
    (void)ParsePreviewTick(text.c_str());
    if (!std::isfinite(ParsePreviewZoom(text.c_str()))) std::abort();
    return 0;
}
