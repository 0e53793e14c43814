// Console lines on standard output and the sink, and the trace file.

#include <functional>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/platform/platform_host.h"
#include "tests/platform_services/platform_test_support.h"

using namespace platformtest;

namespace {

// Sink is handed only the text, with no place for a caller's own data, so the lines have to land
// in a global. Capture empties it before each call and copies it out afterwards.
std::vector<std::string> gSunk;
void Sink(const char* text) { gSunk.push_back(text); }

struct Output {
    std::vector<std::string> sink;
    std::string out;
};

// What one console call writes to the sink and to standard output.
Output Capture(const std::function<void()>& call) {
    // The old lines go and the sink is set before the call, so the result holds this call's lines
    // alone. Taking the sink away at the end keeps later console output out of gSunk.
    gSunk.clear();
    gConsoleSink = Sink;
    StdoutCapture capture;
    call();
    Output result{gSunk, capture.Stop()};
    gConsoleSink = nullptr;
    return result;
}

using Lines = std::vector<std::string>;

const std::string k71(71, '*');

}  // namespace

TEST(PlatformConsole, MarkersIndentationAndLineBreaks) {
    struct Case {
        int indent;
        const char* format;
        const char* argument;
        Lines sink;
    };
    // A doubled '!', '$', '*' or '_' at the start of a piece loses one character and gets an empty
    // line on either side; ".." and the mixed "!$" don't. A pair that comes from an argument isn't
    // a marker. An empty piece ends the output: "one\n\ntwo" gives only "one", and "\nnever" gives
    // nothing. Each indent level is two spaces, put after a leading marker character, so "!bang"
    // becomes "!  bang".
    const Case cases[] = {
        {0, "plain %s", "text", {"plain text"}},
        {0, "!!Failed to load [%s]", "d.txt", {"", "!Failed to load [d.txt]", ""}},
        {0, "$$cash", nullptr, {"", "$cash", ""}},
        {0, "**star", nullptr, {"", "*star", ""}},
        {0, "__under", nullptr, {"", "_under", ""}},
        {0, "..dots", nullptr, {"..dots"}},
        {0, "!$mixed", nullptr, {"!$mixed"}},
        {0, "%s", "!!from an argument", {"!!from an argument"}},
        {0, "%s", "100%d", {"100%d"}},
        {0, "one\ntwo", nullptr, {"one", "two"}},
        {0, "one\n\ntwo", nullptr, {"one"}},
        {0, "\nnever", nullptr, {}},
        {0, "one\ntwo\n", nullptr, {"one", "two"}},
        {0, "!!head\ntail", nullptr, {"", "!head", "tail"}},
        {0, "a\n$$b\nc", nullptr, {"a", "", "$b", "", "c"}},
        {1, "!bang", nullptr, {"!  bang"}},
        {1, ".point", nullptr, {".  point"}},
        {1, "word", nullptr, {"  word"}},
        // The empty lines are lines of their own, indented too.
        {1, "!!twice", nullptr, {"  ", "!  twice", "  "}},
        {2, "deep", nullptr, {"    deep"}},
        // The whole text is indented before it is split, each piece again.
        {1, "a\nb", nullptr, {"    a", "  b"}},
    };
    for (const Case& c : cases) {
        Console console;
        console.mIndent = c.indent;
        Output got = Capture([&] {
            if (c.argument)
                console.Out(c.format, c.argument);
            else
                console.Out(c.format);
        });
        EXPECT_EQ(got.sink, c.sink) << c.format;
        std::string expectedOut;
        // Standard output has to carry the same lines as the sink, each closed by a line feed:
        // {"", "$cash", ""} becomes "\n$cash\n\n".
        for (const std::string& line : c.sink) expectedOut += line + "\n";
        EXPECT_EQ(got.out, expectedOut) << c.format;
    }
}

TEST(PlatformConsole, OnlyALowByteOfOneEnablesOutput) {
    struct Case {
        int enabled;
        bool writes;
    };
    // 0x101 has a low byte of 1 and writes, though the whole value isn't 1. 2 and -1 (low byte
    // 0xFF) are non-zero and still write nothing.
    for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{0x101, true}, Case{-1, false}}) {
        Console console;
        console.mEnabled = c.enabled;
        Output got = Capture([&] {
            console.Out("line");
            console.OutPlain("plain");
            // An enabled XAlert ends the process, so it is called only in the rows where the
            // console is off and it has to return.
            if (!c.writes) console.XAlert("never shown");
        });
        // The sink gets one line, not two: OutPlain's "plain" goes to standard output alone.
        EXPECT_EQ(got.sink.size(), c.writes ? 1u : 0u) << c.enabled;
        EXPECT_EQ(got.out, c.writes ? "line\nplain\n" : "") << c.enabled;
    }
}

TEST(PlatformConsole, OutPlainFramesWarningsWithAsterisks) {
    Console console;
    Output got = Capture([&] { console.OutPlain("x !!!! y"); });
    // "!!!!" anywhere in the text brings the frame. The sink gets the frame's eight lines without
    // the text; standard output has the text between the two rows of asterisks.
    EXPECT_EQ(got.sink, (Lines{"", "", k71, "", "", k71, "", ""}));
    EXPECT_EQ(got.out, "\n\n" + k71 + "\n\nx !!!! y\n\n" + k71 + "\n\n\n");

    // Without "!!!!" nothing reaches the sink. The '!' stays behind the indent here, unlike in
    // Out, and "%d" is printed as it stands.
    console.mIndent = 1;
    got = Capture([&] { console.OutPlain("!plain %d"); });
    EXPECT_TRUE(got.sink.empty());
    EXPECT_EQ(got.out, "  !plain %d\n");
}

TEST(PlatformConsole, XAlertEndsTheProcessWithFailure) {
    ScopedEnv env;
    env.Set("ZTP_HIDDEN", "1");  // no box can block
    Console console;
    // Alert has to return, or the check below would never run. EXPECT_EXIT runs XAlert in a child
    // process, so the test program outlives it.
    console.Alert("alert %d", 1);
    EXPECT_EXIT(console.XAlert("fatal %s", "error"), ::testing::ExitedWithCode(1), "");
}

TEST(PlatformConsole, FoundationLinesReachTheConsoleThroughTheHost) {
    ScopedHost scoped(&GetPlatformHost());
    Output got = Capture([] { ConsoleOut("!!Failed to load dictionary [%s]", "words.txt"); });
    EXPECT_EQ(got.sink, (Lines{"", "!Failed to load dictionary [words.txt]", ""}));
    EXPECT_EQ(got.out, "\n!Failed to load dictionary [words.txt]\n\n");
    // Line breaks from an argument do split the text, though markers from an argument don't count.
    got = Capture([] { ConsoleOut("%s", "a\nb"); });
    EXPECT_EQ(got.sink, (Lines{"a", "b"}));
}

class PlatformTracer : public PlatformTest {};

TEST_F(PlatformTracer, RewritesTheTraceFileAfterEveryLine) {
    ScopedHost scoped(&GetPlatformHost());
    const std::string file = Sandbox() + "trace.txt";
    {
        Tracer tracer;
        tracer.Out("step %d of %s", 1, "two");
        EXPECT_EQ(ReadReal(file), "step 1 of two\r\n");
        EXPECT_STREQ(tracer.mFileName.c(), "sandbox://trace.txt");
        // A line is cut to 2,047 characters before its "\r\n" is added; the line written earlier
        // stays in the file.
        tracer.Out("%s", std::string(3000, 'L').c_str());
        EXPECT_EQ(ReadReal(file), "step 1 of two\r\n" + std::string(2047, 'L') + "\r\n");
        // With the file gone, whatever is found after the block can only have been written by the
        // destructor.
        fs::remove(file);
    }
    // The destructor writes it once more.
    EXPECT_EQ(ReadReal(file), "step 1 of two\r\n" + std::string(2047, 'L') + "\r\n");
}
