// The items of a menu: plain items, and items that edit a value that lives
// elsewhere (a setting, a party value) in place when they are activated: a
// flag, a name from a list, a number in a range, a string among choices.
// A value item's text is a printf format with one conversion, which shows
// the value: %s for the text of flags, names, strings and most numbers, %d
// for a number shown as it is (output kind 0).
#ifndef SHELL_MENUITEM_H
#define SHELL_MENUITEM_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class Menu;
class MenuItem;

// What a menu announces on the notification bus (SENDER_MENU).
struct MenuEvent {
    enum Type : int32_t {
        ACTIVATE = 0,       // Enter on the current item, or a shortcut key
        INCREMENT = 1,      // cursor right on the current item
        DECREMENT = 2,      // cursor left on the current item
        SELECT = 3,         // the current item changed
        RESET = 4           // Menu::reset
    };
    Menu* menu;
    Type type;
    MenuItem* item;         // null for SELECT and RESET
};

// The longest text an item shows.
constexpr int MENUITEM_TEXT_MAX = 63;

class MenuItem {
public:
    // scOffset: the index in the text of the shortcut letter, shown
    // highlighted and taken (in lower case) as a shortcut key; -1 none.
    MenuItem(const char* text, short x, short y, int scOffset);
    virtual ~MenuItem() {}
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    // The item's own reaction; the plain item has none.
    virtual void activate(MenuEvent& event);
    // The text shown.
    virtual std::string getText() const;

    int getId() const { return id; }
    short getX() const { return x; }
    short getY() const { return y; }
    int getScOffset() const { return scOffset; }
    bool isHighlighted() const { return highlighted; }
    bool isSelected() const { return selected; }
    bool isVisible() const { return visible; }
    const std::set<int>& getShortcutKeys() const { return shortcutKeys; }
    bool getClosesMenu() const { return closesMenu; }
    void setId(int v) { id = v; }
    void setX(short v) { x = v; }
    void setY(short v) { y = v; }
    void setHighlighted(bool on = true) { highlighted = on; }
    void setSelected(bool on = true) { selected = on; }
    void setVisible(bool on = true) { visible = on; }
    void setClosesMenu(bool on = true) { closesMenu = on; }
    void addShortcutKey(int key) { shortcutKeys.insert(key); }

protected:
    int32_t id = -1;        // -1 until the item is added to a menu
    int16_t x, y;           // text cell in the menu's view
    std::string text;
    bool highlighted = false;
    bool selected = false;
    bool visible = true;
    int32_t scOffset;
    std::set<int> shortcutKeys;
    bool closesMenu = false;
};

// A flag: every activation (Enter, cursor left or right) toggles it.
class BoolMenuItem : public MenuItem {
public:
    BoolMenuItem(const char* text, short x, short y, int scOffset, bool* value);

    void setValueStrings(const std::string& on, const std::string& off);
    void activate(MenuEvent& event) override;
    std::string getText() const override;

protected:
    bool* value;
    std::string onText = "On", offText = "Off";
};

// An index into a null-terminated list of names: forward on Enter and
// cursor right, back on cursor left, round at the ends.
class EnumMenuItem : public MenuItem {
public:
    EnumMenuItem(const char* text, short x, short y, int scOffset, uint8_t* value,
                 const char* const* names);

    void activate(MenuEvent& event) override;
    std::string getText() const override;

protected:
    uint8_t* value;
    const char* const* names;
    uint8_t count;
};

// How a number item shows its value.
enum menuOutputType {
    MENU_OUTPUT_INT = 0,        // the number through the text's own %d
    MENU_OUTPUT_FLOAT = 1,      // hundredths, "%.1f"
    MENU_OUTPUT_SEC = 2,        // "%d sec"
    MENU_OUTPUT_REAGENT = 3,    // fifths of a second, "%3g sec"
    MENU_OUTPUT_VOLUME = 4,     // "Disabled", "Full" or tens of percent
    MENU_OUTPUT_SHRT = 5        // a signed 16-bit number, "%2d"
};

// A number from minimum to maximum in steps: up on Enter and cursor right,
// down on cursor left; past one end it takes the other.
class IntMenuItem : public MenuItem {
public:
    IntMenuItem(const char* text, short x, short y, int scOffset, int* value, int min, int max,
                int increment, menuOutputType output = MENU_OUTPUT_INT);

    void activate(MenuEvent& event) override;
    std::string getText() const override;

protected:
    int* value;
    int min, max, increment;
    menuOutputType output;
};

// A string among choices: forward on Enter and cursor right, back on
// cursor left, round at the ends.
class StringMenuItem : public MenuItem {
public:
    StringMenuItem(const char* text, short x, short y, int scOffset, std::string* value,
                   const std::vector<std::string>& choices);
    // choices: a null-terminated list.
    StringMenuItem(const char* text, short x, short y, int scOffset, std::string* value,
                   const char* const* choices);

    void activate(MenuEvent& event) override;
    std::string getText() const override;

protected:
    std::string* value;
    std::vector<std::string> choices;

private:
    size_t position() const;
};

#endif
