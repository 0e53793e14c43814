// Feeds arbitrary bytes to the markup readers, the steppers, the code-block
// readers, the token lists and the word-list loader.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_codeblock.h"
#include "engine/foundation/kesp_dictionary.h"

namespace {

// Answers every path with mFile, which is how the fuzz input reaches the dictionary loader without
// a real file.
class FuzzHost : public HostServices {
public:
    char* ReadFile(const char* path, int* count) override {
        // One byte more than the count, so even an empty file gets a real allocation. The host
        // keeps no pointer to the array.
        char* bytes = new char[mFile.size() + 1];
        mFile.copy(bytes, mFile.size());
        *count = static_cast<int>(mFile.size());
        return bytes;
    }
    void ConsoleLine(const char*) override {}
    std::string mFile;
};

void ReadElements(String& s, bool xml) {
    String name, content;
    Array<String> attributes;
    // The read position lives in the string itself, so a second pass over the same string has to
    // start by resetting it.
    s.mMarkupPos = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        bool read = xml ? s.ParseXML(name, content, &attributes) : s.ParseKespML(name, content, &attributes);
        if (!read) break;
        // Content is markup in turn.
        if (guard < 4) ReadElements(content, xml);
    }
}

void Step(String& s, bool xml) {
    String out;
    s.mMarkupPos = 0;
    // The cap ends the loop even if a stepper keeps answering true without moving on.
    for (int guard = 0; guard < 100000 && (xml ? s.StepXML(out) : s.StepKespML(out)); ++guard) {
    }
    s.mMarkupPos = 0;
    for (int guard = 0; guard < 100000 && (xml ? s.StepXMLChar() : s.StepKespMLChar()) != 0; ++guard) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzHost host;
    ScopedHost scoped(&host);
    String text;
    // Set by length, so NUL bytes inside the input reach the string too.
    text.SetBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));

    {
        String s = text;
        ReadElements(s, false);
        ReadElements(s, true);
        s.GetKespML("status");
        s.GetXML("a");
        Array<StringString> pairs;
        s.TokenizeXML(pairs);
        Step(s, true);
        Step(s, false);
        String tag = text, name;
        Array<String> attributes;
        tag.ParseXMLTag(name, &attributes);
    }
    {
        String s = text;
        Array<StringString> blocks;
        s.GetCodeBlocks(blocks);
        s.GetCodeBlockByName("main");
        Array<String> tokens;
        s.Tokenize(',', tokens);
        s.TokenizeCode(' ', tokens);
        s.GetParam("size", ';');
        // These two calls edit in place, so they get their own copy of the input.
        String edited = text;
        edited.RemoveCodeComments();
        edited.RemoveExtraSpaces();
    }
    {
        // The file has to be filled before Load, which reads it through the host; the static host
        // still holds the previous input's bytes.
        host.mFile.assign(reinterpret_cast<const char*>(data), size);
        Dictionary dictionary;
        dictionary.Load("words");
        dictionary.Exists(text);
        // Looks up each pair of neighbouring bytes, so 5 bytes give 4 lookups. Writing the test as
        // i + 2 <= size avoids the wrap that size - 2 would have on shorter input.
        for (size_t i = 0; i + 2 <= size; ++i) dictionary.Exists(reinterpret_cast<const char*>(data) + i, 2);
        const String& view = text;
        // Looks up every suffix of the text up to its terminator, with -1 in place of a length:
        // "abc", then "bc", then "c".
        for (int i = 0; i < text.TerminatedLength(); ++i) dictionary.Exists(view.c() + i, -1);
    }
    return 0;
}
