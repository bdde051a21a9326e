// The statistics area: the 15 x 10 text panel at the right of the game
// screen (pixels 192 to 311; rows 0 to 79 and 80 to 87): a title line, an
// 8-line main area and a summary line of food and gold (or the ship's
// hull) with the aura's glyph.  The main area shows one view: the party,
// one member's details, or one of the inventories.  The area listens on the
// notification bus and marks itself for a redraw when the party, the aura
// or its reagent menu changes; the screen update redraws it.  The game
// context owns the one StatsArea.  The reagent menu lists the reagents the
// party holds; while mixing, a ReagentsMenuController picks from it.  Main
// thread only.
#ifndef GAME_STATS_H
#define GAME_STATS_H

#include "display/textview.h"
#include "shell/menu.h"

#include <cstdint>

// What the main area shows.
enum StatsView {
    STATS_PARTY_OVERVIEW = 0,
    STATS_CHAR1 = 1,                // .. STATS_CHAR8: the member's details
    STATS_CHAR8 = 8,
    STATS_WEAPONS = 9,
    STATS_ARMOR = 10,
    STATS_EQUIPMENT = 11,
    STATS_ITEMS = 12,
    STATS_REAGENTS = 13,
    STATS_MIXTURES = 14,
    STATS_REAGENTS_MENU = 15        // the reagents while mixing
};

class StatsArea {
public:
    // The three views; listens for party, aura and menu changes (needs the
    // party in the game context for the reagent menu).
    StatsArea();
    virtual ~StatsArea();
    StatsArea(const StatsArea&) = delete;
    StatsArea& operator=(const StatsArea&) = delete;

    // The bus listener: party and menu changes redraw everything, aura
    // changes the aura's glyph.
    static void statsNotice(int sender, void* payload, void* self);

    void setView(int view);
    int getView() const { return view; }
    // Marks everything for the next redraw.
    void update();
    // Ztats paging: the member views of the party, then the inventories,
    // round again; never the party view or the reagent menu.
    void nextItem();
    void prevItem();
    // The member row shown highlighted in the party view; -1 none.
    void highlightPlayer(int member);
    // Members (a bit each) to flash in the party view for three redraws.
    void flashPlayers(int mask);
    // The title line: the text between the title glyphs, centred.
    void setTitle(const char* text);
    void redrawAura();
    // Draws what changed since the last redraw; every screen update calls it.
    void redraw();
    // Shows exactly the reagents the party has in the reagent menu.
    void resetReagentsMenu();

    TextView title;
    TextView mainArea;
    TextView summary;
    int32_t view = STATS_PARTY_OVERVIEW;
    int32_t listener = -1;          // the bus slot
    int16_t highlighted = -1;
    uint16_t redrawFlags = 0;       // bit 0 everything, bit 1 the aura glyph only
    uint16_t flashMask = 0;
    uint16_t flashCount = 0;
    uint8_t avatarOnly = 0;         // the party view lists only the first member
    // Eight items, id and order the reagent, each showing the party's
    // count; owned.
    Menu* reagentMenu = nullptr;

    // The view painters.
    void showPartyView();
    void showPlayerDetails();
    void showWeapons();
    void showArmor();
    void showEquipment();
    void showItems();
    void showReagents(bool menuMode);
    void showMixtures();

private:
    // The title text framed by the title glyphs at a column.
    void drawTitle(int column, const char* text);
};

// The reagents a mixing takes from the party, one at a time; the spells'
// ingredients fill it in.
class ReagentPicks {
public:
    virtual ~ReagentPicks() {}
    // Takes one from the party: false when it has none.
    virtual bool addReagent(int reagent) = 0;
    // Gives one taken back: false when none was taken.
    virtual bool removeReagent(int reagent) = 0;
    // Gives back everything taken.
    virtual void revert() = 0;
};

// Picks reagents from the statistics area's reagent menu, shown in its main
// area: Space and the left and right cursor keys pick the current reagent
// or put it back, the letters a to h do so for their reagent, Enter ends
// the choice and Esc gives everything back first.  Made on the stack of the
// mixing command for one choice.
class ReagentsMenuController : public MenuController {
public:
    ReagentsMenuController(Menu* menu, ReagentPicks* picks, TextView* view)
        : MenuController(menu, view), ingredients(picks) {}

    bool keyPressed(int key) override;

private:
    void toggleCurrent();

    ReagentPicks* ingredients;      // not owned
};

#endif
