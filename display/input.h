// Input from the window system, as the event loop reads it.
//
// The event loop (the shell's EventHandler) reads window events through one
// interface, InputSource: the window's event queue is one implementation
// (display/event_allegro), a scripted queue of keys another (the shell's
// key scripts).  Events carry the window system's own key numbers and
// modifier bits (InputKey, InputMod: Allegro 5.2's numbering); the loop
// turns them into the program's key codes and InputEvent records with the
// translation of display/event_allegro.h.
//
// The file also holds what the display layer needs of the event loop above
// it (EventLoopHooks), and the clickable-area record that mouse-area sets
// are made of.
#ifndef DISPLAY_INPUT_H
#define DISPLAY_INPUT_H

#include <cstdint>

struct AnimList;

// Key numbers of the window system (Allegro 5.2), those the translation and
// the key scripts name.  Letters and digits are consecutive.
enum InputKey : int {
    INPUT_KEY_A = 1,
    INPUT_KEY_Z = 26,
    INPUT_KEY_0 = 27,
    INPUT_KEY_9 = 36,
    INPUT_KEY_F1 = 47,
    INPUT_KEY_F12 = 58,
    INPUT_KEY_ESCAPE = 59,
    INPUT_KEY_BACKSPACE = 63,
    INPUT_KEY_TAB = 64,
    INPUT_KEY_ENTER = 67,
    INPUT_KEY_SPACE = 75,
    INPUT_KEY_DELETE = 77,
    INPUT_KEY_LEFT = 82,
    INPUT_KEY_RIGHT = 83,
    INPUT_KEY_UP = 84,
    INPUT_KEY_DOWN = 85,
    INPUT_KEY_PAUSE = 93
};

// Modifier bits of a key event (Allegro 5.2's).
enum InputMod : unsigned {
    INPUT_MOD_SHIFT = 0x0001,
    INPUT_MOD_CTRL = 0x0002,
    INPUT_MOD_ALT = 0x0004,
    INPUT_MOD_LWIN = 0x0008
};

// One event of the window system.
struct WindowEvent {
    enum Kind : uint8_t {
        NONE,
        KEY_CHAR,       // a key press or its auto-repeat: keycode, unichar, modifiers
        MOUSE_AXES,     // pointer moved or wheel turned: x, y, dz, dw
        MOUSE_DOWN,     // button pressed at x, y (1 left, 2 right, 3 middle)
        MOUSE_UP,       // button released at x, y
        EXPOSE,         // part of the window must be drawn again
        SWITCH_IN,      // the window got the focus back
        CLOSE           // the window's close button
    };
    Kind kind = NONE;
    int keycode = 0;    // InputKey numbering
    int unichar = 0;    // the typed character, 0 or less for none
    unsigned modifiers = 0;
    int x = 0, y = 0;   // pointer position in display pixels
    int dz = 0, dw = 0; // vertical and horizontal wheel steps
    unsigned button = 0;
};

// Where the event loop reads window events.  poll never blocks.
class InputSource {
public:
    virtual ~InputSource() {}
    // The next pending event into out; false when none is pending.
    virtual bool poll(WindowEvent* out) = 0;
};

// A mouse action handed to controllers: type 0 motion, 1 button pressed, 2
// button released, 3 wheel; button 1 left, 2 middle, 3 right (0 for motion
// and wheel); state always 0; x and y the pointer position in display
// pixels, or for a wheel event the horizontal and vertical wheel steps.
struct InputEvent {
    uint16_t type;
    uint16_t button;
    uint16_t state;
    int16_t x;
    int16_t y;
};

enum InputEventType : uint16_t {
    INPUT_MOTION = 0,
    INPUT_BUTTON_DOWN = 1,
    INPUT_BUTTON_UP = 2,
    INPUT_WHEEL = 3
};

// One clickable area of a mouse-area table; a point count of 0 ends a
// table.  Points are in 320x200 screen coordinates (those beyond the count
// are 0); cursor is the pointer shape shown over the area; commands are the
// key codes sent for mouse buttons 1, 2 and 3 (0 none).
struct _MouseArea {
    int32_t npoints;            // 2 a rectangle, 3 a triangle
    int32_t point[4][2];
    int32_t cursor;
    int32_t command[3];
};

// What the display layer reaches of the event loop above it.  The shell's
// event handler fills it in when it is made and empties it when it goes.
struct EventLoopHooks {
    AnimList* anim = nullptr;           // the pool advanced once per screen cycle
    int32_t timerInterval = 0;          // ms between game-timer ticks
    // Keeps the program running for ms milliseconds; true when it is
    // quitting.  Null while there is no event loop.
    bool (*waitMsecs)(unsigned ms) = nullptr;
};

extern EventLoopHooks eventLoopHooks;

#endif
