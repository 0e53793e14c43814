// Linked into every test program of the sanitized builds only, and into the
// game there.
//
// Libraries loaded at run time (the Mesa GL driver, SDL's back ends) are
// never unloaded: LeakSanitizer reports at exit, and an allocation made by a
// library that is gone by then has no module name, so the suppressions in
// scripts/lsan-suppressions.txt could not name it. This definition takes the
// place of the C library's (and the sanitizer runtime's weak) dlclose.
extern "C" int dlclose(void*) { return 0; }
