#pragma once
// The end of a program that ran out of memory.

// Tells the player on standard error by a line that needs no memory, then by the error manager
// (log, crash log, box) where it still finds some, and ends the process with exit code 255
// however the error manager ends: never through exit(), whose destructors would run while the
// program's other threads still use what they free. programName starts the line; function, file
// and line are where the memory ran out. Whatever must be given back before the box waits (the
// lock) is given back by the caller first.
[[noreturn]] void endOutOfMemory(const char* programName, const char* function, const char* file, int line);
