#pragma once
// The engine's line log and the trace file writer.
//
// Console::Out formats a line (the engine printf) and writes it to standard
// output, with a line break, and to gConsoleSink, without one. A leading
// marker ("!", "$", "*", "_" or ".") takes the indentation after it; a
// doubled marker other than "." at the start of the format puts an empty
// line before and after the line. A text with line breaks is written one
// line per piece, up to the first empty piece.

#include <cstdint>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/kesp_string.h"

class Console {
public:
    Console();

    // Nothing to start.
    void Go();

    template <class... Args>
    void Out(const char* format, const Args&... args) {
        FormatArg slots[sizeof...(Args) > 0 ? sizeof...(Args) : 1] = {MakeFormatArg(args)...};
        FormatArgs list(slots, static_cast<int>(sizeof...(Args)));
        OutArgs(format, list);
    }
    void OutArgs(const char* format, FormatArgs& args);
    // A line that is already formatted: every rule of Out but the formatting.
    void OutLine(const char* text);
    // The indentation and the text, unformatted, on standard output only;
    // a text holding "!!!!" is framed by rows of asterisks.
    void OutPlain(const char* text);

    // A message box titled "CONSOLE ALERT" with the formatted text.
    template <class... Args>
    void Alert(const char* format, const Args&... args) {
        FormatArg slots[sizeof...(Args) > 0 ? sizeof...(Args) : 1] = {MakeFormatArg(args)...};
        FormatArgs list(slots, static_cast<int>(sizeof...(Args)));
        AlertArgs(format, list);
    }
    void AlertArgs(const char* format, FormatArgs& args);
    // The same box, then the process ends with exit status 1.
    template <class... Args>
    void XAlert(const char* format, const Args&... args) {
        FormatArg slots[sizeof...(Args) > 0 ? sizeof...(Args) : 1] = {MakeFormatArg(args)...};
        FormatArgs list(slots, static_cast<int>(sizeof...(Args)));
        XAlertArgs(format, list);
    }
    void XAlertArgs(const char* format, FormatArgs& args);

    // Output happens only while the low byte is 1.
    int32_t mEnabled = 1;
    int32_t mIndent = 0;
    String mIndentUnit;

private:
    bool Enabled() const { return (mEnabled & 0xFF) == 1; }
    // Steps after the formatting; after asks for the empty line after it.
    void Emit(String text, bool after);
    void Indent(String& text) const;
    void Write(const String& text);
};

extern Console gConsole;
// Receives every console line (without a line break); null at start.
extern void (*gConsoleSink)(const char* text);

// Appends printf-formatted lines to a file, rewriting the whole file after
// every line.
class Tracer {
public:
    Tracer();
    ~Tracer();
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;

    // Lines of 2048 bytes or more are cut to 2047.
    void Out(const char* format, ...) __attribute__((format(printf, 2, 3)));

    IOBuffer* mBuffer;
    String mFileName;

private:
    // The whole buffer to the file.
    void CommitTrace();
};
