#pragma once
// The program's entry helpers.

// Runs the application on the calling thread (the argument is ignored).
void AppThread(void* unused);

// Whether one of the arguments after the program's path is "-portable" in
// any letter case.
bool HasPortableSwitch(int argc, char** argv);
