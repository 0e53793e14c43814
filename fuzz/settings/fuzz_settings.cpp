// The settings-file reader over hostile text: every entry is read back with
// each typed getter, bound variables are reloaded, and what a load and a save
// produce must load and save to itself. The test for settings text runs over
// the input too, and whatever the writer writes without a control byte must
// pass it (the game never sets its own file aside). The input is read as a
// kept copy too, and a kept copy the writer makes reads back to its run's
// changes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/app/kesp_settings.h"
#include "engine/foundation/host.h"

namespace {

// An application exists (Save needs one); nothing is listed or written.
struct FuzzHost : HostServices {
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
};

std::string LoadAndSave(const char* bytes, size_t size) {
    Settings settings;
    int number = 0;
    String text;
    Array<int> list;
    Array<String> words;
    settings.RegisterVariable("a", number, 1);
    settings.RegisterVariable("b", text, "x");
    settings.RegisterVariable("c", list, "1,2");
    settings.RegisterVariable("d", words, "p,q");
    IOBuffer in;
    in.SetMemorySource(bytes, static_cast<int>(size));
    settings.Load(in);
    for (int i = 0; i < settings.mList.mCount; ++i) {
        String name = settings.mList[i]->mName;
        settings.GetInt(name, 0);
        settings.GetFloat(name, 0.0f);
        settings.GetChar(name, 0);
        settings.GetBool(name, false);
        settings.GetPoint(name, KespPoint());
        settings.GetIPoint(name, IPoint());
        settings.GetRect(name, KespRect());
        Array<int> ints;
        settings.GetIntArray(name, ints, "");
        Array<bool> bools;
        settings.GetBoolArray(name, bools, "");
        Array<String> strings;
        settings.GetStringArray(name, strings, "");
    }
    IOBuffer out;
    if (!settings.Save(out)) __builtin_trap();
    std::string saved = out.mData ? std::string(out.mData, static_cast<size_t>(out.mSize)) : std::string();
    settings.Reset();
    return saved;
}

// No byte below 0x20 but the tab and the line ends, and no 0x7F.
bool WithoutControlBytes(const std::string& text) {
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzHost host;
    SetHost(&host);
    Settings::IsSettingsText(reinterpret_cast<const char*>(data), static_cast<int>(size));
    std::string once = LoadAndSave(reinterpret_cast<const char*>(data), size);
    if (WithoutControlBytes(once) && !Settings::IsSettingsText(once.data(), static_cast<int>(once.size())))
        __builtin_trap();
    // The first save may fold names that only differed by line breaks; after
    // that the text is stable.
    std::string twice = LoadAndSave(once.data(), once.size());
    std::string thrice = LoadAndSave(twice.data(), twice.size());
    if (twice != thrice) __builtin_trap();
    // The input as another computer's file merged under this run's changes:
    // what the merge writes is settings text that reads back to itself, with
    // the changed names on top.
    {
        Settings mine;
        IOBuffer base;
        base.SetMemorySource("a=1\r\nb=x\r\n", 10);
        mine.Load(base);
        mine.GetInt("c", 5);
        mine.SetInt("a", 2);
        mine.SetInt("c", 5);
        std::string merged;
        if (mine.MergeOnTop(std::string(reinterpret_cast<const char*>(data), size), merged)) {
            if (WithoutControlBytes(merged) &&
                !Settings::IsSettingsText(merged.data(), static_cast<int>(merged.size())))
                __builtin_trap();
            Settings back;
            IOBuffer in;
            in.SetMemorySource(merged.data(), static_cast<int>(merged.size()));
            back.Load(in);
            if (back.GetInt("a", 0) != 2) __builtin_trap();
        }
        mine.Reset();
    }
    // The input as a kept copy an earlier run left beside the file: joined
    // on top and gone on from, it is taken whole or not at all. And a kept
    // copy the writer makes of this run's changes reads back to them, the
    // counter adding what the run added.
    {
        const std::string text(reinterpret_cast<const char*>(data), size);
        for (bool onTop : {true, false}) {
            Settings mine;
            mine.CountsUp("n");
            IOBuffer base;
            base.SetMemorySource("a=1\r\nn=4\r\n", 10);
            mine.Load(base);
            const bool taken = mine.TakeKept(text, onTop);
            if (taken != Settings::IsSettingsText(text.data(), static_cast<int>(text.size()))) __builtin_trap();
            mine.Reset();
        }
        Settings run;
        run.CountsUp("n");
        IOBuffer base;
        base.SetMemorySource("a=1\r\nn=4\r\n", 10);
        run.Load(base);
        run.SetInt("a", 7);
        run.SetInt("n", 6);
        // A name of the input's (never "a" nor "n"), changed in this run too.
        if (size > 0 && size < 64 && WithoutControlBytes(text) && text.find('=') == std::string::npos &&
            text.find('\r') == std::string::npos && text.find('\n') == std::string::npos)
            run.SetString(String(("x." + text).c_str()), String("v"));
        IOBuffer out;
        if (!run.Save(out)) __builtin_trap();
        const std::string kept = run.KeptForm(std::string(out.mData ? out.mData : "", static_cast<size_t>(out.mSize)));
        Settings other;
        other.CountsUp("n");
        IOBuffer theirs;
        theirs.SetMemorySource("a=2\r\nn=10\r\n", 11);
        other.Load(theirs);
        if (!other.TakeKept(kept, true)) __builtin_trap();
        if (other.GetInt("a", 0) != 7 || other.GetInt("n", 0) != 12) __builtin_trap();
        run.Reset();
        other.Reset();
    }
    SetHost(nullptr);
    return 0;
}
