/*
 * Keeps a list of menu items with one current position, draws them into a text view and turns keys
 * into moves and activations. MenuController passes each key to the menu, redraws it, and ends its
 * wait once an activated item has closed the menu. Moves, resets and activations are also
 * announced on qel.notifyBus when there is one. The current position starts at the end of the
 * list, so reset or setCurrent has to choose an item before Enter, Left or Right can act on it.
 * The member selected is a scratch iterator that lookups and moves overwrite.
 */
#include "shell/menu.h"

#include "data/notify.h"
#include "data/services.h"
#include "display/event_allegro.h"
#include "display/textview.h"
#include "platform/error.h"
#include "shell/hooks.h"

// The glyph that marks a selected item in place of its first character.
static const char kSelectedMark = 8;

static void play(int sound)
{
    if (shellHooks.sound.play)
        shellHooks.sound.play(sound);
}

Menu::Menu() : selected(items.end()), current(items.end())
{
}

Menu::~Menu()
{
    for (MenuItem* item : items)
        delete item;
}

void Menu::add(int id, const char* text, short x, short y, int scOffset)
{
    add(id, new MenuItem(text, x, y, scOffset));
}

// The item must come from new: the destructor deletes whatever is still in the list.
MenuItem* Menu::add(int id, MenuItem* item)
{
    item->setId(id);
    items.push_back(item);
    return item;
}

void Menu::addShortcutKey(int id, int key)
{
    if (MenuItem* item = getItemById(id))
        item->addShortcutKey(key);
}

void Menu::setClosesMenu(int id)
{
    if (MenuItem* item = getItemById(id))
        item->setClosesMenu(true);
}

void Menu::setTitle(const char* text, int x, int y)
{
    title = text;
    titleX = x;
    titleY = y;
}

// Leaves selected on the item found, or at the end when none is visible.
Menu::MenuItemIterator Menu::begin_visible()
{
    for (selected = items.begin(); selected != items.end(); ++selected)
        if ((*selected)->isVisible())
            break;
    return selected;
}

void Menu::send(MenuEvent::Type type, MenuItem* item)
{
    // The event lives on the stack, so a receiver must not keep its address.
    MenuEvent event = {this, type, item};
    if (qel.notifyBus)
        notify_emit(qel.notifyBus, SENDER_MENU, &event);
}

void Menu::makeCurrent(MenuItemIterator position)
{
    current = position;
    highlight(current == items.end() ? nullptr : *current);
    // SELECT carries no item; a receiver has to ask the menu for its current one.
    send(MenuEvent::SELECT, nullptr);
}

void Menu::setCurrent(MenuItemIterator position)
{
    makeCurrent(position);
}

void Menu::setCurrent(int id)
{
    makeCurrent(getById(id));
}

bool Menu::isVisible() const
{
    for (const MenuItem* item : items)
        if (item->isVisible())
            return true;
    return false;
}

void Menu::next()
{
    // A visible item must exist, or the loop below would never end.
    if (isVisible()) {
        selected = current;
        do {
            // Steps at least once and wraps to the front, also from the end position. With a
            // single visible item it comes back to that item.
            if (selected == items.end() || ++selected == items.end())
                selected = items.begin();
        } while (!(*selected)->isVisible());
        play(MENU_SOUND_MOVE);
        makeCurrent(selected);
        return;
    }
    // With nothing visible the position stays and no sound plays, but SELECT is still sent.
    makeCurrent(current);
}

void Menu::prev()
{
    if (isVisible()) {
        selected = current;
        do {
            // Both ends wrap to the end position first, so that the decrement lands on the last
            // item.
            if (selected == items.begin() || selected == items.end())
                selected = items.end();
            --selected;
        } while (!(*selected)->isVisible());
        play(MENU_SOUND_MOVE);
        makeCurrent(selected);
        return;
    }
    makeCurrent(current);
}

void Menu::highlight(MenuItem* item)
{
    for (MenuItem* i : items)
        i->setHighlighted(false);
    if (item)
        item->setHighlighted(true);
}

// Reopens the menu on its first visible item and clears every highlight and selection mark, so it
// also undoes an earlier close.
void Menu::reset(bool highlightCurrent)
{
    closed = false;
    current = begin_visible();
    for (MenuItem* item : items) {
        item->setHighlighted(false);
        item->setSelected(false);
    }
    if (highlightCurrent && current != items.end())
        (*current)->setHighlighted(true);
    send(MenuEvent::RESET, nullptr);
}

// An id of -1 means the current item and leaves selected alone; any other id moves selected. The
// first of duplicate ids wins, and a miss gives the end position.
Menu::MenuItemIterator Menu::getById(int id)
{
    if (id == -1)
        return current;
    for (selected = items.begin(); selected != items.end(); ++selected)
        if ((*selected)->getId() == id)
            break;
    return selected;
}

MenuItem* Menu::getItemById(int id)
{
    MenuItemIterator it = getById(id);
    return it == items.end() ? nullptr : *it;
}

void Menu::activate(MenuItem* item, MenuEvent::Type type)
{
    // Set before the item and the bus are told, so both already see the menu as closed.
    if (item->getClosesMenu())
        closed = true;
    play(MENU_SOUND_ACTIVATE);
    MenuEvent event = {this, type, item};
    item->activate(event);
    if (qel.notifyBus)
        notify_emit(qel.notifyBus, SENDER_MENU, &event);
}

void Menu::activateItem(int id, MenuEvent::Type type)
{
    // Any negative id means the current item; having none is as fatal as an unknown id.
    MenuItemIterator it = id < 0 ? current : getById(id);
    if (it == items.end())
        errorFatal("Error: Unable to find menu item with id '%d'", id);
    activate(*it, type);
}

bool Menu::activateItemByShortcut(int key, MenuEvent::Type type)
{
    for (MenuItemIterator it = items.begin(); it != items.end(); ++it) {
        if (!(*it)->getShortcutKeys().count(key))
            continue;
        activate(*it, type);
        // An item that closes the menu does not become current, so no SELECT follows its
        // activation.
        if (!(*it)->getClosesMenu())
            makeCurrent(it);
        return true;
    }
    return false;
}

// The text cut after the cells that fit; colour codes take no cell.
static std::string fitCells(const std::string& text, int cells)
{
    int used = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= TEXT_GREY && c <= TEXT_NORMAL)
            continue;
        // With cells = 3, "ABCDE" is cut at i = 3, where used is already 3, leaving "ABC".
        if (used++ == cells)
            return text.substr(0, i);
    }
    return text;
}

void Menu::show(TextView* view)
{
    // What lies outside the view would be drawn over whatever is beside or
    // below it: rows past it are left out and texts cut at its edge.
    auto inView = [view](int row) { return row >= 0 && row < view->rows; };
    if (title && inView(titleY))
        view->textAt(titleX, titleY, fitCells(title, view->columns - titleX).c_str());
    for (MenuItem* item : items) {
        if (!item->isVisible() || !inView(item->getY()))
            continue;
        std::string text = item->getText();
        // The mark goes in before highlightKey, while index 0 is still the first character of the
        // item's own text.
        if (item->isSelected() && !text.empty())
            text[0] = kSelectedMark;
        text = TextView::highlightKey(text, item->getScOffset());
        // Cut last, because fitCells skips the colour codes when it counts cells.
        text = fitCells(text, view->columns - item->getX());
        if (item->isHighlighted()) {
            view->textSelectedAt(item->getX(), item->getY(), text.c_str());
            // The cursor stands two cells left of the highlighted text, or one in a view 15
            // columns wide.
            view->setCursorPos(item->getX() - (view->columns == 15 ? 1 : 2), item->getY());
        } else {
            view->textAt(item->getX(), item->getY(), text.c_str());
        }
    }
}

void Menu::removeAll()
{
    items.clear();
    // Clearing the list invalidates both iterators, so they must be set again.
    current = selected = items.end();
}

bool MenuController::keyPressed(int key)
{
    bool taken = true;
    switch (key) {
    case KEY_ENTER:
        menu->activateItem(-1, MenuEvent::ACTIVATE);
        break;
    case KEY_RIGHT:
        menu->activateItem(-1, MenuEvent::INCREMENT);
        break;
    case KEY_LEFT:
        menu->activateItem(-1, MenuEvent::DECREMENT);
        break;
    case KEY_DOWN:
        menu->next();
        break;
    case KEY_UP:
        menu->prev();
        break;
    default:
        // False for a key that is no item's shortcut, which tells the caller that the menu did not
        // use it.
        taken = menu->activateItemByShortcut(key, MenuEvent::ACTIVATE);
        break;
    }
    // Redrawn after every key, before the closing test, so the view shows the last change even
    // when the wait ends.
    menu->show(view);
    view->update();
    if (menu->getClosed() && exitWhenSet)
        Controller_endWait();
    return taken;
}
