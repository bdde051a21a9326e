// Test equipment for whole-program runs, set by environment variables read
// once at start-up; nothing changes on the command line or in the help
// text, and without them the program runs as it always does.
//
//   QEL_SEED=N         both random generators start from N instead of the
//                      calendar time
//   QEL_KEYS=FILE      keys come from a key script (shell/keyscript.h)
//                      instead of the keyboard; at its end the program quits
//                      as if the window were closed
//   QEL_CLOCK=virtual  the tick clock moves by the simulated frame time
//                      alone; sleeps return at once
//   QEL_VIDEO=null     no window: frames are counted, not shown
//   QEL_TRANSCRIPT=FILE  every line of text the screen shows in letters
//                      (colour codes left out) is appended to FILE
//   QEL_SCREENSHOT=FILE  the screen image is written to FILE as a PNG at
//                      exit, and at the n-th "shot" line of a key script
//                      to FILE with "-n" before its extension
#ifndef SHELL_SEAMS_H
#define SHELL_SEAMS_H

#include <cstdint>
#include <string>

class InputSource;

// Reads the variables and sets up the event loop's clock, input and
// presenter for them; a bad value or key script is a fatal error.
void seams_init();
// Releases what seams_init made; the event loop's devices are then empty.
void seams_free();

// The seed of both random generators: QEL_SEED, else the calendar time.
uint32_t seams_seed();
// Whether QEL_VIDEO=null asked for no window.
bool seams_nullVideo();
// Follows the window's input source (null when the window goes), unless a
// key script supplies the input.
void seams_setWindowInput(InputSource* input);
// Before the program unloads its module to leave: the screenshot of the
// last screen (QEL_SCREENSHOT).
void seams_atExit();
// The file a screenshot goes to: number 0 the path itself, else the path
// with "-number" before the extension of its file name.
std::string seams_shotPath(const std::string& path, int number);

#endif
