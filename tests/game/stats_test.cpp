// The statistics area: every view of a fixture party as text read back
// from the screen image (golden dumps), the paging rules, the flash, the
// aura glyph and its masked virtue symbol, and the bus's redraw marks.
//
// The text is read back from the pixels: the test draws with a character
// set of its own whose glyph n carries n in its top pixel row and a full
// second row, so each cell's glyph, colour and inversion can be told from
// the screen image alone.
//
// The golden dumps are in stats_views.txt and stats_reagents.txt beside
// this file; after an intended change of the views, run the test with
// QEL_UPDATE_GOLDEN=1 set to write them anew and review the difference.

#include "tests/game/rules_fixture.h"

#include "display/event_allegro.h"
#include "display/image.h"
#include "display/textview.h"
#include "game/aura.h"
#include "game/names.h"
#include "shell/event.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>

namespace {

// What the dumps show for the picture glyphs of the character set.
const char* pictureGlyph(int code)
{
    switch (code) {
    case 0: return "☥";       // the virtue symbol
    case 1: return "♪";       // the horn
    case 8: return "•";       // the active player
    case 11: return "♂";
    case 12: return "♀";
    case 13: return "═";      // the title bar
    case 16: return "«";      // the title's ends
    case 17: return "»";
    default: return "¿";
    }
}

bool same(const RGBA& a, const RGBA& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

RGBA inverse(const RGBA& a)
{
    return RGBA{uint8_t(~a.r), uint8_t(~a.g), uint8_t(~a.b), a.a};
}

std::string goldenPath(const char* name)
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + name;
}

// The dumps against their golden file, or the file written anew.
void checkGolden(const std::string& all, const char* name)
{
    if (std::getenv("QEL_UPDATE_GOLDEN")) {
        std::ofstream(goldenPath(name)) << all;
        GTEST_SKIP() << "wrote " << goldenPath(name);
    }
    std::ifstream in(goldenPath(name));
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(golden.str(), all) << "set QEL_UPDATE_GOLDEN=1 to write " << goldenPath(name);
}

// One dump of the area: what is done first, then the view shown.
struct Shot {
    const char* name;
    int view;
    std::function<void()> before;
};

class StatsTest : public RulesTest {
protected:
    Image* screen = nullptr;
    Image* glyphs = nullptr;
    Image* savedCharset = nullptr;

    void SetUp() override
    {
        RulesTest::SetUp();
        screen = Image::create(320, 200);
        screen->fill(Image::black);
        Image::screen = screen;
        // Glyph n: n in binary across the top row (bit 7 leftmost), the
        // second row lit, the rest dark.
        glyphs = Image::create(8, 8 * 256);
        glyphs->fill(Image::black);
        for (int n = 0; n < 256; ++n)
            for (int x = 0; x < 8; ++x) {
                if (n & (0x80 >> x))
                    glyphs->putPixel(x, 8 * n, 255, 255, 255, 255);
                glyphs->putPixel(x, 8 * n + 1, 255, 255, 255, 255);
            }
        savedCharset = TextView::charset;
        // A text view made first takes up the pictures' generation as it
        // stands (an earlier test's module may have come and gone), so the
        // views of the area keep the glyphs set after it.
        TextView(0, 0, 1, 1);
        TextView::charset = glyphs;
        fixtureParty();
    }
    void TearDown() override
    {
        TextView::charset = savedCharset;
        Image::screen = nullptr;
        delete screen;
        delete glyphs;
        RulesTest::TearDown();
    }

    // Four members, a full inventory and three virtues elevated.
    void fixtureParty()
    {
        SaveGamePlayerRecord avatar = character("Avatar", CLASS_FIGHTER, 523, 700);
        avatar.str = 45;
        avatar.dex = 38;
        avatar.intel = 22;
        avatar.xp = 4321;
        avatar.weapon = 1;
        avatar.armor = 3;
        SaveGamePlayerRecord mage = character("Selwyn", CLASS_MAGE, 98, 100, SEX_FEMALE);
        mage.status = 'P';
        mage.mp = 7;
        mage.intel = 30;
        mage.weapon = 3;
        mage.armor = 1;
        SaveGamePlayerRecord bard = character("Bram", CLASS_BARD, 250, 300);
        bard.status = 'S';
        SaveGamePlayerRecord knight = character("Hollisander", CLASS_PALADIN, 0, 400);
        knight.status = 'D';
        fillSave({avatar, mage, bard, knight});
        save.food = 12034;
        save.gold = 50;
        save.shipHull = 40;
        save.karma[VIRT_HONESTY] = save.karma[VIRT_COMPASSION] = save.karma[VIRT_VALOR] = 0;
        int weapons[16] = {0, 3, 12, 1, 99, 150, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
        int armour[8] = {0, 2, 0, 10, 0, 0, 0, 1};
        for (int i = 0; i < 16; ++i)
            save.weapons[i] = uint16_t(weapons[i]);
        for (int i = 0; i < 8; ++i)
            save.armor[i] = uint16_t(armour[i]);
        save.torches = 5;
        save.gems = 12;
        save.keys = 0;
        save.sextants = 1;
        save.stones = 0xB1;
        save.runes = 0xFF;
        save.items = 0x01 | 0x1C | 0xA0 | 0x100;    // skull, bell book candle, two key parts, horn
        for (int i = 0; i < 8; ++i)
            save.reagents[i] = uint16_t(i % 3 == 1 ? 0 : i * 7);
        for (int i = 0; i < 26; ++i)
            save.mixtures[i] = uint16_t(i == 3 ? 0 : i * 5 + 1);
        stage = makeMap(MAPTYPE_WORLD, 8, 8, "grass", 1, 0);
        startGame(stage.get(), Coords(1, 1));
        c->party->setActivePlayer(0);
    }
    std::unique_ptr<Map> stage;

    // The colour letter of a text colour, '.' for white.
    static char colorLetter(const RGBA& fg)
    {
        static const char letters[] = "abpgry.";
        for (int k = 0; k < 7; ++k)
            if (same(fg, fontColor[k * 3]))
                return letters[k];
        return '?';
    }

    // One cell of the screen image: its glyph (-1 when nothing is drawn)
    // and its colour letter, upper case when it is inverted, '$' on the
    // selected row's bar.
    void readCell(int px, int py, int& code, char& attr) const
    {
        const RGBA bg = fontColor[FONT_BACKGROUND];
        RGBA row1, row2;
        screen->getPixel(px, py + 1, row1);
        screen->getPixel(px, py + 2, row2);
        bool inverted = same(row2, inverse(bg));
        bool selected = same(row2, fontColor[FONT_SELECTED]);
        RGBA back = inverted ? inverse(bg) : selected ? fontColor[FONT_SELECTED] : bg;
        if (same(row1, back)) {
            code = -1;
            attr = inverted ? '#' : selected ? '$' : '.';
            return;
        }
        RGBA fg = inverted ? inverse(row1) : row1;
        code = 0;
        for (int x = 0; x < 8; ++x) {
            RGBA p;
            screen->getPixel(px + x, py, p);
            if (!same(p, back))
                code |= 0x80 >> x;
        }
        attr = selected ? '$' : colorLetter(fg);
        if (inverted)
            attr = attr == '.' ? '#' : char(attr - 'a' + 'A');
    }

    // The ten lines of the area (title, main area, summary) and below
    // them their colours, each between bars.
    std::string dump() const
    {
        std::string text, colours;
        for (int line = 0; line < 10; ++line) {
            int y = line < 9 ? line * 8 : 80;
            text += "|";
            colours += "|";
            for (int col = 0; col < 15; ++col) {
                int code;
                char attr;
                readCell(192 + col * 8, y, code, attr);
                if (code < 0)
                    text += " ";
                else if (code < 32)
                    text += pictureGlyph(code);
                else
                    text += char(code);
                colours += attr;
            }
            text += "|\n";
            colours += "|\n";
        }
        return text + colours;
    }

    std::string show(int view)
    {
        c->stats->setView(view);
        c->stats->redraw();
        return dump();
    }

    // The dumps of the shots in turn against a golden file.
    template <size_t N>
    void checkViews(Shot (&shots)[N], const char* golden)
    {
        std::string all;
        for (Shot& s : shots) {
            s.before();
            all += std::string("== ") + s.name + "\n" + show(s.view);
        }
        checkGolden(all, golden);
    }
};

//----------------------------------------------------------------------------
// The views

TEST_F(StatsTest, EveryViewOfTheFixtureParty)
{
    Shot shots[] = {
        {"party", STATS_PARTY_OVERVIEW, [] {}},
        {"party, coloured, second member highlighted", STATS_PARTY_OVERVIEW,
         [this] {
             settings.textColorization = true;
             c->stats->highlightPlayer(1);
         }},
        {"party, the final chamber's avatar only", STATS_PARTY_OVERVIEW,
         [this] {
             settings.textColorization = false;
             c->stats->highlightPlayer(-1);
             c->stats->avatarOnly = 1;
         }},
        {"member 1", 1, [this] { c->stats->avatarOnly = 0; }},
        {"member 2", 2, [] {}},
        {"member 3", 3, [] {}},
        {"member 4", 4, [] {}},
        {"weapons", STATS_WEAPONS, [] {}},
        {"armour", STATS_ARMOR, [] {}},
        {"equipment", STATS_EQUIPMENT, [] {}},
        {"items", STATS_ITEMS, [] {}},
        {"mixtures", STATS_MIXTURES, [] {}},
        {"party on a ship, horn aura", STATS_PARTY_OVERVIEW,
         [this] {
             c->party->setTransport(MapTile(tile("ship")));
             c->aura.set(Aura::HORN, 5);
         }},
        {"party, jinx aura", STATS_PARTY_OVERVIEW, [this] { c->aura.set(Aura::JINX, 5); }},
        {"equipment without sextants or items", STATS_EQUIPMENT,
         [this] {
             save.sextants = 0;
             save.stones = save.runes = 0;
             save.items = 0;
         }},
        {"items, none", STATS_ITEMS, [] {}},
    };
    checkViews(shots, "stats_views.txt");
}

TEST_F(StatsTest, TheSummaryTellsFoodAndGoldOrTheHull)
{
    c->stats->redraw();
    std::string d = dump();
    EXPECT_NE(std::string::npos, d.find("|F:0120 ☥ G:0050|"));
    c->party->setTransport(MapTile(tile("ship")));
    c->stats->update();
    c->stats->redraw();
    EXPECT_NE(std::string::npos, dump().find("|F:0120 ☥ SHP:40|"));
}

//----------------------------------------------------------------------------
// Paging, flashing and redraws

TEST_F(StatsTest, PagingSkipsMembersPastThePartyAndNeverReachesThePartyView)
{
    struct Case { int size, from; bool next; int to; } cases[] = {
        {4, 8, true, 9},  {4, 14, true, 1},  {3, 3, true, 9},   {3, 4, true, 9},
        {4, 0, true, 1},  {4, 9, false, 4},  {3, 9, false, 3},  {4, 1, false, 14},
        {1, 14, true, 1}, {1, 1, true, 9},   {8, 8, true, 9},   {8, 9, false, 8},
        {2, 13, true, 14}, {2, 15, false, 14}, {2, 15, true, 1}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.size << " " << t.from << (t.next ? " next" : " prev"));
        save.members = uint16_t(t.size);
        c->party->syncMembers();
        c->stats->view = t.from;
        if (t.next)
            c->stats->nextItem();
        else
            c->stats->prevItem();
        EXPECT_EQ(t.to, c->stats->getView());
        EXPECT_TRUE(c->stats->redrawFlags & 1);
        c->stats->redrawFlags = 0;
    }
}

TEST_F(StatsTest, AFlashLastsThreeRedrawsAndOnlyInThePartyView)
{
    c->stats->setView(STATS_ITEMS);
    c->stats->flashPlayers(0x3);
    EXPECT_EQ(0, c->stats->flashMask);
    c->stats->setView(STATS_PARTY_OVERVIEW);
    c->stats->redraw();
    std::string still = dump();
    c->stats->flashPlayers(0x5);
    for (int i = 0; i < 2; ++i) {
        c->stats->redraw();
        std::string d = dump();
        // Rows of members 1 and 3 are inverted, member 2's is not.
        EXPECT_NE(std::string::npos, d.find("|###############|")) << d;
        EXPECT_EQ(0x5, c->stats->flashMask);
        c->stats->update();
    }
    c->stats->redraw();     // the third: the flash is over and drawn away
    EXPECT_EQ(0, c->stats->flashMask);
    EXPECT_EQ(still, dump());
    c->stats->redraw();
    EXPECT_EQ(still, dump());
}

TEST_F(StatsTest, TheBusMarksRedrawsAndAnAuraChangeRedrawsOnlyItsGlyph)
{
    c->stats->redraw();
    EXPECT_EQ(0, c->stats->redrawFlags);
    c->party->adjustGold(10);
    EXPECT_EQ(1, c->stats->redrawFlags);
    c->stats->redraw();
    c->aura.set(Aura::QUICKNESS, 3);
    EXPECT_EQ(2, c->stats->redrawFlags);
    // Only the glyph is drawn: a pixel scribbled elsewhere stays.
    screen->putPixel(192, 10, 1, 2, 3, 255);
    c->stats->redraw();
    unsigned r, g, b, a;
    screen->getPixel(192, 10, r, g, b, a);
    EXPECT_EQ(1u, r);
    int code;
    char attr;
    readCell(192 + 7 * 8, 80, code, attr);
    EXPECT_EQ('Q', code);
    // Events of others' menus and of other senders are not its own.
    notify_emit(&bus, SENDER_SETTINGS, nullptr);
    notify_emit(&bus, SENDER_LOCATION, nullptr);
    EXPECT_EQ(0, c->stats->redrawFlags);
}

TEST_F(StatsTest, TheVirtueSymbolFillsInRowByRowAsVirtuesAreElevated)
{
    // Glyph 0 of a charset whose every pixel is lit shows the mask alone.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            glyphs->putPixel(x, y, 255, 255, 255, 255);
    struct Case { uint8_t elevated; } cases[] = {{0x00}, {0xFF}, {0x07}, {0x81}};
    for (const Case& t : cases) {
        for (int v = 0; v < 8; ++v)
            save.karma[v] = (t.elevated & (1 << v)) ? 0 : 50;
        c->stats->redrawAura();
        for (int row = 0; row < 8; ++row) {
            unsigned r, g, b, a;
            screen->getPixel(192 + 7 * 8 + 3, 80 + row, r, g, b, a);
            EXPECT_EQ((t.elevated & (1 << row)) ? 255u : 0u, r) << int(t.elevated) << " row " << row;
        }
    }
}

TEST_F(StatsTest, TitlesCentreOnTheirLength)
{
    c->stats->setTitle("Avatar");
    int code;
    char attr;
    readCell(192 + 3 * 8, 0, code, attr);
    EXPECT_EQ(16, code);        // 6 - 6 / 2
    readCell(192 + 10 * 8, 0, code, attr);
    EXPECT_EQ(17, code);
    c->stats->setTitle("Bram");
    readCell(192 + 4 * 8, 0, code, attr);
    EXPECT_EQ(16, code);        // 6 - 4 / 2
}

//----------------------------------------------------------------------------
// The reagent menu

// What the menu asked of the mixing's ingredients, in order.
class RecordedPicks : public ReagentPicks {
public:
    bool addReagent(int reagent) override
    {
        calls += "+" + std::string(1, char('A' + reagent));
        return true;
    }
    bool removeReagent(int reagent) override
    {
        calls += "-" + std::string(1, char('A' + reagent));
        return true;
    }
    void revert() override { calls += "revert"; }
    std::string calls;
};

class ReagentMenuTest : public StatsTest {
protected:
    EventHandler handler{250, 41};
    EventHandler* savedHandler = nullptr;

    void SetUp() override
    {
        StatsTest::SetUp();
        savedHandler = qel.eventHandler;
        qel.eventHandler = &handler;
    }
    void TearDown() override
    {
        qel.eventHandler = savedHandler;
        StatsTest::TearDown();
    }

    // The reagents shown, marked '*' when picked and '>' when current.
    std::string picks() const
    {
        std::string out;
        Menu* menu = c->stats->reagentMenu;
        for (Menu::MenuItemIterator it = menu->begin(); it != menu->end(); ++it) {
            if (!(*it)->isVisible())
                continue;
            if (it == menu->getCurrent())
                out += '>';
            out += char('A' + (*it)->getId());
            if ((*it)->isSelected())
                out += '*';
        }
        return out;
    }
};

TEST_F(ReagentMenuTest, TheReagentViewsListWhatThePartyHoldsUnderTheirOwnLetters)
{
    // The fixture party holds reagents C, D, F and G; colours show the
    // letters' keys and the current row.
    settings.textColorization = true;
    RecordedPicks chosen;
    ReagentsMenuController pick(c->stats->reagentMenu, &chosen, &c->stats->mainArea);
    Shot shots[] = {
        {"reagents", STATS_REAGENTS, [this] { c->stats->resetReagentsMenu(); }},
        {"reagent menu", STATS_REAGENTS_MENU, [] {}},
        {"reagent menu, C and F picked, F current", STATS_REAGENTS_MENU,
         [&pick] {
             pick.keyPressed('c');
             pick.keyPressed('f');
         }},
        {"reagent menu, D used up", STATS_REAGENTS_MENU,
         [this] {
             c->party->adjustReagent(3, -99);
             c->stats->resetReagentsMenu();
         }},
        {"reagents, none held", STATS_REAGENTS,
         [this] {
             for (int r = 0; r < 8; ++r)
                 c->party->adjustReagent(r, -99);
             c->stats->resetReagentsMenu();
         }},
    };
    checkViews(shots, "stats_reagents.txt");
}

TEST_F(ReagentMenuTest, KeysPickAndGiveBackTheCurrentReagent)
{
    save.reagents[0] = 3;       // A, C, D, F and G held; B, E and H not
    c->stats->resetReagentsMenu();
    EXPECT_EQ(">ACDFG", picks());
    RecordedPicks chosen;
    ReagentsMenuController pick(c->stats->reagentMenu, &chosen, &c->stats->mainArea);
    struct Step { int key; bool taken; const char* picks; const char* calls; bool done; } steps[] = {
        {' ', true, ">A*CDFG", "+A", false},
        {KEY_RIGHT, true, ">ACDFG", "-A", false},
        {KEY_LEFT, true, ">A*CDFG", "+A", false},
        {'d', true, "A*C>D*FG", "+D", false},     // a letter makes its reagent current
        {'d', true, "A*C>DFG", "-D", false},
        {'b', true, "A*C>DFG", "", false},        // not held: taken, nothing done
        {'z', false, "A*C>DFG", "", false},       // the menu's: no item has it
        {KEY_DOWN, true, "A*CD>FG", "", false},
        {KEY_UP, true, "A*C>DFG", "", false},
        {KEY_UP, true, "A*>CDFG", "", false},
        {KEY_UP, true, ">A*CDFG", "", false},
        {KEY_UP, true, "A*CDF>G", "", false},     // round past the first
        {KEY_ENTER, true, "A*CDF>G", "", true},
        {KEY_ESCAPE, true, "A*CDF>G", "revert", true},
    };
    for (const Step& t : steps) {
        SCOPED_TRACE(testing::Message() << "key " << t.key);
        chosen.calls.clear();
        handler.setControllerDone(false);
        EXPECT_EQ(t.taken, pick.keyPressed(t.key));
        EXPECT_EQ(t.picks, picks());
        EXPECT_EQ(t.calls, chosen.calls);
        EXPECT_EQ(t.done, handler.getControllerDone());
    }
}

TEST_F(ReagentMenuTest, ItsOwnMenuEventsAndNoOthersMarkARedraw)
{
    c->stats->resetReagentsMenu();
    c->stats->redraw();
    c->stats->reagentMenu->next();
    EXPECT_EQ(1, c->stats->redrawFlags);
    c->stats->redraw();
    Menu other;
    other.add(0, "Other", 0, 0);
    other.reset(true);
    other.next();
    EXPECT_EQ(0, c->stats->redrawFlags);
}

TEST_F(ReagentMenuTest, AnItemShowsAndEditsThePartysCountWithinItsRange)
{
    Menu* menu = c->stats->reagentMenu;
    MenuItem* sulfur = menu->getItemById(2);
    save.reagents[2] = 99;
    save.reagents[3] = 7;
    char want[32];
    std::snprintf(want, sizeof want, "-%-11s99", getReagentName(2));
    EXPECT_EQ(want, sulfur->getText());
    save.reagents[2] = 5;
    std::snprintf(want, sizeof want, "-%-11s 5", getReagentName(2));
    EXPECT_EQ(want, sulfur->getText());
    save.reagents[2] = 99;
    menu->activateItem(2, MenuEvent::INCREMENT);
    EXPECT_EQ(0, save.reagents[2]);             // past 99 round to 0
    EXPECT_EQ(7, save.reagents[3]);             // the neighbour untouched
    menu->activateItem(2, MenuEvent::DECREMENT);
    EXPECT_EQ(99, save.reagents[2]);
}

} // namespace
