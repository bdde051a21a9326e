// Error reports for the user: a fatal error ends the program, a warning is
// shown and the program goes on.  There is no windowing toolkit for message
// boxes here, so both are written to standard error, which never blocks.
#ifndef PLATFORM_ERROR_H
#define PLATFORM_ERROR_H

// Formats at most 999 characters, shows them under the title "QEL Error"
// and ends the program with exit code 1.
[[noreturn]] void errorFatal(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

// Formats the same way and shows the text under the title "QEL Warning".
void errorWarning(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

namespace plat {
// Shows a message box (here: standard error) with a title and text.
void messageBox(const char* title, const char* text);
}

#endif
