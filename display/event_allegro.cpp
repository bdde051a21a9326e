// Allegro's event queue as the event loop's input source, and the key and
// mouse translation.
#include "display/event_allegro.h"

#include "display/screen_allegro.h"

#include <allegro5/allegro.h>

#include <initializer_list>
#include <memory>
#include <utility>

// The key numbers and modifier bits of input.h are Allegro's.
constexpr bool sameNumbers(std::initializer_list<std::pair<int, int>> pairs)
{
    // Evaluated at compile time, so a pair that differs stops the build instead of mistranslating
    // keys at run time.
    for (const auto& p : pairs)
        if (p.first != p.second)
            return false;
    return true;
}
// The poll below passes Allegro's key numbers and modifier bits on unchanged, and
// event_translateKey compares them with the INPUT_ names directly; this check is what makes that
// valid. Of the letters, digits and function keys only the two ends of each run are compared.
static_assert(sameNumbers({
    {INPUT_KEY_A, ALLEGRO_KEY_A}, {INPUT_KEY_Z, ALLEGRO_KEY_Z},
    {INPUT_KEY_0, ALLEGRO_KEY_0}, {INPUT_KEY_9, ALLEGRO_KEY_9},
    {INPUT_KEY_F1, ALLEGRO_KEY_F1}, {INPUT_KEY_F12, ALLEGRO_KEY_F12},
    {INPUT_KEY_ESCAPE, ALLEGRO_KEY_ESCAPE}, {INPUT_KEY_BACKSPACE, ALLEGRO_KEY_BACKSPACE},
    {INPUT_KEY_TAB, ALLEGRO_KEY_TAB}, {INPUT_KEY_ENTER, ALLEGRO_KEY_ENTER},
    {INPUT_KEY_SPACE, ALLEGRO_KEY_SPACE}, {INPUT_KEY_DELETE, ALLEGRO_KEY_DELETE},
    {INPUT_KEY_LEFT, ALLEGRO_KEY_LEFT}, {INPUT_KEY_RIGHT, ALLEGRO_KEY_RIGHT},
    {INPUT_KEY_UP, ALLEGRO_KEY_UP}, {INPUT_KEY_DOWN, ALLEGRO_KEY_DOWN},
    {INPUT_KEY_PAUSE, ALLEGRO_KEY_PAUSE},
    {int(INPUT_MOD_SHIFT), ALLEGRO_KEYMOD_SHIFT}, {int(INPUT_MOD_CTRL), ALLEGRO_KEYMOD_CTRL},
    {int(INPUT_MOD_ALT), ALLEGRO_KEYMOD_ALT}, {int(INPUT_MOD_LWIN), ALLEGRO_KEYMOD_LWIN}}),
    "the key numbers and modifier bits are Allegro's");

// ---- Translation ---------------------------------------------------------

int event_translateKey(int keycode, int unichar, unsigned modifiers)
{
    // These keys return before the modifiers are looked at, so Alt with a cursor key still gives
    // the plain cursor code.
    switch (keycode) {
    case INPUT_KEY_BACKSPACE:
    case INPUT_KEY_DELETE: return KEY_BACKSPACE;
    case INPUT_KEY_UP: return KEY_UP;
    case INPUT_KEY_DOWN: return KEY_DOWN;
    case INPUT_KEY_LEFT: return KEY_LEFT;
    case INPUT_KEY_RIGHT: return KEY_RIGHT;
    case INPUT_KEY_PAUSE: return KEY_PAUSE;
    default: break;
    }
    int code = 0;
    // A typed character wins over the key number. F4 types none, so it becomes 314 + 3 = 317, and
    // with Alt held 317 + 128 = 445, which is KEY_ALT_F4.
    if (unichar > 0)
        code = unichar < 128 ? unichar : 0;
    else if (keycode >= INPUT_KEY_F1 && keycode <= INPUT_KEY_F12)
        code = KEY_F1 + (keycode - INPUT_KEY_F1);
    if (modifiers & INPUT_MOD_ALT)
        return code + KEY_ALT;
    if (modifiers & INPUT_MOD_LWIN)
        return code + KEY_LWIN;
    // Ctrl goes by the key and not by the typed character. Ctrl-H gives 8, the same code as
    // Backspace, and Ctrl-M gives 13, the same as Enter.
    if (modifiers & INPUT_MOD_CTRL)
        return keycode >= INPUT_KEY_A && keycode <= INPUT_KEY_Z ? keycode : 0;
    return code;
}

// The window system numbers the buttons left, right, middle; the program
// left, middle, right.
static uint16_t programButton(unsigned button)
{
    switch (button) {
    case 2: return 3;
    case 3: return 2;
    // Button 1 and those above 3 keep their number.
    default: return uint16_t(button);
    }
}

// The record is reset first, so out is overwritten even when the result is false.
bool event_translateMouse(const WindowEvent& ev, InputEvent* out)
{
    *out = InputEvent();
    switch (ev.kind) {
    case WindowEvent::MOUSE_AXES:
        // For a wheel step x and y carry the steps, horizontal from dw and vertical from dz, and
        // not the pointer's position, which is dropped.
        if (ev.dz != 0 || ev.dw != 0) {
            out->type = INPUT_WHEEL;
            out->x = int16_t(ev.dw);
            out->y = int16_t(ev.dz);
        } else {
            out->type = INPUT_MOTION;
            out->x = int16_t(ev.x);
            out->y = int16_t(ev.y);
        }
        return true;
    case WindowEvent::MOUSE_DOWN:
    case WindowEvent::MOUSE_UP:
        out->type = ev.kind == WindowEvent::MOUSE_DOWN ? INPUT_BUTTON_DOWN : INPUT_BUTTON_UP;
        out->button = programButton(ev.button);
        out->x = int16_t(ev.x);
        out->y = int16_t(ev.y);
        return true;
    default:
        return false;
    }
}

// ---- The Allegro queue ---------------------------------------------------

AllegroInputSource::AllegroInputSource(ALLEGRO_DISPLAY* display)
{
    // Each early return leaves queue_ null, which ok() reports and poll and setDisplay check for.
    if (!al_is_system_installed() && !al_init())
        return;
    queue_ = al_create_event_queue();
    if (!queue_)
        return;
    // Either may fail (no mouse without a display server); the queue then
    // simply gets no events of that kind.
    if (al_is_keyboard_installed() || al_install_keyboard())
        al_register_event_source(queue_, al_get_keyboard_event_source());
    if (al_is_mouse_installed() || al_install_mouse())
        al_register_event_source(queue_, al_get_mouse_event_source());
    setDisplay(display);
}

AllegroInputSource::~AllegroInputSource()
{
    // A queue taken from the window layer is left alone, because that layer still uses it and
    // destroys it itself.
    if (queue_ && owned_)
        al_destroy_event_queue(queue_);
}

void AllegroInputSource::setDisplay(ALLEGRO_DISPLAY* display)
{
    if (!queue_)
        return;
    // The old display is asked for its event source here, so it must still exist when this is
    // called.
    if (display_)
        al_unregister_event_source(queue_, al_get_display_event_source(display_));
    display_ = display;
    if (display_)
        al_register_event_source(queue_, al_get_display_event_source(display_));
}

bool AllegroInputSource::poll(WindowEvent* out)
{
    ALLEGRO_EVENT ev;
    // Events of no interest are skipped within one call, so false means the queue is empty (or
    // null) and not that an unknown event came up. The call does not wait for input.
    while (queue_ && al_get_next_event(queue_, &ev)) {
        *out = WindowEvent();
        switch (ev.type) {
        case ALLEGRO_EVENT_KEY_CHAR:
            out->kind = WindowEvent::KEY_CHAR;
            out->keycode = ev.keyboard.keycode;
            out->unichar = ev.keyboard.unichar;
            out->modifiers = ev.keyboard.modifiers;
            return true;
        case ALLEGRO_EVENT_MOUSE_AXES:
            out->kind = WindowEvent::MOUSE_AXES;
            out->x = ev.mouse.x;
            out->y = ev.mouse.y;
            out->dz = ev.mouse.dz;
            out->dw = ev.mouse.dw;
            return true;
        case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
        case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
            out->kind = ev.type == ALLEGRO_EVENT_MOUSE_BUTTON_DOWN ? WindowEvent::MOUSE_DOWN
                                                                   : WindowEvent::MOUSE_UP;
            out->x = ev.mouse.x;
            out->y = ev.mouse.y;
            out->button = ev.mouse.button;
            return true;
        case ALLEGRO_EVENT_DISPLAY_EXPOSE:
            out->kind = WindowEvent::EXPOSE;
            return true;
        case ALLEGRO_EVENT_DISPLAY_SWITCH_IN:
            out->kind = WindowEvent::SWITCH_IN;
            return true;
        case ALLEGRO_EVENT_DISPLAY_CLOSE:
            out->kind = WindowEvent::CLOSE;
            return true;
        default:
            break;      // every other event is dropped
        }
    }
    return false;
}

InputSource* event_windowInput()
{
    // Kept between calls so that the same object is returned for as long as the queue stays the
    // same.
    static std::unique_ptr<AllegroInputSource> window;
    ALLEGRO_EVENT_QUEUE* queue = screenEventQueue();
    if (!queue) {
        window.reset();
        return nullptr;
    }
    // A new queue replaces the object, which makes earlier returned pointers dangle; callers
    // should ask again instead of keeping one. Replacing it does not destroy the old queue, since
    // the object does not own it.
    if (!window || !window->reads(queue))
        window.reset(new AllegroInputSource(queue));
    return window.get();
}
