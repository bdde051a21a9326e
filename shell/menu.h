// Menus: an ordered list of items shown in a text view, with one current
// item, shortcut keys and a closed flag.
//
// Every change of the current item, every activation and every reset goes
// out on the notification bus as a MenuEvent from SENDER_MENU; the owners
// (the intro's configuration screens, the statistics area) react to the
// events rather than to keys.  A MenuController drives a menu from the
// keyboard inside the event loop; other controllers may forward keys to a
// menu themselves.  The menu owns its items.
#ifndef SHELL_MENU_H
#define SHELL_MENU_H

#include "shell/controller.h"
#include "shell/menuitem.h"

#include <list>

class TextView;

// The sounds of an activation and of a move of the current item.
constexpr int MENU_SOUND_ACTIVATE = 31;
constexpr int MENU_SOUND_MOVE = 32;

class Menu {
public:
    typedef std::list<MenuItem*> MenuItemList;
    typedef MenuItemList::iterator MenuItemIterator;

    // Empty, open, without a title.
    Menu();
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Appends a plain item with the id.
    void add(int id, const char* text, short x, short y, int scOffset = -1);
    // Gives the item the id and appends it; the menu owns it.
    MenuItem* add(int id, MenuItem* item);
    // On the first item with the id; nothing when there is none.
    void addShortcutKey(int id, int key);
    void setClosesMenu(int id);
    // The text is not copied.
    void setTitle(const char* text, int x, int y);

    MenuItemIterator getCurrent() { return current; }
    MenuItemIterator begin() { return items.begin(); }
    MenuItemIterator end() { return items.end(); }
    // The first visible item, or the end.
    MenuItemIterator begin_visible();
    // Makes the item current: highlighted alone, and a select event.
    void setCurrent(MenuItemIterator position);
    // The same for the first item with the id (-1: the current one).
    void setCurrent(int id);
    // The next (previous) visible item, round at the ends, with the move
    // sound; without visible items the current one stays, silently.
    void next();
    void prev();
    // Every item's highlight off, then the item's on (none for null).
    void highlight(MenuItem* item);
    // Open again; the first visible item current; no highlights and no
    // selection marks, then the current item highlighted when asked; a
    // reset event.
    void reset(bool highlightCurrent = true);
    // The first item with the id (the current one for -1), or the end.
    MenuItemIterator getById(int id);
    MenuItem* getItemById(int id);
    // Activates the item (the current one for an id below 0): its own
    // reaction, then the event on the bus.  No such item is a fatal error.
    void activateItem(int id, MenuEvent::Type type);
    // Activates the first item that has the shortcut key and makes it
    // current unless it closes the menu; false when none has it.
    bool activateItemByShortcut(int key, MenuEvent::Type type);
    bool isVisible() const;
    bool getClosed() const { return closed; }
    void setClosed(bool on) { closed = on; }
    // Draws the title and the visible items (without clearing the view),
    // inside the view only: rows past it are left out, texts are cut at
    // its right edge.
    void show(TextView* view);
    // Empties the list without deleting the items.
    void removeAll();

private:
    void makeCurrent(MenuItemIterator position);
    void activate(MenuItem* item, MenuEvent::Type type);
    void send(MenuEvent::Type type, MenuItem* item);

    MenuItemList items;
    MenuItemIterator selected;      // working position within operations
    MenuItemIterator current;       // the end when there is none
    bool closed = false;
    const char* title = nullptr;
    int32_t titleX = 0, titleY = 0;
};

// Drives a menu from the keys: Enter activates the current item, cursor
// right and left increment and decrement it, cursor down and up move
// through the items, other keys are the items' shortcuts.  After each key
// the menu is drawn again; the wait ends when the menu closes.
class MenuController : public WaitableController<void*> {
public:
    MenuController(Menu* menu, TextView* view) : menu(menu), view(view) {}

    bool keyPressed(int key) override;

protected:
    Menu* menu;         // not owned
    TextView* view;     // not owned
};

#endif
