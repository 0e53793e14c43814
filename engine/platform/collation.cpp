// Collation over libicu, loaded by name (its i18n library, which brings the
// common one) the first time a list is sorted: most runs never sort one.
// ICU's headers rename every entry point with the library's version
// ("ucol_open_72"), so the names looked up are the renamed ones.

#include "engine/platform/collation.h"

#include <dlfcn.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <mutex>

#include "engine/platform/os_core.h"

#define ZTP_ICU_TEXT2(x) #x
#define ZTP_ICU_TEXT(x) ZTP_ICU_TEXT2(x)

namespace {

const char kIcuLibrary[] = "libicui18n.so." ZTP_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM);
// What the lists do without it (LevelNameReadsBefore's order).
const char kWithout[] = "Lists sort letters beyond ASCII after Z";

struct IcuLibrary {
    decltype(&ucol_open) open;
    decltype(&ucol_setAttribute) setAttribute;
    decltype(&ucol_getSortKey) getSortKey;
    decltype(&u_strFromUTF8WithSub) fromUtf8;
    UCollator* root = nullptr;
    std::mutex lock;
};

// The root collator with numbers by value, made once; null (said once) when
// ICU can't be loaded.
IcuLibrary* Icu() {
    static IcuLibrary* loaded = []() -> IcuLibrary* {
        static IcuLibrary l;
        void* library = dlopen(kIcuLibrary, RTLD_NOW | RTLD_LOCAL);
        const bool bound = library && OS_Core::BindFunction(library, ZTP_ICU_TEXT(ucol_open), l.open) &&
                           OS_Core::BindFunction(library, ZTP_ICU_TEXT(ucol_setAttribute), l.setAttribute) &&
                           OS_Core::BindFunction(library, ZTP_ICU_TEXT(ucol_getSortKey), l.getSortKey) &&
                           OS_Core::BindFunction(library, ZTP_ICU_TEXT(u_strFromUTF8WithSub), l.fromUtf8);
        if (!bound) {
            OS_Core::LibraryMissing(kWithout, kIcuLibrary, OS_Core::LoadFailure(library));
            return nullptr;
        }
        UErrorCode status = U_ZERO_ERROR;
        l.root = l.open("", &status);
        if (U_SUCCESS(status)) l.setAttribute(l.root, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        if (U_FAILURE(status) || !l.root) {
            OS_Core::LibraryMissing(kWithout, kIcuLibrary, "its root collation can't be opened");
            return nullptr;
        }
        return &l;
    }();
    return loaded;
}

}  // namespace

namespace Collation {

bool Available() { return Icu() != nullptr; }

bool SortKeys(const std::vector<std::string>& texts, std::vector<std::string>& keys) {
    keys.clear();
    IcuLibrary* icu = Icu();
    if (!icu) return false;
    std::lock_guard<std::mutex> guard(icu->lock);
    std::vector<UChar> wide;
    std::vector<uint8_t> key(256);
    keys.reserve(texts.size());
    for (const std::string& text : texts) {
        // A UTF-8 text never takes more UTF-16 units than it has bytes.
        wide.resize(text.size() + 1);
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        icu->fromUtf8(wide.data(), static_cast<int32_t>(wide.size()), &length, text.data(),
                      static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
        if (U_FAILURE(status)) length = 0;
        int32_t size = icu->getSortKey(icu->root, wide.data(), length, key.data(), static_cast<int32_t>(key.size()));
        if (size > static_cast<int32_t>(key.size())) {
            key.resize(static_cast<size_t>(size));
            size = icu->getSortKey(icu->root, wide.data(), length, key.data(), static_cast<int32_t>(key.size()));
        }
        // The key's closing zero byte is left out.
        keys.emplace_back(reinterpret_cast<const char*>(key.data()), size > 0 ? static_cast<size_t>(size - 1) : 0);
    }
    return true;
}

}  // namespace Collation

#undef ZTP_ICU_TEXT
#undef ZTP_ICU_TEXT2
