// The intro controller: its life cycle, its three modes (titles, map, main
// menu), the keys and clicks of each, the main menu's screens and the
// timer that drives the titles, the map and the beasts.
#include "frontend/intro.h"

#include "audio/sound.h"
#include "data/config.h"
#include "data/notify.h"
#include "data/savegame.h"
#include "data/services.h"
#include "display/event_allegro.h"
#include "display/imagemgr.h"
#include "display/screen.h"
#include "platform/error.h"
#include "shell/event.h"
#include "shell/qel.h"

#include <cstdio>
#include <cstring>

// Holds no live settings until the c key copies them in, just before the configuration menu is
// shown.
SettingsData settingsChanged;

// One letter for each main menu entry, in the order of the entries table in updateScreen. The two
// must change together, because inputEvent turns a clicked row into an index here.
const char introMenuKeys[] = "rjica";

// The intro's pictures and sounds belong to this group, freed when it ends.
static const uint16_t INTRO_RESOURCE_GROUP = 1;

IntroController::IntroController()
    : Controller(1), background(0, 0, 320, 200), menuArea(8, 104, 38, 11),
      extendedMenuArea(16, 80, 36, 13), questionArea(0, 152, 40, 6), mapArea(8, 104, 19, 5)
{
    buildMenus();
}

IntroController::~IntroController()
{
    // conclude sets listener to -1, so this unplugs only when the intro is destroyed between
    // present and conclude. The bus pointer is tested because it may be null by then.
    if (listener >= 0 && qel.notifyBus)
        notify_unplug(qel.notifyBus, listener);
    delete binData;
    delete[] objectStateTable;
    freeTitles();
}

void IntroController::freeTitles()
{
    // AnimElement has no destructor, so clearing the vector alone would leak both images of each
    // piece.
    for (AnimElement& e : titles) {
        delete e.source;
        delete e.canvas;
    }
    titles.clear();
    title = 0;
}

bool IntroController::present()
{
    init();
    preloadMap();
    // The listener number is kept because conclude needs it to leave the bus. Passing this as the
    // user pointer lets the static introNotice find the controller again.
    listener = notify_listen(qel.notifyBus, 1u << SENDER_MENU, introNotice, this);
    return true;
}

// The sub-image number of a name in a picture; 0 when it has none.
static uint32_t subImageNumber(const ImageInfo* info, uint16_t name)
{
    if (!info)
        return 0;
    auto it = info->subImageIndex.find(name);
    return it == info->subImageIndex.end() ? 0 : it->second;
}

bool IntroController::init()
{
    justInitiatedNewGame = false;
    musicTrack = 2;
    // Group 1 is in force only while init runs, and the caller's group is put back at the end. A
    // new early return between the two calls would leave the wrong group set.
    const uint16_t previousGroup = qel_setResourceGroup(INTRO_RESOURCE_GROUP);

    // init may run while older data is still held, so the old object goes first; deleting null
    // does nothing.
    delete binData;
    binData = new IntroBinData;
    // Without the title program every table stays empty: the titles show
    // no signature and an empty map, and the story and the questions have
    // no words, but a new game can still be made.
    if (!binData->load())
        std::fprintf(stderr, "qel: title.exe cannot be read: the title and the story are empty\n");

    beastiesImg = qel.imageMgr ? qel.imageMgr->get(ImageMgr::sym[IMG_BEASTIES]) : nullptr;
    if (qel.config) {
        beastie1FrameIndex = int(subImageNumber(beastiesImg, qel.config->intern("beast0frame00")));
        beastie2FrameIndex = int(subImageNumber(beastiesImg, qel.config->intern("beast1frame00")));
    }

    // A waiting message also skips the titles, since only the main menu shows it. The flag is set
    // here and never cleared in init, so later runs take this branch too. Music starts at once
    // here, whereas after the titles timerFired starts it.
    if (qel.introMessage || skipTitlesFlag) {
        skipTitlesFlag = true;
        mode = MODE_MENU;
        beastiesVisible = true;
        beastieOffset = 0;
        musicPlay(musicTrack);
    } else {
        initTitles();
        mode = MODE_TITLES;
        beastiesVisible = false;
        beastieOffset = -32;
    }

    beastie1Cycle = beastie2Cycle = 0;
    script = IntroScriptState();
    delete[] objectStateTable;
    objectStateTable = new IntroObject[INTRO_OBJECT_COUNT];

    background.reinit();
    menuArea.reinit();
    extendedMenuArea.reinit();
    questionArea.reinit();
    mapArea.reinit();

    // Only the menu needs drawing now: updateScreen has no picture for the titles mode, whose
    // drawing begins with the timer.
    if (skipTitlesFlag)
        updateScreen();
    qel_setResourceGroup(previousGroup);
    return true;
}

void IntroController::deleteIntro()
{
    // Each pointer is set to null once its data is freed, so the destructor or the next init can
    // delete again without harm. The two image pointers are only cleared, because the pictures go
    // with the resource group.
    delete binData;
    binData = nullptr;
    delete[] objectStateTable;
    objectStateTable = nullptr;
    qel_freeResourceGroup(INTRO_RESOURCE_GROUP);
    beastiesImg = nullptr;
    abacusImg = nullptr;
}

void IntroController::conclude()
{
    notify_unplug(qel.notifyBus, listener);
    // Marks the listener as gone, so the destructor does not unplug the same number again.
    listener = -1;
    deleteIntro();
}

const uint8_t* IntroController::getSigData() const
{
    return binData ? binData->sigData : nullptr;
}

//----------------------------------------------------------------------------
// Screens

void IntroController::drawImage(uint16_t name, int x, int y)
{
    background.draw(name, x, y);
}

// Redraws the whole screen for the map or the menu and then uploads it. In the titles mode it
// draws nothing new.
void IntroController::updateScreen()
{
    screenShowCursor(false);
    if (mode == MODE_MAP) {
        drawImage(ImageMgr::sym[IMG_TITLE]);
        drawMap();
        drawBeasties();
        const std::string& profile = qel.settings->profile;
        // Right-aligns the profile name so that it ends in column 39: a name of 5 letters starts
        // at column 35.
        if (!profile.empty())
            screenTextAt(40 - int(profile.size()), 24, "%s", profile.c_str());
    } else if (mode == MODE_MENU) {
        drawImage(ImageMgr::sym[IMG_TITLE]);
        drawImage(ImageMgr::sym[IMG_OPTIONS_BTM], 0, 120);
        // A message is shown once, for three seconds, centred on column 19: one of 10 letters
        // starts at column 14. The pointer is cleared so the next redraw does not show it again,
        // and the two pictures are then redrawn to wipe the text before the menu is written.
        if (const char* message = qel.introMessage) {
            menuArea.textAt(19 - int(std::strlen(message)) / 2, 5, message);
            qel.introMessage = nullptr;
            drawBeasties();
            screenUploadToGPU();
            EventHandler::wait_msecs(3000);
            drawImage(ImageMgr::sym[IMG_TITLE]);
            drawImage(ImageMgr::sym[IMG_OPTIONS_BTM], 0, 120);
        }
        menuArea.textAt(1, 1, "In another world, in a time to come.");
        menuArea.textAt(14, 3, "Options:");
        static const char* const entries[] = {"Return to the view", "Journey Onward",
                                              "Initiate New Game", "Configure", "About"};
        // Entries fill rows 5 to 9 from column 10. inputEvent tests the same rows and columns, so
        // moving the text means changing its limits as well.
        for (int i = 0; i < 5; ++i)
            menuArea.textAtKey(10, 5 + i, entries[i], 0);
        drawBeasties();
        screenSetCursorPos(24, 16);
    }
    screenUploadToGPU();
}

void IntroController::showMainMenu()
{
    screenShowCursor(true);
    updateScreen();
}

void IntroController::about()
{
    drawImage(ImageMgr::sym[IMG_TITLE]);
    drawImage(ImageMgr::sym[IMG_OPTIONS_BTM], 0, 120);
    screenShowCursor(false);
    menuArea.textAtFmt(14, 1, "QEL %s", QEL_VERSION);
    drawBeasties();
    screenUploadToGPU();
    // Blocks here until a key is pressed, then restores the menu.
    EventHandler::waitAnyKey();
    showMainMenu();
}

void IntroController::journeyOnward()
{
    // A game already in memory is resumed as it is; the loader runs only when there is none. On
    // success the stage is set before the current controller is told to finish, which ends the
    // intro's loop.
    if (qel.saveGame || saveGameLoad()) {
        qel.stage = QEL_STAGE_GAME;
        qel.eventHandler->setControllerDone(true);
        return;
    }
    // The loader left its message for the main menu to show.
    updateScreen();
}

void IntroController::runMenu(Menu* menu, TextView* view, bool withBeasts)
{
    menu->reset(true);
    menu->show(view);
    if (withBeasts)
        drawBeasties();
    screenUploadToGPU();
    // The controller lives on this stack frame while the event handler holds its address, so the
    // function must not return before waitFor does.
    MenuController controller(menu, view);
    qel.eventHandler->pushController(&controller);
    controller.waitFor();
    view->hideCursor();
}

//----------------------------------------------------------------------------
// Input

bool IntroController::keyPressed(int key)
{
    // During the titles or the map any key only moves on, so the letters and digits below work in
    // the main menu alone.
    switch (mode) {
    case MODE_TITLES:
        skipTitles();
        return true;
    case MODE_MAP:
        mode = MODE_MENU;
        updateScreen();
        return true;
    default:
        break;
    }
    if (key >= '1' && key <= '9') {
        // The digit is the track number, so '3' plays track 3. The choice is remembered until init
        // sets track 2 again.
        musicTrack = key - '0';
        musicPlay(musicTrack);
        return true;
    }
    switch (key) {
    case 'a':
        about();
        return true;
    case 'c':
        settingsChanged = *qel.settings;
        screenShowCursor(false);
        runMenu(&confMenu, &extendedMenuArea, true);
        showMainMenu();
        return true;
    case 'i':
        initiateNewGame();
        return true;
    case 'j':
        journeyOnward();
        return true;
    case 'q':
        qel.eventHandler->quitGame();
        return true;
    case 'r':
        mode = MODE_MAP;
        updateScreen();
        return true;
    default:
        return EventHandler::defaultKeyHandler(key);
    }
}

bool IntroController::inputEvent(const InputEvent* event)
{
    // Other buttons and other kinds of event are reported as handled and do nothing.
    if (event->type != INPUT_BUTTON_DOWN || event->button != 1)
        return true;
    // Outside the menu a click acts as a key press, and which key does not matter there.
    if (mode != MODE_MENU) {
        keyPressed(KEY_SPACE);
        return true;
    }
    int column = 0, row = 0;
    menuArea.mouseTextPos(event->x, event->y, column, row);
    // The row limits keep the index within the five letters: row 5 gives 'r', row 7 gives index 2,
    // 'i'. The longest entry has 18 letters from column 10, so it ends at column 27.
    if (column >= 10 && column <= 28 && row >= 5 && row <= 9)
        keyPressed(introMenuKeys[row - 5]);
    return true;
}

void IntroController::timerFired()
{
    screenCycle();
    // updateTitle returns false once the titles are over. The mode then changes within this tick,
    // so the map test below already holds and the map is drawn at once.
    if (mode == MODE_TITLES && !updateTitle()) {
        mode = MODE_MAP;
        beastiesVisible = true;
        musicPlay(musicTrack);
        updateScreen();
    }
    if (mode == MODE_MAP)
        drawMap();
    if (beastiesVisible)
        drawBeasties();
    // Each beast makes its own random draw, so the two advance unevenly and do not move in step.
    // The remainder takes the last frame back to 0.
    if (qel_random(2))
        beastie1Cycle = (beastie1Cycle + 1) % IntroBinData::BEASTIE1_FRAMES;
    if (qel_random(2))
        beastie2Cycle = (beastie2Cycle + 1) % IntroBinData::BEASTIE2_FRAMES;
    screenUploadToGPU();
}

//----------------------------------------------------------------------------
// Menu events

void IntroController::introNotice(int, void* event, void* user)
{
    // The cast relies on present listening for SENDER_MENU alone; adding another sender there
    // would need a test of the sender here.
    MenuEvent* e = static_cast<MenuEvent*>(event);
    static_cast<IntroController*>(user)->dispatchMenu(e->menu, *e);
}

void IntroController::dispatchMenu(Menu* menu, MenuEvent& event)
{
    // Menus are told apart by address, which works because they are members that stay in place as
    // long as the controller does.
    if (menu == &confMenu)
        updateConfMenu(event);
    else if (menu == &videoMenu)
        updateVideoMenu(event);
    else if (menu == &gfxMenu)
        updateGfxMenu(event);
    else if (menu == &soundMenu)
        updateSoundMenu(event);
    else if (menu == &inputMenu)
        updateInputMenu(event);
    else if (menu == &speedMenu)
        updateSpeedMenu(event);
    else if (menu == &gameplayMenu)
        updateGameplayMenu(event);
    else if (menu == &interfaceMenu)
        updateInterfaceMenu(event);
    else
        return;     // a menu of another part of the program
    drawBeasties();
}
