/*
 * Builds the texts of menu entries and applies their edits. A value item holds a pointer to a
 * variable that lives elsewhere: activate changes it in place and getText reads it afresh, so the
 * variable must outlive the item. The event's type picks the step, and select or reset events
 * leave the value alone. Each value item then puts its value through formatItem, which relies on
 * the stored text having the one fitting conversion.
 */
#include "shell/menuitem.h"

#include "platform/error.h"

#include <cstdarg>
#include <cstdio>

// The item text is the program's own format with one conversion; what it
// shows is cut at MENUITEM_TEXT_MAX characters.
static std::string formatItem(const std::string& format, ...)
{
    // One byte more than the limit holds the terminator: vsnprintf writes at most 63 characters
    // and a zero, so a longer text is cut without an error.
    char buffer[MENUITEM_TEXT_MAX + 1];
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(buffer, sizeof buffer, format.c_str(), args);
#pragma GCC diagnostic pop
    va_end(args);
    return buffer;
}

// The neighbour of index i among count entries: the next one for a forward
// event, the previous one for cursor left, round at the ends.
static int stepIndex(int i, int count, MenuEvent::Type type)
{
    // With 3 entries, DECREMENT takes 0 to 2 and 2 to 1; other types take 1 to 2 and 2 to 0. The
    // callers look at the current value before they step, so i is a valid index.
    if (type == MenuEvent::DECREMENT)
        return i <= 0 ? count - 1 : i - 1;
    return i + 1 >= count ? 0 : i + 1;
}

static bool changesValue(MenuEvent::Type type)
{
    return type == MenuEvent::ACTIVATE || type == MenuEvent::INCREMENT ||
           type == MenuEvent::DECREMENT;
}

//----------------------------------------------------------------------------
// MenuItem

MenuItem::MenuItem(const char* text_, short x_, short y_, int scOffset_)
    : x(x_), y(y_), text(text_ ? text_ : ""), scOffset(scOffset_)
{
    // An offset of -1 or one past the text adds no key. For "Sound" with offset 0 the key is 's';
    // a character other than A to Z is taken as it is.
    if (scOffset >= 0 && size_t(scOffset) < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[size_t(scOffset)]);
        shortcutKeys.insert(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
}

void MenuItem::activate(MenuEvent&)
{
}

std::string MenuItem::getText() const
{
    return text;
}

//----------------------------------------------------------------------------
// BoolMenuItem

BoolMenuItem::BoolMenuItem(const char* text_, short x_, short y_, int sc, bool* value_)
    : MenuItem(text_, x_, y_, sc), value(value_)
{
}

void BoolMenuItem::setValueStrings(const std::string& on, const std::string& off)
{
    onText = on;
    offText = off;
}

void BoolMenuItem::activate(MenuEvent& event)
{
    // The direction makes no difference to a flag: two activations in a row restore it, whatever
    // their types.
    if (changesValue(event.type))
        *value = !*value;
}

std::string BoolMenuItem::getText() const
{
    return formatItem(text, (*value ? onText : offText).c_str());
}

//----------------------------------------------------------------------------
// EnumMenuItem

EnumMenuItem::EnumMenuItem(const char* text_, short x_, short y_, int sc, uint8_t* value_,
                           const char* const* names_)
    : MenuItem(text_, x_, y_, sc), value(value_), names(names_), count(0)
{
    // The list is kept by pointer, not copied, so it must outlive the item. Counting stops at 255,
    // the most a uint8_t holds; one more would wrap to 0.
    while (names[count] && count < 255)
        ++count;
}

void EnumMenuItem::activate(MenuEvent& event)
{
    // Checked for every event type, before the value is used as an index: the variable belongs to
    // others and may hold anything.
    if (*value >= count)
        errorFatal("Error: menu enum '%d' not a valid choice", *value);
    if (changesValue(event.type))
        *value = uint8_t(stepIndex(*value, count, event.type));
}

std::string EnumMenuItem::getText() const
{
    if (*value >= count)
        errorFatal("Error: menu enum '%d' not a valid choice", *value);
    return formatItem(text, names[*value]);
}

//----------------------------------------------------------------------------
// IntMenuItem

IntMenuItem::IntMenuItem(const char* text_, short x_, short y_, int sc, int* value_, int min_,
                         int max_, int increment_, menuOutputType output_)
    : MenuItem(text_, x_, y_, sc), value(value_), min(min_), max(max_), increment(increment_),
      output(output_)
{
}

void IntMenuItem::activate(MenuEvent& event)
{
    // Passing an end jumps to the other end itself, without carrying the remainder. With a range
    // of 0 to 10 and steps of 3, 9 goes up to 12 and becomes 0, while 0 goes down to -3 and
    // becomes 10.
    if (event.type == MenuEvent::ACTIVATE || event.type == MenuEvent::INCREMENT) {
        *value += increment;
        if (*value > max)
            *value = min;
    } else if (event.type == MenuEvent::DECREMENT) {
        *value -= increment;
        if (*value < min)
            *value = max;
    }
}

std::string IntMenuItem::getText() const
{
    const int v = *value;
    char shown[18];     // the value's text: at most 17 characters
    // Only the first kind hands an int to the text; the others write the value to shown first and
    // hand over a string, so the text needs %d for the one and %s for the rest.
    switch (output) {
    case MENU_OUTPUT_INT:
        return formatItem(text, v);
    case MENU_OUTPUT_FLOAT:
        std::snprintf(shown, sizeof shown, "%.1f", double(float(v) / 100.0f));
        break;
    case MENU_OUTPUT_SEC:
        std::snprintf(shown, sizeof shown, "%d sec", v);
        break;
    case MENU_OUTPUT_REAGENT:
        // 7 shows as "1.4 sec"; 5 shows as "  1 sec", padded to three places.
        std::snprintf(shown, sizeof shown, "%3g sec", double(v) / 5.0);
        break;
    case MENU_OUTPUT_VOLUME:
        if (v == 0)
            std::snprintf(shown, sizeof shown, "Disabled");
        else if (v == 10)
            std::snprintf(shown, sizeof shown, "Full");
        else
            std::snprintf(shown, sizeof shown, "%d%%", v * 10);
        break;
    case MENU_OUTPUT_SHRT:
        // Only the low 16 bits count, read as signed: 65535 shows as -1.
        std::snprintf(shown, sizeof shown, "%2d", int(int16_t(v)));
        break;
    default:
        shown[0] = 0;
        break;
    }
    return formatItem(text, shown);
}

//----------------------------------------------------------------------------
// StringMenuItem

StringMenuItem::StringMenuItem(const char* text_, short x_, short y_, int sc, std::string* value_,
                               const std::vector<std::string>& choices_)
    : MenuItem(text_, x_, y_, sc), value(value_), choices(choices_)
{
}

StringMenuItem::StringMenuItem(const char* text_, short x_, short y_, int sc, std::string* value_,
                               const char* const* list)
    : MenuItem(text_, x_, y_, sc), value(value_)
{
    // The strings are copied, so the list may go away afterwards; it must end with a null pointer.
    for (const char* const* p = list; *p; ++p)
        choices.push_back(*p);
}

size_t StringMenuItem::position() const
{
    // A repeated choice is found at its first place: with A, B, A, stepping forward from the last
    // A leads to B again.
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == *value)
            return i;
    errorFatal("Error: menu string '%s' not a valid choice", value->c_str());
}

void StringMenuItem::activate(MenuEvent& event)
{
    const size_t i = position();
    if (changesValue(event.type))
        *value = choices[size_t(stepIndex(int(i), int(choices.size()), event.type))];
}

std::string StringMenuItem::getText() const
{
    // Called only for its check, so that a string outside the choices is reported when drawn and
    // not just when activated.
    position();
    return formatItem(text, value->c_str());
}
