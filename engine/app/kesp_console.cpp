/*
 * Turns texts into indented console lines for standard output and an optional sink, shows alerts
 * as message boxes, and keeps trace files. A line first loses a doubled marker, which becomes a
 * blank line before and after it, then is indented, split at line breaks and written. Tracer is
 * separate from this path: it gathers lines in its own buffer and writes the whole buffer to a
 * file after each one.
 */
#include "engine/app/kesp_console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/file_stamp.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_misc.h"
#include "engine/platform/platform_host.h"

Console gConsole;
void (*gConsoleSink)(const char* text) = nullptr;

namespace {

// The foundation's console lines reach the console through the platform host.
void FoundationLine(const char* text) { gConsole.OutLine(text); }
// The comma expression registers the writer during static initialization. gConsole is defined
// above it, so it is constructed before a line can arrive.
const bool aLineWriterSet = (SetConsoleLineWriter(FoundationLine), true);

bool IsMarker(char c) { return c == '!' || c == '$' || c == '*' || c == '_' || c == '.'; }

// Two equal characters out of "!", "$", "*", "_" at the start.
bool IsDoubledMarker(const char* text) {
    // A dot is a marker for indentation only, so a text that begins with "..." keeps all its dots.
    return text && text[0] && text[0] == text[1] && IsMarker(text[0]) && text[0] != '.';
}

const char kAsterisks[] = "************************************************************************";
static_assert(sizeof kAsterisks == 73, "a row of 72 asterisks");

}  // namespace

Console::Console() : mIndentUnit("  ") {}

void Console::Go() {}

void Console::OutArgs(const char* format, FormatArgs& args) {
    if (!Enabled() || !format) return;
    bool after = false;
    // "!!Lost" comes out as a blank line, "!Lost" and another blank line. The format is tested
    // before its arguments are filled in.
    if (IsDoubledMarker(format)) {
        Out("");
        ++format;
        after = true;
    }
    Emit(Sprintf(format, args), after);
}

void Console::OutLine(const char* text) {
    if (!Enabled() || !text) return;
    bool after = false;
    if (IsDoubledMarker(text)) {
        Out("");
        ++text;
        after = true;
    }
    Emit(String(text), after);
}

void Console::Emit(String text, bool after) {
    Indent(text);
    if (text.Find('\n') < 0) {
        Write(text);
        if (after) Out("");
        return;
    }
    // One line per piece, each with the marker and indentation rules of its
    // own; the first empty piece ends the text.
    for (String piece = text.GetToken('\n'); piece.TerminatedLength() > 0; piece = text.GetNextToken('\n')) {
        bool pieceAfter = false;
        if (IsDoubledMarker(piece.c())) {
            Out("");
            piece.Delete(0, 1);
            pieceAfter = true;
        }
        Indent(piece);
        Write(piece);
        if (pieceAfter) Out("");
    }
}

void Console::Indent(String& text) const {
    if (mIndent <= 0) return;
    String pad;
    for (int i = 0; i < mIndent; ++i) pad += mIndentUnit;
    // The marker stays in the first column: at indent 2 with a unit of two spaces, "!Lost" becomes
    // "!", four spaces and "Lost".
    text.Insert(pad, IsMarker(text.c()[0]) ? 1 : 0);
}

void Console::Write(const String& text) {
    // Standard output gets a line break so that lines stay apart there; the
    // sink keeps lines apart by its calls.
    OS_Core::Output((text + "\n").c());
    if (gConsoleSink) gConsoleSink(text.c());
}

// The text is not used as a format, so percent signs stay as they are. The line goes straight to
// standard output and not to gConsoleSink.
void Console::OutPlain(const char* text) {
    if (!Enabled()) return;
    String line;
    for (int i = 0; i < mIndent; ++i) line += mIndentUnit;
    line += text;
    bool framed = line.Find("!!!!") >= 0;
    if (framed) {
        Out("");
        Out(kAsterisks);
    }
    OS_Core::Output((line + "\n").c());
    if (framed) {
        Out(kAsterisks);
        Out("");
    }
}

void Console::AlertArgs(const char* format, FormatArgs& args) {
    if (!Enabled()) return;
    OS_Core::MessageBox("CONSOLE ALERT", Sprintf(format, args).c(), 0);
}

// The program ends only while the console is enabled; otherwise this returns, so callers must be
// ready to go on.
void Console::XAlertArgs(const char* format, FormatArgs& args) {
    if (!Enabled()) return;
    OS_Core::MessageBox("CONSOLE ALERT", Sprintf(format, args).c(), 0);
    std::exit(1);
}

// ---------------------------------------------------------------------------
// Tracer
// ---------------------------------------------------------------------------

Tracer::Tracer() : mBuffer(new IOBuffer) {}

void Tracer::CommitTrace() {
    WriteGameFile(mFileName.c(), mBuffer->mData, mBuffer->mData && mBuffer->mSize > 0 ? mBuffer->mSize : 0);
}

Tracer::~Tracer() {
    // A tracer that never got a file name writes nothing. The commit needs mBuffer, so it comes
    // before the delete.
    if (!mFileName.IsNull() && mFileName.TerminatedLength() > 0) CommitTrace();
    delete mBuffer;
}

void Tracer::Out(const char* format, ...) {
    // Each thread formats into its own buffer; a line longer than 2047 characters is cut.
    static thread_local char aString[2048];
    if (mFileName.TerminatedLength() == 0) mFileName = "sandbox://trace.txt";
    va_list args;
    va_start(args, format);
    if (format)
        std::vsnprintf(aString, sizeof aString, format, args);
    else
        aString[0] = 0;
    va_end(args);
    mBuffer->WriteLine(aString);
    // Writing after every line keeps the file complete up to the last call, at a cost that grows
    // with the trace.
    CommitTrace();
}
