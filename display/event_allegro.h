// The window system's input: Allegro's event queue read as an InputSource,
// and the translation of its key and mouse events into the program's key
// codes and InputEvent records.
#ifndef DISPLAY_EVENT_ALLEGRO_H
#define DISPLAY_EVENT_ALLEGRO_H

#include "display/input.h"

struct ALLEGRO_DISPLAY;
struct ALLEGRO_EVENT_QUEUE;

// The program's key codes that the event loop and the game name.
enum KeyCode : int {
    KEY_BACKSPACE = 8,          // also Delete and Ctrl-H
    KEY_ENTER = 13,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_UP = '[',
    KEY_DOWN = '/',
    KEY_LEFT = ';',
    KEY_RIGHT = '\'',
    KEY_F1 = 314,               // to F12 = 325
    KEY_PAUSE = 328,
    KEY_ALT = 128,              // added to the code with Alt held
    KEY_LWIN = 512,             // added with the left Windows key held
    KEY_ALT_F4 = KEY_ALT + KEY_F1 + 3,
    KEY_ALT_P = KEY_ALT + 'p',
    KEY_ALT_X = KEY_ALT + 'x'
};

// The key code of a key press: Backspace and Delete 8, the cursor keys '[',
// '/', ';' and '\'' and Pause 328 whatever the modifiers; otherwise the
// typed character when there is one (0 for a character above 127, which
// would otherwise alias a command key), else F1..F12 as 314..325, else 0.
// Then the first held modifier decides: Alt adds 128, else the left Windows
// key adds 512, else Ctrl gives the letter's key number (A..Z: 1..26) and 0
// for any other key.
int event_translateKey(int keycode, int unichar, unsigned modifiers);

// The InputEvent of a mouse event (MOUSE_AXES, MOUSE_DOWN, MOUSE_UP); false
// for other events.  An axes event with a wheel step is a wheel event only.
bool event_translateMouse(const WindowEvent& event, InputEvent* out);

// An Allegro event queue read as an input source: either one of its own,
// with the keyboard, the mouse and a display (or none) registered (which
// starts the Allegro system, keyboard and mouse when they are not running
// yet), or the window's, which the window layer made and keeps.
class AllegroInputSource : public InputSource {
public:
    explicit AllegroInputSource(ALLEGRO_DISPLAY* display);
    explicit AllegroInputSource(ALLEGRO_EVENT_QUEUE* windowQueue)
        : queue_(windowQueue), owned_(false) {}
    ~AllegroInputSource() override;
    AllegroInputSource(const AllegroInputSource&) = delete;
    AllegroInputSource& operator=(const AllegroInputSource&) = delete;

    // False when the queue could not be made; poll then gives nothing.
    bool ok() const { return queue_ != nullptr; }
    bool reads(const ALLEGRO_EVENT_QUEUE* queue) const { return queue_ == queue; }
    // Follows a display re-made by the window layer (null: none).
    void setDisplay(ALLEGRO_DISPLAY* display);

    bool poll(WindowEvent* out) override;

private:
    ALLEGRO_EVENT_QUEUE* queue_ = nullptr;
    ALLEGRO_DISPLAY* display_ = nullptr;
    bool owned_ = true;
};

// The input of the window (display/screen_allegro), null while there is no
// window layer; it follows the window's queue when that is made anew.
InputSource* event_windowInput();

#endif
