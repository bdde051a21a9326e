// The configuration menus of the intro and what their events do.  The
// items edit settingsChanged; a menu's "Use These Settings" copies it into
// the live settings and writes the settings file, "Cancel" copies the live
// settings back.  The configuration menu itself uses its changes at once.
#include "frontend/intro.h"

#include "audio/sound.h"
#include "data/screen_names.h"
#include "data/services.h"
#include "display/imagemgr.h"
#include "display/screen.h"
#include "display/screen_allegro.h"
#include "shell/event.h"
#include "shell/qel.h"

#include <algorithm>
#include <string>

namespace {

// The ids of the items that every submenu ends with.
enum { ITEM_USE = 254, ITEM_CANCEL = 255 };

// The menu glyphs that mark an entry that opens a menu and the way back.
std::string entry(const char* text)
{
    // The glyph stands in front of the text and takes up character 0, so the shortcut numbers
    // passed for these entries count it too.
    return std::string("\x08") + text;
}

std::string back(const char* text)
{
    return std::string("\x0f") + text;
}

// Adds a text item in column 2. The shortcut number counts characters into the text from 0, glyph
// included: 2 in the Video Options entry lands on V. Speed Options takes 3, the p, because S
// already belongs to Sound Options.
void plain(Menu& m, int id, const std::string& text, int row, int shortcut)
{
    m.add(id, text.c_str(), 2, short(row), shortcut);
}

// The item keeps the address of the bool and edits it in place, so the pointed-to setting has to
// outlive the menu. The menu is handed the new item, and nothing here deletes it.
void flag(Menu& m, int id, const char* text, int row, int shortcut, bool* value)
{
    m.add(id, new BoolMenuItem(text, 2, short(row), shortcut, value));
}

// Like flag, but for a number that moves in steps between min and max. The placeholder in the text
// has to suit the output kind: here %d or %3d goes with the default, and %s with the float, volume
// and reagent outputs.
void number(Menu& m, int id, const char* text, int row, int shortcut, int32_t* value, int min,
            int max, int step, menuOutputType output = MENU_OUTPUT_INT)
{
    m.add(id, new IntMenuItem(text, 2, short(row), shortcut, value, min, max, step, output));
}

// Use These Settings and Cancel, both closing the menu; Space cancels.
void useAndCancel(Menu& m)
{
    // Rows 11 and 12 are used in each submenu that calls this, so its own items have to stay above
    // them.
    plain(m, ITEM_USE, entry(" Use These Settings"), 11, 2);
    plain(m, ITEM_CANCEL, entry(" Cancel"), 12, 2);
    m.setClosesMenu(ITEM_USE);
    m.setClosesMenu(ITEM_CANCEL);
    m.addShortcutKey(ITEM_CANCEL, ' ');
}

// Tells events that do something from the rest. For any other type the handlers just redraw.
bool acts(const MenuEvent& e)
{
    return e.type == MenuEvent::ACTIVATE || e.type == MenuEvent::INCREMENT ||
           e.type == MenuEvent::DECREMENT;
}

int itemId(const MenuEvent& e)
{
    // An event without an item gives -1, which matches no item id and so falls through the
    // handlers' switches and comparisons.
    return e.item ? e.item->getId() : -1;
}

void useSettings()
{
    // The live settings have to take the edits before write() runs, since it is the live object
    // that is written.
    qel.settings->setData(settingsChanged);
    qel.settings->write();
}

void revertSettings()
{
    // The assignment goes into the same object, so the addresses that the menu items hold stay
    // valid and the items show the old values again.
    settingsChanged = *qel.settings;
}

// What every handler ends with: the menus' frame drawn afresh, under the
// menu that the menu controller draws next.
void drawFrame()
{
    ImageView whole(0, 0, 320, 200);
    whole.draw(ImageMgr::sym[IMG_OPTIONS_TOP], 0, 0);
    whole.draw(ImageMgr::sym[IMG_OPTIONS_BTM], 0, 120);
}

} // namespace

// Builds the menus with their items bound to fields of settingsChanged. Ids 0 to 43 are each used
// once across the menus, while ITEM_USE and ITEM_CANCEL recur. The update handlers test these
// numbers directly, so an id changed here must be changed there too.
void IntroController::buildMenus()
{
    Menu& conf = confMenu;
    conf.setTitle("QEL Configuration:", 0, 0);
    // Ids 0 to 5 double as indexes into the submenus array of updateConfMenu, so their order has
    // to match that array and not the rows on the screen.
    plain(conf, 0, entry(" Video Options"), 2, 2);
    plain(conf, 1, entry(" Sound Options"), 3, 2);
    plain(conf, 2, entry(" Input Options"), 4, 2);
    plain(conf, 3, entry(" Speed Options"), 5, 3);
    flag(conf, 6, "Game Enhancements         %s", 7, 5, &settingsChanged.enhancements);
    plain(conf, 4, entry(" Enhanced Gameplay Options"), 9, 11);
    plain(conf, 5, entry(" Enhanced Interface Options"), 10, 12);
    plain(conf, ITEM_CANCEL, back(" Main Menu"), 12, 2);
    conf.setClosesMenu(ITEM_CANCEL);
    conf.addShortcutKey(ITEM_CANCEL, ' ');
    // The live settings may not exist yet when the menus are built; the two enhanced entries then
    // start hidden. Later updateConfMenu shows or hides them whenever an item acts.
    const bool enhanced = qel.settings && qel.settings->enhancements;
    // The result of getItemById is used unchecked, so items 4 and 5 must have been added above.
    conf.getItemById(4)->setVisible(enhanced);
    conf.getItemById(5)->setVisible(enhanced);

    Menu& video = videoMenu;
    video.setTitle("Video Options:", 0, 0);
    plain(video, 7, entry(" Game Graphics Options"), 2, 2);
    number(video, 10, "Scale                x%d", 4, 0, &settingsChanged.scale, 1, 5, 1);
    BoolMenuItem* mode = new BoolMenuItem("Mode                 %s", 2, 5, 0,
                                          &settingsChanged.fullscreen);
    // Replaces the wording of the two states, true first, before the item goes into the menu.
    mode->setValueStrings("Fullscreen", "Window");
    video.add(11, mode);
    video.add(12, new EnumMenuItem("Filter               %s", 2, 6, 0, &settingsChanged.filter,
                                   screenGetFilterNames()));
    // Gamma is held as a whole number from 50 to 150 in steps of 10, eleven settings in all, and
    // just its display goes through the float output.
    number(video, 14, "Gamma                %s", 7, 1, &settingsChanged.gamma, 50, 150, 10,
           MENU_OUTPUT_FLOAT);
    useAndCancel(video);

    Menu& gfx = gfxMenu;
    gfx.setTitle("Game Graphics Options", 0, 0);
    flag(gfx, 15, "Transparency Hack  %s", 2, 0, &settingsChanged.renderTileTransparency);
    number(gfx, 16, "  Shadow Size:     %d", 3, 9, &settingsChanged.transparentTileShadowSize,
           0, 16, 1);
    number(gfx, 17, "  Shadow Opacity:  %d", 4, 9,
           &settingsChanged.transparentTilePixelShadowOpacity, 8, 256, 8);
    gfx.add(8, new StringMenuItem("Gem Layout         %s", 2, 6, 1, &settingsChanged.gemLayout,
                                  screenGetGemLayoutNames()));
    gfx.add(9, new EnumMenuItem("Line Of Sight      %s", 2, 7, 0, &settingsChanged.lineOfSight,
                                screenGetLineOfSightStyles()));
    flag(gfx, 13, "Screen Shaking     %s", 8, 8, &settingsChanged.screenShakes);
    plain(gfx, 18, entry(" Return to Video Options"), 10, 12);
    // This menu has no Use or Cancel of its own. Its edits stay pending in settingsChanged until
    // the video menu's Use or Cancel settles them.
    gfx.setClosesMenu(18);

    Menu& sound = soundMenu;
    sound.setTitle("Sound Options:", 0, 0);
    number(sound, 19, "Music Volume         %s", 2, 0, &settingsChanged.musicVol, 0, 10, 1,
           MENU_OUTPUT_VOLUME);
    number(sound, 20, "Sound Effect Volume  %s", 3, 0, &settingsChanged.soundVol, 0, 10, 1,
           MENU_OUTPUT_VOLUME);
    flag(sound, 21, "Fading               %s", 4, 0, &settingsChanged.volumeFades);
    useAndCancel(sound);

    Menu& input = inputMenu;
    input.setTitle("Keyboard Options:", 0, 0);
    number(input, 22, "Repeat Delay        %4d msec", 2, 7, &settingsChanged.keydelay, 100,
           1000, 100);
    number(input, 23, "Repeat Interval     %4d msec", 3, 7, &settingsChanged.keyinterval, 10,
           100, 10);
    // Row 7 leaves a gap after row 3 for the "Mouse Options:" heading, which is no item and is
    // drawn by updateInputMenu on row 5.
    flag(input, 24, "Mouse                %s", 7, 0, &settingsChanged.mouseEnabled);
    useAndCancel(input);

    Menu& speed = speedMenu;
    speed.setTitle("Speed Options:", 0, 0);
    number(speed, 25, "Game Cycles per Second    %3d", 2, 0, &settingsChanged.gameCyclesPerSecond,
           1, 20, 1);
    number(speed, 26, "Battle Speed              %3d", 3, 0, &settingsChanged.battlespeed, 1, 10,
           1);
    number(speed, 27, "Spell Effect Length       %s", 4, 1, &settingsChanged.spellEffectSpeed, 1,
           10, 1, MENU_OUTPUT_REAGENT);
    number(speed, 28, "Camping Length            %3d sec", 5, 2, &settingsChanged.campTime, 1,
           10, 1);
    number(speed, 29, "Inn Rest Length           %3d sec", 6, 0, &settingsChanged.innTime, 1, 10,
           1);
    number(speed, 30, "Shrine Meditation Length  %3d sec", 7, 0, &settingsChanged.shrineTime, 1,
           20, 1);
    number(speed, 31, "Screen Shake Interval     %3d msec", 8, 2, &settingsChanged.shakeInterval,
           50, 200, 10);
    useAndCancel(speed);

    Menu& play = gameplayMenu;
    play.setTitle("Enhanced Gameplay Options:", 0, 0);
    play.add(32, new EnumMenuItem("Battle Difficulty          %s", 2, 2, 0,
                                  &settingsChanged.battleDiff, Settings::battleDiffStrings()));
    flag(play, 33, "Fixed Chest Traps          %s", 3, 12, &settingsChanged.c64chestTraps);
    flag(play, 34, "Gazer Spawns Insects       %s", 4, 0, &settingsChanged.gazerSpawnsInsects);
    flag(play, 35, "Gem View Shows Objects     %s", 5, 1, &settingsChanged.peerShowsObjects);
    flag(play, 36, "Slime Divides              %s", 6, 0, &settingsChanged.slimeDivides);
    flag(play, 37, "Debug Mode (Cheats)        %s", 8, 0, &settingsChanged.debug);
    useAndCancel(play);

    Menu& face = interfaceMenu;
    face.setTitle("Enhanced Interface Options:", 0, 0);
    flag(face, 38, "Automatic Actions          %s", 2, 0, &settingsChanged.shortcutCommands);
    // Row 3 stays free for the explanatory line that updateInterfaceMenu draws under Automatic
    // Actions.
    flag(face, 39, "Set Active Player          %s", 4, 11, &settingsChanged.activePlayer);
    flag(face, 40, "Smart 'Enter' Key          %s", 5, 7, &settingsChanged.smartEnterKey);
    flag(face, 41, "Text Colorization          %s", 6, 0, &settingsChanged.textColorization);
    flag(face, 42, "Varnel V Shrines           %s", 7, 9, &settingsChanged.vqshrines);
    flag(face, 43, "Varnel V Spell Mixing      %s", 8, 15, &settingsChanged.vqspellMixing);
    useAndCancel(face);
}

//----------------------------------------------------------------------------
// The handlers

void IntroController::updateConfMenu(MenuEvent& event)
{
    if (acts(event)) {
        confMenu.getItemById(4)->setVisible(settingsChanged.enhancements);
        confMenu.getItemById(5)->setVisible(settingsChanged.enhancements);
        // The edits go live before a submenu opens. A Cancel in there copies the live settings
        // back, so it undoes the submenu's edits but keeps an enhancements switch made here just
        // before.
        useSettings();
        Menu* const submenus[] = {&videoMenu, &soundMenu, &inputMenu, &speedMenu,
                                  &gameplayMenu, &interfaceMenu};
        const int id = itemId(event);
        // The range test keeps -1, item 6 and ITEM_CANCEL away from the six-entry array.
        if (id >= 0 && id <= 5)
            runMenu(submenus[id], &extendedMenuArea, true);
        else if (id == ITEM_CANCEL)
            revertSettings();
    }
    drawFrame();
}

void IntroController::updateVideoMenu(MenuEvent& event)
{
    if (acts(event)) {
        switch (itemId(event)) {
        case ITEM_USE:
            // Rebuilding the screen is costly and visible, so it is skipped when nothing differs
            // from the live settings; the menu then simply closes.
            if (settingsChanged != *qel.settings) {
                // The new settings must be live before the screen is set up again. The intro is
                // torn down before screenReInit and set up after it.
                useSettings();
                deleteIntro();
                screenReInit();
                init();
                // Set after init(), so that the intro carries on in its menu whatever mode init()
                // leaves behind.
                mode = MODE_MENU;
            }
            break;
        case ITEM_CANCEL:
            revertSettings();
            break;
        case 7:
            // Nothing is stored or reverted on the way into the graphics menu, so pending video
            // edits travel along with it.
            runMenu(&gfxMenu, &extendedMenuArea, true);
            break;
        }
    }
    drawFrame();
}

void IntroController::updateGfxMenu(MenuEvent& event)
{
    // Item 18 also closes this menu; the video menu is then run from here.
    if (acts(event) && itemId(event) == 18)
        runMenu(&videoMenu, &extendedMenuArea, true);
    drawFrame();
}

void IntroController::updateSoundMenu(MenuEvent& event)
{
    if (acts(event)) {
        switch (itemId(event)) {
        case 19:
            // A volume change is heard at once, before it is stored. With a live volume of 7
            // raised to 9, the music plays at 9 while the live setting still says 7.
            musicSetVolume(settingsChanged.musicVol);
            break;
        case 20:
            soundSetVolume(settingsChanged.soundVol);
            // Gives a sample at the new volume, played after the change so that it is heard at
            // that level.
            soundPlay(SOUND_FLEE);
            break;
        case ITEM_USE:
            useSettings();
            musicPlay(musicTrack);
            break;
        case ITEM_CANCEL:
            // The previews changed the actual volumes, so copying the settings back is not enough:
            // both are set again from the live values, 7 in the example above.
            musicSetVolume(qel.settings->musicVol);
            soundSetVolume(qel.settings->soundVol);
            revertSettings();
            break;
        }
    }
    drawFrame();
}

// Use These Settings and Cancel of a submenu; true after a Use.
static bool useOrCancel(const MenuEvent& event)
{
    if (!acts(event))
        return false;
    if (itemId(event) == ITEM_USE) {
        useSettings();
        return true;
    }
    if (itemId(event) == ITEM_CANCEL)
        revertSettings();
    return false;
}

void IntroController::updateInputMenu(MenuEvent& event)
{
    // The values are read from the live settings, which useOrCancel has just filled. After a
    // Cancel, key repeat and mouse cursor need no undoing, as edits here are not previewed.
    if (useOrCancel(event)) {
        qel.eventHandler->setKeyRepeat(qel.settings->keydelay, qel.settings->keyinterval);
        screenShowMouseCursor(qel.settings->mouseEnabled);
    }
    drawFrame();
    // Drawn after the frame, which would otherwise cover it, and on each event, because each one
    // redraws the frame.
    extendedMenuArea.textAt(0, 5, "Mouse Options:");
}

void IntroController::updateSpeedMenu(MenuEvent& event)
{
    if (useOrCancel(event))
        qel.eventHandler->setTimerInterval(
            1000 / std::clamp(qel.settings->gameCyclesPerSecond, 1, 1000));
    drawFrame();
}

void IntroController::updateGameplayMenu(MenuEvent& event)
{
    // The result is ignored because these settings need no further step once they are stored.
    useOrCancel(event);
    drawFrame();
}

void IntroController::updateInterfaceMenu(MenuEvent& event)
{
    useOrCancel(event);
    drawFrame();
    extendedMenuArea.textAt(2, 3, "  (Open, Jimmy, etc.)");
}
