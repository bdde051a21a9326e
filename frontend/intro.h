// The intro: the controller of stage 1.  It plays the title sequence from
// the played game's title program (the signature written over the title
// picture, the lettering appearing piece by piece, then the little map of
// the realm whose figures walk by a script, with two beasts in the top
// corners), offers the main menu, runs the configuration menus that edit a
// copy of the settings and write them to the settings file, and makes a
// new character by the virtue questions, writing the new game's save files
// and handing over to the game (stage 2).
//
// The controller is made when stage 1 is first entered and kept until the
// module is unloaded; each run of it starts with present() and ends with
// conclude(), which releases the title program's data and the pictures of
// resource group 1.  Once the titles were shown or skipped they are not
// shown again: later runs start at the main menu.
//
// Files: intro.cpp (life cycle, modes, keys, the main menu), intro_title.cpp
// (the title pieces, the map and the beasts), intro_menus.cpp (the
// configuration menus), intro_newgame.cpp (character creation and the new
// game).  Main thread only.
#ifndef FRONTEND_INTRO_H
#define FRONTEND_INTRO_H

#include "data/settings.h"
#include "display/imageview.h"
#include "display/textview.h"
#include "display/tileview.h"
#include "frontend/introbin.h"
#include "shell/controller.h"
#include "shell/menu.h"

#include <string>
#include <vector>

class Image;
class ImageInfo;
struct SaveGame;
struct SubImage;

// The copy of the settings that the configuration menus edit: copied from
// the live settings when the configuration menu opens and when a menu is
// cancelled, copied into them when a menu's choices are used.
extern SettingsData settingsChanged;

class IntroController : public Controller {
public:
    enum Mode { MODE_TITLES = 0, MODE_MAP = 1, MODE_MENU = 2 };

    // How a title piece appears.
    enum AnimType {
        SIGNATURE = 0,      // plotted pixel by pixel
        AND = 1,            // at once
        BAR = 2,            // a bar drawn from the left
        ORIGIN = 3,         // rises from below, a row a step
        PRESENT = 4,        // drops from above
        TITLE = 5,          // dissolves in, its pixels at random
        SUBTITLE = 6,       // opens from the middle
        MAP = 7             // a curtain opening on the map
    };

    typedef IntroPlot AnimPlot;

    struct AnimElement {
        int x, y, width, height;
        AnimType kind;
        int step = 0, stepCount = 0;
        int startTime = 0;      // getTicks when it started, 0 until then
        int delay;              // ms after startTime before the first step
        int duration;           // ms the steps are spread over
        Image* source = nullptr;    // the piece of the title picture, owned
        Image* canvas = nullptr;    // the piece as built so far, owned
        std::vector<AnimPlot> plots;
    };

    IntroController();
    ~IntroController() override;

    bool present() override;
    void conclude() override;
    bool keyPressed(int key) override;
    bool inputEvent(const InputEvent* event) override;
    void timerFired() override;

    bool init();
    // What conclude does, without leaving the notification bus.
    void deleteIntro();
    bool hasInitiatedNewGame() const { return justInitiatedNewGame; }
    // The title program's signature data (IntroBinData::SIG_DATA_SIZE
    // bytes); null while the intro holds none.
    const uint8_t* getSigData() const;

    // The screen of the current mode.
    void updateScreen();
    void about();
    void journeyOnward();
    // Resets the menu with its first item highlighted, shows it in the
    // view, draws the beasts when asked and runs a menu controller for it
    // until the menu closes.
    void runMenu(Menu* menu, TextView* view, bool withBeasts);

    // The notification bus's callback for menu events.
    static void introNotice(int sender, void* event, void* user);
    void dispatchMenu(Menu* menu, MenuEvent& event);

    // Titles, map and beasts (intro_title.cpp).
    void initTitles();
    void addTitle(int x, int y, int w, int h, AnimType kind, int delay, int duration);
    void getTitleSourceData();
    bool updateTitle();
    void skipTitles();
    void compactTitle();
    void drawTitle();
    void drawMap();
    void drawMapStatic();
    void drawMapAnimated();
    void preloadMap();
    void drawBeasties();
    void drawBeastie(int beast, int y, int frame);

    // Character creation (intro_newgame.cpp).
    void initiateNewGame();
    void finishInitiateGame(const std::string& name, int sex);
    void showStory();
    void showText(const std::string& text);
    void animateTree(ImageInfo* tree, uint16_t imageName);
    void startQuestions();
    void initQuestionTree();
    bool doQuestion(bool answer);
    std::string getQuestion(int a, int b) const;
    void drawAbacusBeads(int row, int whiteVirtue, int blackVirtue);
    void drawCard(int virtue, int x, int y);
    void initPlayers(SaveGame* saveGame);

    // The menu handlers (intro_menus.cpp).
    void updateConfMenu(MenuEvent& event);
    void updateVideoMenu(MenuEvent& event);
    void updateGfxMenu(MenuEvent& event);
    void updateSoundMenu(MenuEvent& event);
    void updateInputMenu(MenuEvent& event);
    void updateSpeedMenu(MenuEvent& event);
    void updateGameplayMenu(MenuEvent& event);
    void updateInterfaceMenu(MenuEvent& event);

    int mode = MODE_TITLES;
    ImageView background;
    TextView menuArea;
    TextView extendedMenuArea;
    TextView questionArea;
    TileView mapArea;
    Menu confMenu, videoMenu, gfxMenu, soundMenu, inputMenu, speedMenu, gameplayMenu,
        interfaceMenu;
    IntroBinData* binData = nullptr;

    // The virtue questions: the answers' position in the tree, the round,
    // and the tree (0 to 7 the virtues shuffled, 8 to 14 the rounds'
    // winners).
    int answerInd = 0;
    int questionRound = 0;
    int questionTree[15] = {};
    // Sub-image numbers of the abacus's beads and places and of the
    // story's gate.
    uint32_t whiteBead = 0, blackBead = 0, beadPos = 0, cardPos = 0;
    uint32_t moongate = 0, gatePos = 0;

    // The beasts: their frame positions (0..127 and 0..63), the sub-image
    // numbers of their first frames, their vertical offset and whether
    // they are drawn.
    int beastie1Cycle = 0, beastie2Cycle = 0;
    int beastie1FrameIndex = 0, beastie2FrameIndex = 0;
    int beastieOffset = 0;
    bool beastiesVisible = false;
    ImageInfo* beastiesImg = nullptr;
    // The map script and its figures.
    IntroScriptState script;
    IntroObject* objectStateTable = nullptr;    // INTRO_OBJECT_COUNT, owned

    ImageInfo* abacusImg = nullptr;
    bool justInitiatedNewGame = false;

    std::vector<AnimElement> titles;
    size_t title = 0;               // the current piece

    int listener = -1;
    int musicTrack = 2;
    bool skipTitlesFlag = false;

private:
    // The configuration menus' items (intro_menus.cpp).
    void buildMenus();
    // The title pieces' pictures.
    void freeTitles();
    // The main menu drawn again, the screen cursor shown.
    void showMainMenu();
    // Draws a picture by name at (0, 0) of the whole screen.
    void drawImage(uint16_t name, int x = 0, int y = 0);
};

// The mouse rows of the main menu: the keys of "Return to the view" to
// "About", rows 5 to 9.
extern const char introMenuKeys[];

#endif
