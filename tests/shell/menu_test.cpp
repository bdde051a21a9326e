// Menus: moving through the items round the ends past hidden ones, shared
// shortcuts, the value items and their wrapping, each output kind of the
// number items, the events a listener sees on the bus, drawing into a text
// view (read back cell by cell), and the fatal errors of inconsistent menus.

#include "loop_fixture.h"

#include "data/notify.h"
#include "display/event_allegro.h"
#include "display/textview.h"
#include "shell/menu.h"
#include "tests/display/screen_module.h"

#include <string>
#include <vector>

namespace {

std::vector<int> sounds;

// A listener's record of one event: its kind and its item's id (-1 none).
struct Seen {
    int type;
    int item;
    bool operator==(const Seen& o) const { return type == o.type && item == o.item; }
};

std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << s.type << ", " << s.item << "}";
}

class MenuTest : public ::testing::Test {
protected:
    NotifyList bus;
    std::vector<Seen> seen;
    Menu* seenMenu = nullptr;

    void SetUp() override
    {
        sounds.clear();
        shellHooks.sound.play = [](int sound) { sounds.push_back(sound); };
        notify_init(&bus, 8);
        qel.notifyBus = &bus;
        notify_listen(&bus, 1 << SENDER_MENU, [](int sender, void* data, void* user) {
            auto* self = static_cast<MenuTest*>(user);
            auto* e = static_cast<MenuEvent*>(data);
            EXPECT_EQ(SENDER_MENU, sender);
            self->seenMenu = e->menu;
            self->seen.push_back({e->type, e->item ? e->item->getId() : -1});
        }, this);
    }
    void TearDown() override
    {
        qel.notifyBus = nullptr;
        notify_free(&bus);
        shellHooks = ShellHooks();
    }

    // Items 1..n with texts "Item n" and shortcut letters 'a'.. at offset 5
    // ("Item a" ...).
    void fill(Menu& menu, int n)
    {
        static std::vector<std::string> texts;
        texts.clear();
        for (int i = 0; i < n; ++i)
            texts.push_back(std::string("Item ") + char('a' + i));
        for (int i = 0; i < n; ++i)
            menu.add(i + 1, texts[size_t(i)].c_str(), 1, short(i), 5);
    }

    static int currentId(Menu& menu)
    {
        return menu.getCurrent() == menu.end() ? -1 : (*menu.getCurrent())->getId();
    }
};

TEST_F(MenuTest, NextAndPrevSkipHiddenItemsAndGoRound)
{
    Menu menu;
    fill(menu, 5);
    menu.getItemById(1)->setVisible(false);
    menu.getItemById(5)->setVisible(false);
    menu.reset();
    EXPECT_EQ(2, currentId(menu));
    EXPECT_EQ((std::vector<Seen>{{MenuEvent::RESET, -1}}), seen);
    menu.setCurrent(menu.getById(4));
    sounds.clear();
    menu.next();
    // From the last visible item round to the first visible one, one sound.
    EXPECT_EQ(2, currentId(menu));
    EXPECT_EQ(std::vector<int>{MENU_SOUND_MOVE}, sounds);
    EXPECT_TRUE(menu.getItemById(2)->isHighlighted());
    EXPECT_FALSE(menu.getItemById(4)->isHighlighted());
    menu.prev();
    EXPECT_EQ(4, currentId(menu));
    menu.prev();
    EXPECT_EQ(3, currentId(menu));
    // Without visible items nothing moves and nothing sounds, but the
    // select event still goes out.
    for (int id = 2; id <= 4; ++id)
        menu.getItemById(id)->setVisible(false);
    sounds.clear();
    seen.clear();
    menu.next();
    EXPECT_EQ(3, currentId(menu));
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ((std::vector<Seen>{{MenuEvent::SELECT, -1}}), seen);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(menu.begin_visible() == menu.end());
}

TEST_F(MenuTest, ResetClearsMarksAndHighlightsTheFirstVisible)
{
    Menu menu;
    fill(menu, 3);
    menu.getItemById(1)->setVisible(false);
    for (auto it = menu.begin(); it != menu.end(); ++it) {
        (*it)->setSelected(true);
        (*it)->setHighlighted(true);
    }
    menu.setClosed(true);
    menu.reset(true);
    EXPECT_FALSE(menu.getClosed());
    EXPECT_EQ(2, currentId(menu));
    for (int id = 1; id <= 3; ++id) {
        EXPECT_FALSE(menu.getItemById(id)->isSelected()) << id;
        EXPECT_EQ(id == 2, menu.getItemById(id)->isHighlighted()) << id;
    }
    menu.reset(false);
    EXPECT_FALSE(menu.getItemById(2)->isHighlighted());
}

TEST_F(MenuTest, ASharedShortcutActivatesTheFirstItemThatHasIt)
{
    Menu menu;
    fill(menu, 3);
    menu.addShortcutKey(2, 'z');
    menu.addShortcutKey(3, 'z');
    menu.addShortcutKey(3, 'c');    // 'c' already its own, from the text
    menu.reset();
    seen.clear();
    sounds.clear();
    EXPECT_TRUE(menu.activateItemByShortcut('z', MenuEvent::ACTIVATE));
    // The activation, then the item becomes current.
    EXPECT_EQ((std::vector<Seen>{{MenuEvent::ACTIVATE, 2}, {MenuEvent::SELECT, -1}}), seen);
    EXPECT_EQ(std::vector<int>{MENU_SOUND_ACTIVATE}, sounds);
    EXPECT_EQ(2, currentId(menu));
    EXPECT_EQ(&menu, seenMenu);
    // A hidden item still takes its key; a key nobody has is not taken.
    menu.getItemById(3)->setVisible(false);
    seen.clear();
    EXPECT_TRUE(menu.activateItemByShortcut('c', MenuEvent::ACTIVATE));
    EXPECT_EQ(3, seen.front().item);
    EXPECT_FALSE(menu.activateItemByShortcut('q', MenuEvent::ACTIVATE));
    // An item that closes the menu closes it and does not become current.
    menu.setClosesMenu(1);
    menu.setCurrent(menu.getById(2));
    seen.clear();
    EXPECT_TRUE(menu.activateItemByShortcut('a', MenuEvent::ACTIVATE));
    EXPECT_TRUE(menu.getClosed());
    EXPECT_EQ((std::vector<Seen>{{MenuEvent::ACTIVATE, 1}}), seen);
    EXPECT_EQ(2, currentId(menu));
}

TEST_F(MenuTest, ValueItemsChangeTheirValuesInPlaceAndGoRound)
{
    Menu menu;
    bool flag = false;
    int five = 5, fifty = 150;
    uint8_t index = 0;
    static const char* const names[] = {"Normal", "Hard", "Expert", nullptr};
    std::string layout = "Wide";
    menu.add(1, new BoolMenuItem("Flag %s", 0, 0, 0, &flag));
    menu.add(2, new IntMenuItem("Five %d", 0, 1, 0, &five, 1, 5, 1));
    menu.add(3, new IntMenuItem("Tens %d", 0, 2, 0, &fifty, 50, 150, 10));
    menu.add(4, new EnumMenuItem("Level %s", 0, 3, 0, &index, names));
    menu.add(5, new StringMenuItem("Layout %s", 0, 4, 0, &layout,
                                   std::vector<std::string>{"Standard", "Wide"}));
    struct Step {
        int id;
        MenuEvent::Type type;
        const char* text;
    } steps[] = {
        // A flag toggles on Enter, cursor right and cursor left alike.
        {1, MenuEvent::ACTIVATE, "Flag On"}, {1, MenuEvent::INCREMENT, "Flag Off"},
        {1, MenuEvent::DECREMENT, "Flag On"},
        // 5 goes round to 1, and back.
        {2, MenuEvent::INCREMENT, "Five 1"}, {2, MenuEvent::DECREMENT, "Five 5"},
        {2, MenuEvent::DECREMENT, "Five 4"}, {2, MenuEvent::ACTIVATE, "Five 5"},
        // 150 + 10 passes the maximum: the minimum.
        {3, MenuEvent::INCREMENT, "Tens 50"}, {3, MenuEvent::DECREMENT, "Tens 150"},
        {4, MenuEvent::DECREMENT, "Level Expert"}, {4, MenuEvent::ACTIVATE, "Level Normal"},
        {4, MenuEvent::INCREMENT, "Level Hard"},
        {5, MenuEvent::INCREMENT, "Layout Standard"}, {5, MenuEvent::DECREMENT, "Layout Wide"},
        // Select and reset change nothing.
        {5, MenuEvent::SELECT, "Layout Wide"}, {3, MenuEvent::RESET, "Tens 150"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.text) + " after event " + std::to_string(s.type));
        menu.activateItem(s.id, s.type);
        EXPECT_EQ(s.text, menu.getItemById(s.id)->getText());
    }
    EXPECT_TRUE(flag);
    EXPECT_EQ(5, five);
    EXPECT_EQ(1, int(index));
    EXPECT_EQ("Wide", layout);
}

TEST_F(MenuTest, NumberOutputKinds)
{
    struct Case {
        menuOutputType kind;
        int value;
        const char* text;
    } cases[] = {
        {MENU_OUTPUT_INT, 7, "[7]"},
        {MENU_OUTPUT_FLOAT, 250, "[2.5]"},
        {MENU_OUTPUT_FLOAT, 5, "[0.1]"},
        {MENU_OUTPUT_SEC, 12, "[12 sec]"},
        {MENU_OUTPUT_REAGENT, 5, "[  1 sec]"},
        {MENU_OUTPUT_REAGENT, 8, "[1.6 sec]"},
        {MENU_OUTPUT_VOLUME, 0, "[Disabled]"},
        {MENU_OUTPUT_VOLUME, 5, "[50%]"},
        {MENU_OUTPUT_VOLUME, 10, "[Full]"},
        {MENU_OUTPUT_SHRT, 3, "[ 3]"},
        {MENU_OUTPUT_SHRT, 65535, "[-1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int v = c.value;
        IntMenuItem item(c.kind == MENU_OUTPUT_INT ? "[%d]" : "[%s]", 0, 0, -1, &v, 0, 100000, 1,
                         c.kind);
        EXPECT_EQ(c.text, item.getText());
    }
    // The shown text stops at 63 characters.
    int v = 1;
    const std::string longText = std::string(80, 'x') + "%d";
    IntMenuItem item(longText.c_str(), 0, 0, -1, &v, 0, 5, 1);
    EXPECT_EQ(std::string(63, 'x'), item.getText());
}

TEST_F(MenuTest, KeysThroughTheControllerAndTheEventsOnTheBus)
{
    Menu menu;
    bool flag = false;
    int level = 1;
    menu.add(1, new BoolMenuItem("Music %s", 1, 0, 0, &flag));
    menu.add(2, new IntMenuItem("Speed %d", 1, 1, 0, &level, 1, 3, 1));
    menu.add(3, "Done", 1, 2, 0);
    menu.setClosesMenu(3);
    menu.reset();
    seen.clear();
    ScreenModule screen;
    screen.start();
    TextView view(0, 0, 20, 4);
    MenuController controller(&menu, &view);
    struct Key {
        int key;
        bool taken;
    } keys[] = {{KEY_ENTER, true}, {KEY_DOWN, true}, {KEY_RIGHT, true}, {KEY_RIGHT, true},
                {KEY_LEFT, true}, {KEY_UP, true}, {'x', false}, {'d', true}};
    for (const Key& k : keys)
        EXPECT_EQ(k.taken, controller.keyPressed(k.key)) << k.key;
    const std::vector<Seen> expect = {
        {MenuEvent::ACTIVATE, 1}, {MenuEvent::SELECT, -1}, {MenuEvent::INCREMENT, 2},
        {MenuEvent::INCREMENT, 2}, {MenuEvent::DECREMENT, 2}, {MenuEvent::SELECT, -1},
        {MenuEvent::ACTIVATE, 3}};
    EXPECT_EQ(expect, seen);
    EXPECT_TRUE(flag);
    EXPECT_EQ(2, level);
    EXPECT_TRUE(menu.getClosed());
    // Each key drew the menu: the current item (the first again after Up)
    // on the selected row, the cursor two cells before it.
    EXPECT_EQ("Music On", ScreenModule::cells(1, 0, 8));
    EXPECT_EQ("Speed 2", ScreenModule::cells(1, 1, 7));
    EXPECT_EQ("Done", ScreenModule::cells(1, 2, 4));
    int cx, cy;
    screenCursorPos(&cx, &cy);
    EXPECT_EQ(-1, cx);
    EXPECT_EQ(0, cy);
    screen.stop();
}

TEST_F(MenuTest, ShowMarksSelectionShortcutsAndKeepsToTheView)
{
    ScreenModule screen;
    screen.settings.textColorization = true;
    screen.start();
    Menu menu;
    static const char* const names[] = {"A name far too long for the view", nullptr};
    uint8_t index = 0;
    menu.add(1, "Plain", 2, 0, 1);
    menu.add(2, "Chosen", 2, 1, -1);
    menu.add(3, new EnumMenuItem("Name: %s", 2, 2, -1, &index, names));
    menu.add(4, "Hidden", 2, 3, -1);
    menu.add(5, "Below", 2, 5, -1);     // past the view's five rows
    menu.setTitle("Title", 4, 4);
    menu.getItemById(4)->setVisible(false);
    menu.reset();
    menu.getItemById(2)->setSelected(true);
    // A view of 15 columns: the highlighted row's cursor one cell before it.
    TextView view(8, 8, 15, 5);
    menu.show(&view);
    EXPECT_EQ("Plain", ScreenModule::cells(3, 1, 5));
    // The shortcut letter in yellow, the highlighted row on its bar.
    EXPECT_EQ(colorText(fontColor[FONT_YELLOW]), colorText(ScreenModule::inkAt(4, 1)));
    EXPECT_EQ(colorText(fontColor[FONT_SELECTED]), colorText(ScreenModule::pixel(24, 8 + 7)));
    int cx, cy;
    screenCursorPos(&cx, &cy);
    EXPECT_EQ(1 + 1, cx);
    EXPECT_EQ(1, cy);
    // The selection mark replaces the first letter.
    EXPECT_EQ("#hosen", ScreenModule::cells(3, 2, 6));
    // A value longer than the view stops at its edge: 13 cells from column 2.
    EXPECT_EQ("Name: A name ", ScreenModule::cells(3, 3, 13));
    EXPECT_EQ(-1, ScreenModule::glyphAt(16, 3));
    EXPECT_EQ("Title", ScreenModule::cells(5, 5, 5));
    EXPECT_EQ("......", ScreenModule::cells(3, 4, 6));
    EXPECT_EQ(".....", ScreenModule::cells(3, 6, 5));
    screen.stop();
}

using MenuDeathTest = MenuTest;

TEST_F(MenuDeathTest, InconsistentMenusAreFatal)
{
    Menu menu;
    uint8_t index = 3;
    static const char* const names[] = {"one", "two", nullptr};
    std::string value = "nowhere";
    menu.add(1, new EnumMenuItem("%s", 0, 0, -1, &index, names));
    menu.add(2, new StringMenuItem("%s", 0, 1, -1, &value, names));
    EXPECT_EXIT(menu.getItemById(1)->getText(), testing::ExitedWithCode(1),
                "Error: menu enum '3' not a valid choice");
    EXPECT_EXIT(menu.activateItem(2, MenuEvent::ACTIVATE), testing::ExitedWithCode(1),
                "Error: menu string 'nowhere' not a valid choice");
    EXPECT_EXIT(menu.activateItem(9, MenuEvent::ACTIVATE), testing::ExitedWithCode(1),
                "Error: Unable to find menu item with id '9'");
    Menu empty;
    EXPECT_EXIT(empty.activateItem(-1, MenuEvent::ACTIVATE), testing::ExitedWithCode(1),
                "Error: Unable to find menu item with id '-1'");
}

} // namespace
