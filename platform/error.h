// Error reports for the user: a fatal error ends the program, a warning is
// shown and the program goes on.  Message boxes are written to standard
// error as "<title>: <text>"; they never wait for anyone to close them, so
// the program runs the same with or without a person at the screen.
#ifndef PLATFORM_ERROR_H
#define PLATFORM_ERROR_H

#include <cstdio>

// Formats at most 999 characters (longer output is cut), shows them under
// the title "QEL Error" and ends the program with exit code 1 at once:
// nothing is unloaded and no static destructor runs, since other threads
// (the audio engine's) may still be using what they would free.
[[noreturn]] void errorFatal(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

// Formats the same way and shows the text under the title "QEL Warning".
void errorWarning(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

// Writes "Stack trace not available\n" to the stream.
void print_trace(FILE* stream);

// The internal consistency hook: it does nothing.  Each module states what
// its callers guarantee instead; bad outside data gets an error result.
#define ASSERT(condition, ...) ((void) 0)

namespace plat {
// Shows a message box (here: standard error) with a title and text.
void messageBox(const char* title, const char* text);
}

#endif
