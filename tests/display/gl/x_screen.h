// Pixels of the X screen, as a screenshot of it shows them.  Kept apart
// from the tests: Xlib's macros clash with GoogleTest's names.
#ifndef TESTS_DISPLAY_GL_X_SCREEN_H
#define TESTS_DISPLAY_GL_X_SCREEN_H

// The colour at (x, y) of the default screen's root window into rgb;
// false when there is no X display or the point lies off the screen.
bool xScreenPixel(int x, int y, int rgb[3]);

#endif
