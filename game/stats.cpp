/*
 * Turns the party's save record, members and aura into text at the side of the screen, and lets a
 * mixing pick reagents from a menu. Bus notices and setters only set bits in redrawFlags; redraw()
 * later acts on them, picks a painter by view and clears them. The painters read the game context
 * afresh each time, so a change shows only after something has marked the area. Calling
 * resetReagentsMenu() sets which reagent rows are visible and where they stand, and showReagents()
 * relies on that. ReagentsMenuController moves reagents between the party and a ReagentPicks
 * through the same menu.
 */
#include "game/stats.h"

#include "data/config.h"
#include "data/notify.h"
#include "data/savegame.h"
#include "data/services.h"
#include "display/event_allegro.h"
#include "display/image.h"
#include "game/aura.h"
#include "game/context.h"
#include "game/names.h"
#include "game/party.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Glyphs of the character set.
constexpr int kGlyphVirtue = 0;
constexpr int kGlyphActive = 8;
constexpr int kGlyphBar = 13;
constexpr int kGlyphTitleLeft = 16;
constexpr int kGlyphTitleRight = 17;

// Bits of redrawFlags. The aura bit alone takes a short path in redraw(); together with the other
// bit it adds nothing, as a full redraw paints the aura too.
constexpr int kRedrawAll = 0x1;
constexpr int kRedrawAura = 0x2;
// Counted down at the start of redraw(): from 3, the first redraw paints the highlight, the second
// leaves it standing and the third repaints without it.
constexpr int kFlashRedraws = 3;

// Null while there is no game context, so the painters test the result before reading it.
SaveGame* record()
{
    return c ? c->saveGame : nullptr;
}

Party* party()
{
    return c ? c->party : nullptr;
}

int partySize()
{
    return party() ? party()->size() : 0;
}

// Inventory counts are shown in two digits.
int shown(int count)
{
    // A count of 250 shows as 99; the stored count is not touched.
    return std::min(count, 99);
}

// A reagent's line of the reagent menu: the name in 11 columns and the
// party's count.  The party keeps its counts in 16 bits, so the item works
// on a 32-bit copy, taken before each use and written back after a change.
class ReagentMenuItem : public IntMenuItem {
public:
    // The base class is constructed before copy gets its 0, so this passes on its address, not a
    // value.
    ReagentMenuItem(const char* text, int reagent)
        : IntMenuItem(text, 1, 0, -1, &copy, 0, 99, 1, MENU_OUTPUT_SHRT), reagent(reagent)
    {
    }

    // Refreshes copy from the party before the base class formats it, which is why copy is mutable
    // in a const method.
    std::string getText() const override
    {
        const uint16_t* count = counter();
        copy = count ? *count : 0;
        return IntMenuItem::getText();
    }

    void activate(MenuEvent& event) override
    {
        uint16_t* count = counter();
        if (!count)
            return;
        // The party's count may have changed since the last use, so a stale copy written back
        // would undo that change.
        copy = *count;
        IntMenuItem::activate(event);
        *count = uint16_t(copy);
    }

private:
    // Looked up at each use instead of being kept, so the item holds no pointer into a party that
    // may be replaced. Null without a party.
    uint16_t* counter() const
    {
        return party() ? party()->getReagentPtr(reagent) : nullptr;
    }

    mutable int copy = 0;
    int reagent;
};

} // namespace

//----------------------------------------------------------------------------
// Life and the bus

StatsArea::StatsArea() : title(192, 0, 15, 1), mainArea(192, 8, 15, 8), summary(192, 80, 15, 1)
{
    reagentMenu = new Menu;
    // The item's id is the reagent's number; the row letters, the visibility test and the picking
    // all depend on that. The doubled percent sign leaves a literal %s in the text after the dash
    // and the padded name.
    for (int r = 0; r < 8; ++r) {
        char text[32];
        std::snprintf(text, sizeof text, "-%-11s%%s", getReagentName(r));
        reagentMenu->add(r, new ReagentMenuItem(text, r));
    }
    if (qel.notifyBus)
        listener = notify_listen(qel.notifyBus, (1u << SENDER_PARTY) | (1u << SENDER_AURA) |
                                                    (1u << SENDER_MENU),
                                 &StatsArea::statsNotice, this);
}

StatsArea::~StatsArea()
{
    // The bus slot holds a pointer to this object, so it has to go before the object does.
    if (qel.notifyBus)
        notify_unplug(qel.notifyBus, listener);
    delete reagentMenu;
}

void StatsArea::statsNotice(int sender, void* payload, void* self)
{
    StatsArea* s = static_cast<StatsArea*>(self);
    switch (sender) {
    case SENDER_PARTY:
        s->redrawFlags |= kRedrawAll;
        break;
    case SENDER_MENU:
        // Events of other menus arrive here too; only those of the area's own reagent menu change
        // what it shows.
        if (payload && static_cast<const MenuEvent*>(payload)->menu == s->reagentMenu)
            s->redrawFlags |= kRedrawAll;
        break;
    case SENDER_AURA:
        s->redrawFlags |= kRedrawAura;
        break;
    default:
        break;
    }
}

//----------------------------------------------------------------------------
// Views and paging

void StatsArea::setView(int v)
{
    view = v;
    redrawFlags |= kRedrawAll;
}

void StatsArea::update()
{
    redrawFlags |= kRedrawAll;
}

void StatsArea::nextItem()
{
    int v = view + 1;
    // Also brings the reagent menu's view, 15, back to the first member.
    if (v > STATS_MIXTURES)
        v = STATS_CHAR1;
    // Skips the members the party lacks: with 3 members, going on from view 3 gives 4, and 4 - 1
    // >= 3 leads to the weapons.
    if (v >= STATS_CHAR1 && v <= STATS_CHAR8 && v - STATS_CHAR1 >= partySize())
        v = STATS_WEAPONS;
    setView(v);
}

void StatsArea::prevItem()
{
    int v = view - 1;
    if (v <= STATS_PARTY_OVERVIEW)
        v = STATS_MIXTURES;
    // Coming back from the weapons gives view 8; with 3 members that becomes 1 + 2 = 3, the last
    // one. The max keeps an empty party at the first member's view instead of falling to the party
    // view.
    if (v >= STATS_CHAR1 && v <= STATS_CHAR8 && v - STATS_CHAR1 >= partySize())
        v = STATS_CHAR1 + std::max(partySize() - 1, 0);
    setView(v);
}

void StatsArea::highlightPlayer(int member)
{
    if (member == highlighted)
        return;
    highlighted = int16_t(member);
    redrawFlags |= kRedrawAll;
}

void StatsArea::flashPlayers(int mask)
{
    if (view != STATS_PARTY_OVERVIEW)
        return;
    // New members join those already flashing, and the restarted count prolongs the flash for all
    // of them.
    flashMask = uint16_t(flashMask | mask);
    redrawFlags |= kRedrawAll;
    flashCount = kFlashRedraws;
}

void StatsArea::drawTitle(int column, const char* text)
{
    title.textAtFmt(column, 0, "%c%s%c", kGlyphTitleLeft, text, kGlyphTitleRight);
}

void StatsArea::setTitle(const char* text)
{
    // The column is that of the left glyph. A 5-letter text starts at 6 - 2 = 4 and with its
    // glyphs covers columns 4 to 10, centred on 7; 13 letters fill the whole line.
    drawTitle(6 - int(std::strlen(text)) / 2, text);
}

void StatsArea::redrawAura()
{
    const int column = 7;
    switch (c ? c->aura.type : Aura::NONE) {
    case Aura::HORN: summary.drawChar(1, column, 0); break;
    case Aura::JINX: summary.drawChar('J', column, 0); break;
    case Aura::NEGATE: summary.drawChar('N', column, 0); break;
    case Aura::PROTECTION: summary.drawChar('P', column, 0); break;
    case Aura::QUICKNESS: summary.drawChar('Q', column, 0); break;
    default: {
        // The virtue symbol fills in a pixel row for each elevated virtue.
        int mask = 0;
        // A bit is set for a virtue whose karma is not 0: with only virtues 0 and 2 above zero the
        // mask is 5. Without a record it stays 0.
        if (const SaveGame* s = record())
            for (int v = 0; v < VIRT_MAX; ++v)
                if (s->karma[v] != 0)
                    mask |= 1 << v;
        summary.drawCharMasked(kGlyphVirtue, column, 0, mask);
        break;
    }
    }
}

//----------------------------------------------------------------------------
// Redrawing

void StatsArea::redraw()
{
    // Runs before the test of the flags, since the countdown must go on when nothing else has
    // changed. Its end asks for the repaint that removes the highlight.
    if (flashCount != 0 && --flashCount == 0) {
        flashMask = 0;
        if (view == STATS_PARTY_OVERVIEW)
            redrawFlags |= kRedrawAll;
    }
    if (!redrawFlags)
        return;
    if (redrawFlags == kRedrawAura) {
        redrawFlags = 0;
        redrawAura();
        return;
    }
    // The bar covers the whole old title; a painter then writes its own title over it, and the
    // party view leaves the bar plain.
    for (int i = 0; i < 15; ++i)
        title.drawChar(kGlyphBar, i, 0);
    mainArea.clear();
    summary.clear();
    switch (view) {
    case STATS_PARTY_OVERVIEW: showPartyView(); break;
    case STATS_WEAPONS: showWeapons(); break;
    case STATS_ARMOR: showArmor(); break;
    case STATS_EQUIPMENT: showEquipment(); break;
    case STATS_ITEMS: showItems(); break;
    case STATS_REAGENTS: showReagents(false); break;
    case STATS_MIXTURES: showMixtures(); break;
    case STATS_REAGENTS_MENU: showReagents(true); break;
    default:
        if (view >= STATS_CHAR1 && view <= STATS_CHAR8)
            showPlayerDetails();
        break;
    }
    // Food is kept in hundredths, so 30000 shows as 0300. Both formats fill 15 columns and leave 6
    // to 8 blank, with the aura's glyph going in column 7.
    if (const SaveGame* s = record()) {
        if (c->transportContext == TRANSPORT_SHIP)
            summary.textAtFmt(0, 0, "F:%04d   SHP:%02d", int(s->food / 100), int(s->shipHull));
        else
            summary.textAtFmt(0, 0, "F:%04d   G:%04d", int(s->food / 100), int(s->gold));
    }
    // Has to follow the summary text, whose blanks would otherwise overwrite the glyph.
    redrawAura();

    title.update();
    mainArea.update();
    summary.update();
    // Drawn straight on the screen image once the text views are done, one 8-pixel row a member:
    // bit 2 marks the row 16 pixels below the top of the main area.
    if (view == STATS_PARTY_OVERVIEW && Image::screen)
        for (int i = 0; i < 8; ++i)
            if (flashMask & (1 << i))
                Image::screen->drawHighlight(mainArea.x, mainArea.y + i * 8, 120, 8);
    // Cleared last, so a mark set while painting is dropped as well.
    redrawFlags = 0;
}

//----------------------------------------------------------------------------
// The views

void StatsArea::showPartyView()
{
    Party* p = party();
    if (!p)
        return;
    int n = avatarOnly ? std::min(p->size(), 1) : p->size();
    for (int i = 0; i < n; ++i) {
        PartyMember* m = p->member(i);
        // The number, the mark, the name cut to 8 letters in 9 columns and 3 digits of hit points
        // take 14 columns, which leaves the 15th for the status letter.
        mainArea.textAtFmt(0, i, "%d%c%-9.8s%3d%s", i + 1,
                           p->getActivePlayer() == i ? kGlyphActive : '-', m->getName(),
                           m->getHp(), TextView::colorizeStatus(char(m->getStatus())).c_str());
    }
    if (highlighted >= 0)
        mainArea.setHighlight(0, highlighted * 8, 120, 8);
}

void StatsArea::showPlayerDetails()
{
    PartyMember* m = party() ? party()->member(view - STATS_CHAR1) : nullptr;
    if (!m)
        return;
    const SaveGamePlayerRecord* r = m->record;
    setTitle(m->getName());
    // Written before the class name, which goes into the blanks between the two letters.
    mainArea.textAtFmt(0, 0, "%c             %c", int(r->sex), int(m->getStatus()));
    const char* klass = getClassName(r->profession);
    mainArea.textAt(7 - int(std::strlen(klass)) / 2, 0, klass);
    mainArea.textAtFmt(0, 2, " MP:%02d  LV:%d", int(r->mp), m->getRealLevel());
    mainArea.textAtFmt(0, 3, "STR:%02d  HP:%04d", int(r->str), int(r->hp));
    mainArea.textAtFmt(0, 4, "DEX:%02d  HM:%04d", int(r->dex), int(r->hpMax));
    mainArea.textAtFmt(0, 5, "INT:%02d  EX:%04d", int(r->intel), int(r->xp));
    const Weapon* w = m->getWeapon();
    const Armor* a = m->getArmor();
    mainArea.textAtFmt(0, 6, "W:%s", w ? w->getName() : "");
    mainArea.textAtFmt(0, 7, "A:%s", a ? a->getName() : "");
}

void StatsArea::showWeapons()
{
    const SaveGame* s = record();
    drawTitle(3, "Weapons");
    // Weapon 0 heads the list without a count, whatever the party holds.
    const Weapon* none = qel.config ? qel.config->weapon(0) : nullptr;
    mainArea.textAtFmt(0, 0, "A-%s", none ? none->getName() : "");
    int row = 1, column = 0;
    // The letter follows the weapon's number, not its row: weapon 3 is D even when 1 and 2 are
    // missing. All 15 kinds and the first line make 16 entries, exactly two columns of 8.
    for (int i = 1; s && i < 16; ++i) {
        if (s->weapons[i] == 0)
            continue;
        const Weapon* w = qel.config ? qel.config->weapon(uint32_t(i)) : nullptr;
        if (row > 7) {
            row = 0;
            column += 8;
        }
        int n = shown(s->weapons[i]);
        // Both formats put four characters before the name, such as C-5- and C12-, so the names
        // line up.
        mainArea.textAtFmt(column, row++, n <= 9 ? "%c-%d-%s" : "%c%d-%s", 'A' + i, n,
                           w ? w->getAbbrev() : "");
    }
}

void StatsArea::showArmor()
{
    const SaveGame* s = record();
    drawTitle(3, "Armour");
    mainArea.textAt(0, 0, "A  -No Armour");
    int row = 1;
    // Seven kinds at most below the first line fill the 8 rows, so one column is enough.
    for (int i = 1; s && i < 8; ++i) {
        if (s->armor[i] == 0)
            continue;
        const Armor* a = qel.config ? qel.config->armor(uint32_t(i)) : nullptr;
        int n = shown(s->armor[i]);
        mainArea.textAtFmt(0, row++, n <= 9 ? "%c-%d-%s" : "%c%d-%s", 'A' + i, n,
                           a ? a->getName() : "");
    }
}

void StatsArea::showEquipment()
{
    const SaveGame* s = record();
    drawTitle(2, "Equipment");
    if (!s)
        return;
    mainArea.textAtFmt(0, 0, "%2d Torches", int(s->torches));
    mainArea.textAtFmt(0, 1, "%2d Gems", int(s->gems));
    mainArea.textAtFmt(0, 2, "%2d Keys", int(s->keys));
    if (s->sextants > 0)
        mainArea.textAtFmt(0, 3, "%2d Sextants", int(s->sextants));
}

void StatsArea::showItems()
{
    const SaveGame* s = record();
    drawTitle(4, "Items");
    if (!s)
        return;
    int row = 0;
    // Takes the next free row for each line, so items the party lacks leave no gap.
    auto line = [&](const std::string& text) { mainArea.textAt(0, row++, text.c_str()); };
    std::string stones, runes;
    // One initial for each bit set; even with all eight stones the line is 7 + 8 = 15 characters,
    // the width of the area.
    for (int v = 0; v < VIRT_MAX; ++v) {
        if (s->stones & (1 << v))
            stones += getStoneName(v)[0];
        if (s->runes & (1 << v))
            runes += getVirtueName(v)[0];
    }
    if (!stones.empty())
        line("Stones:" + stones);
    if (!runes.empty())
        line("Runes:" + runes);
    std::string bbc;
    for (int bit : {0x10, 0x08, 0x04})     // bell, book, candle
        if (s->items & bit)
            bbc += (bbc.empty() ? "" : " ") + std::string(getItemName(bit));
    // The joined names can be longer than the line, so they are cut to its 15 columns.
    if (!bbc.empty())
        line(bbc.substr(0, 15));
    std::string key;
    for (int bit : {0x80, 0x40, 0x20})     // truth, love, courage
        if (s->items & bit)
            key += getItemName(bit)[0];
    if (!key.empty())
        line("3 Part Key:" + key);
    for (int bit : {0x100, 0x200, 0x01})   // horn, wheel, skull
        if (s->items & bit)
            line(getItemName(bit));
}

void StatsArea::showReagents(bool menuMode)
{
    drawTitle(2, "Reagents");
    reagentMenu->show(&mainArea);
    // The letters stay the reagents' own when rows above them are hidden.
    int row = 0;
    // Rows are counted over visible items only, as resetReagentsMenu() places them: with reagents
    // 0 and 3 held, row 1 gets the letter D.
    for (Menu::MenuItemIterator it = reagentMenu->begin(); it != reagentMenu->end(); ++it) {
        if (!(*it)->isVisible())
            continue;
        const char letter[2] = {char('A' + (*it)->getId()), 0};
        if (menuMode)
            mainArea.textAtKey(0, row++, letter, 0);
        else
            mainArea.textAt(0, row++, letter);
    }
}

void StatsArea::showMixtures()
{
    const SaveGame* s = record();
    drawTitle(2, "Mixtures");
    int entry = 0;
    for (int spell = 0; s && spell < 26 && entry < 24; ++spell) {
        if (s->mixtures[spell] == 0)
            continue;
        // Three columns of 8 rows, 5 characters apart: entry 9 stands at column 5, row 1. The loop
        // stops at 24 entries because no more fit.
        mainArea.textAtFmt((entry / 8) * 5, entry % 8, "%c-%02d", 'A' + spell,
                           shown(s->mixtures[spell]));
        ++entry;
    }
}

void StatsArea::resetReagentsMenu()
{
    int row = 0;
    for (Menu::MenuItemIterator it = reagentMenu->begin(); it != reagentMenu->end(); ++it) {
        // Reagents held move up into consecutive rows; a hidden item keeps its old row, which does
        // not matter until it is shown again.
        const bool held = party() && party()->getReagent((*it)->getId()) > 0;
        (*it)->setVisible(held);
        if (held)
            (*it)->setY(short(row++));
    }
    reagentMenu->reset(false);
}

//----------------------------------------------------------------------------
// Picking reagents

void ReagentsMenuController::toggleCurrent()
{
    if (!menu->isVisible() || menu->getCurrent() == menu->end())
        return;
    MenuItem* item = *menu->getCurrent();
    // The mark flips first and then decides the direction, so a reagent is taken at most once.
    // Unmarking one that was never paid for gives nothing back, as removeReagent() then just
    // returns false.
    item->setSelected(!item->isSelected());
    // A pick the party cannot pay for stays marked all the same.
    if (item->isSelected())
        ingredients->addReagent(item->getId());
    else
        ingredients->removeReagent(item->getId());
}

bool ReagentsMenuController::keyPressed(int key)
{
    switch (key) {
    case KEY_ESCAPE:
        // Given back before the wait ends, so whoever waits finds the party's counts restored.
        // Enter skips this and leaves the picks taken.
        ingredients->revert();
        Controller_endWait();
        return true;
    case KEY_ENTER:
        Controller_endWait();
        return true;
    case ' ':
    case KEY_RIGHT:
    case KEY_LEFT:
        toggleCurrent();
        return true;
    default:
        break;
    }
    // The letter gives the item's id, d being 3. The key counts as handled even when that reagent
    // is hidden, so it does not reach the base class.
    if (key >= 'a' && key <= 'h') {
        Menu::MenuItemIterator it = menu->getById(key - 'a');
        if (it != menu->end() && (*it)->isVisible()) {
            menu->setCurrent(it);
            toggleCurrent();
        }
        return true;
    }
    return MenuController::keyPressed(key);
}
