// Starting SDL video (message boxes, clipboard) loads libdbus, which keeps a
// small allocation until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
