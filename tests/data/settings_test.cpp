/*
 * Pins down how settings are read from text, written back, announced and placed in a folder. Two
 * full texts, one of defaults and one with each key changed, are both the bytes expected from a
 * write and a source of lines to read, and changeEveryValue builds the second one in memory so
 * both directions can be compared. Tests of writing and re-reading use a fresh directory from
 * SettingsInDir; tests of line syntax apply text from memory and capture stderr, where warnings
 * go. The global qel is shared between tests, so a test that sets its verbose flag or notifyBus
 * clears it again.
 */
#include "data/settings.h"

#include "data/notify.h"
#include "data/path.h"
#include "data/services.h"
#include "platform/atomicfile.h"
#include "tests/data/settings_fixture.h"
#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// A write of default settings must match this byte for byte, so key order and the final newline
// count as much as the values. Enumerated settings appear by name and booleans as 0 or 1. The
// empty logging and soundtrack still get a line each.
const char* const defaultText =
    "scale=2\nfullscreen=0\nfilter=HQX\ngemLayout=Standard\nlineOfSight=DOS\n"
    "screenShakes=1\ngamma=100\nmusicVol=10\nsoundVol=10\nvolumeFades=1\n"
    "shortcutCommands=0\nkeydelay=500\nkeyinterval=30\nfilterMoveMessages=0\n"
    "battlespeed=5\nenhancements=1\ngameCyclesPerSecond=4\ndebug=0\n"
    "battleDiff=Normal\nspellEffectSpeed=10\ncampTime=10\ninnTime=8\n"
    "shrineTime=16\nshakeInterval=100\ntitleSpeedRandom=150\ntitleSpeedOther=30\n"
    "activePlayer=1\nvqspellMixing=1\nvqshrines=1\nslimeDivides=1\n"
    "gazerSpawnsInsects=1\ntextColorization=0\nc64chestTraps=1\nsmartEnterKey=1\n"
    "peerShowsObjects=0\nvqcombat=0\ninnAlwaysCombat=0\ncampingAlwaysCombat=0\n"
    "mouseEnabled=1\nlogging=\ngame=Varnel-IV\nsoundtrack=\n"
    "renderTileTransparency=1\ntransparentTilePixelShadowOpacity=64\n"
    "transparentTileShadowSize=2\n";

// Every key away from its default, in the order written.
const char* const changedText =
    "scale=3\nfullscreen=1\nfilter=xBRZ\ngemLayout=Compact\nlineOfSight=Enhanced\n"
    "screenShakes=0\ngamma=90\nmusicVol=7\nsoundVol=6\nvolumeFades=0\n"
    "shortcutCommands=1\nkeydelay=400\nkeyinterval=20\nfilterMoveMessages=1\n"
    "battlespeed=9\nenhancements=0\ngameCyclesPerSecond=12\ndebug=1\n"
    "battleDiff=Expert\nspellEffectSpeed=3\ncampTime=4\ninnTime=5\n"
    "shrineTime=11\nshakeInterval=60\ntitleSpeedRandom=140\ntitleSpeedOther=25\n"
    "activePlayer=0\nvqspellMixing=0\nvqshrines=0\nslimeDivides=0\n"
    "gazerSpawnsInsects=0\ntextColorization=1\nc64chestTraps=0\nsmartEnterKey=0\n"
    "peerShowsObjects=1\nvqcombat=1\ninnAlwaysCombat=1\ncampingAlwaysCombat=1\n"
    "mouseEnabled=0\nlogging=trace.log\ngame=Other-Game\nsoundtrack=Orchestral\n"
    "renderTileTransparency=0\ntransparentTilePixelShadowOpacity=32\n"
    "transparentTileShadowSize=-3\n";

// The values of changedText, set field by field.
void changeEveryValue(Settings& s)
{
    s.scale = 3;
    s.fullscreen = true;
    // An index into the filter names: 3 is written as xBRZ, while 1 is HQX, the default.
    s.filter = 3;
    s.gemLayout = "Compact";
    s.lineOfSight = 1;
    s.screenShakes = false;
    s.gamma = 90;
    s.musicVol = 7;
    s.soundVol = 6;
    s.volumeFades = false;
    s.shortcutCommands = true;
    s.keydelay = 400;
    s.keyinterval = 20;
    s.filterMoveMessages = true;
    s.battlespeed = 9;
    s.enhancements = false;
    s.gameCyclesPerSecond = 12;
    s.debug = true;
    // Counts from zero through Normal, Hard, Expert, so 2 is written as Expert.
    s.battleDiff = 2;
    s.spellEffectSpeed = 3;
    s.campTime = 4;
    s.innTime = 5;
    s.shrineTime = 11;
    s.shakeInterval = 60;
    s.titleSpeedRandom = 140;
    s.titleSpeedOther = 25;
    s.activePlayer = false;
    s.vqspellMixing = false;
    s.vqshrines = false;
    s.slimeDivides = false;
    s.gazerSpawnsInsects = false;
    s.textColorization = true;
    s.c64chestTraps = false;
    s.smartEnterKey = false;
    s.peerShowsObjects = true;
    s.vqcombat = true;
    s.innAlwaysCombat = true;
    s.campingAlwaysCombat = true;
    s.mouseEnabled = false;
    s.logging = "trace.log";
    // ASSERT_TRUE returns from this helper alone: if a name were refused, the fields below would
    // keep their defaults and the calling test would go on.
    ASSERT_TRUE(s.setGame("Other-Game"));
    ASSERT_TRUE(s.setSoundtrack("Orchestral"));
    s.renderTileTransparency = false;
    s.transparentTilePixelShadowOpacity = 32;
    // A negative number, to show that the sign survives writing and reading.
    s.transparentTileShadowSize = -3;
}

// Gives the raw bytes, as readFile opens in binary mode, so a stray carriage return would show up
// in a comparison.
std::string fileText(const std::string& path)
{
    Bytes b = readFile(path);
    return std::string(b.begin(), b.end());
}

// Each element loses its newline, and a final newline adds no empty element: the 45 newlines of
// defaultText give 45 lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Settings whose file is qel.cfg in a fresh folder.
struct SettingsInDir {
    // Declared before s, so the directory outlives the settings that point into it.
    TempDir dir;
    Settings s;
    SettingsInDir()
    {
        // The folder is kept with its trailing slash because file names are appended to it
        // directly.
        s.userPath = dir.path() + "/";
        s.filename = s.userPath + "qel.cfg";
    }
};

} // namespace

// ---- The file written --------------------------------------------------------

TEST(Settings, DefaultsAreWrittenAsTheFullFileInKeyOrder)
{
    SettingsInDir t;
    EXPECT_EQ(0, t.s.read());   // no file yet: the defaults stay
    EXPECT_EQ(SettingsData(), t.s);
    // framesPerSecond has no line in the file, so its default is checked on the field itself.
    EXPECT_EQ(24, t.s.framesPerSecond);
    EXPECT_EQ(1, t.s.write());
    EXPECT_EQ(defaultText, fileText(t.s.filename));
    // Fixes the number of keys. A new key needs a line in defaultText and in changedText, and a
    // statement in changeEveryValue.
    EXPECT_EQ(45u, lines(defaultText).size());
}

TEST(Settings, EveryKeyRoundTripsThroughTheFile)
{
    SettingsInDir t;
    changeEveryValue(t.s);
    ASSERT_EQ(1, t.s.write());
    EXPECT_EQ(changedText, fileText(t.s.filename));

    // This object is given the file name and nothing else. No value in changedText is a default,
    // so a key that read skipped would make the comparison below fail.
    Settings back;
    back.filename = t.s.filename;
    ASSERT_EQ(1, back.read());
    // The casts compare just the SettingsData part; the folder fields differ, since back never got
    // a userPath.
    EXPECT_EQ(static_cast<const SettingsData&>(t.s), static_cast<const SettingsData&>(back));
    EXPECT_EQ(-3, back.transparentTileShadowSize);
    EXPECT_STREQ("Orchestral", back.soundtrack);
}

TEST(Settings, EachKeyAloneMakesTheValuesDiffer)
{
    // Every line of changedText, applied alone to the defaults, changes
    // what == compares: no key is left out of the comparison.
    for (const std::string& line : lines(changedText)) {
        // A fresh object for each line, so that a difference can come from this key alone.
        Settings s;
        applySettingsText(s, line + "\n");
        EXPECT_NE(SettingsData(), s) << line;
    }
    Settings s;
    // No text line can set this field, so it is changed directly, from 24 to 30.
    s.framesPerSecond = 30;
    EXPECT_NE(SettingsData(), s);
}

TEST(Settings, ReadResetsToDefaultsBeforeApplyingTheFile)
{
    SettingsInDir t;
    writeFile(t.s.filename, std::string("gamma=50\n"));
    // Moves the fields in memory off their defaults after the file is written, so a field that
    // read forgot to reset would keep its changed value and fail the comparison.
    changeEveryValue(t.s);
    ASSERT_EQ(1, t.s.read());
    // Defaults with gamma at 50: the reset comes first and the file's single line on top of it.
    SettingsData expected;
    expected.gamma = 50;
    EXPECT_EQ(expected, t.s);
}

// ---- Reading lines -----------------------------------------------------------------

TEST(Settings, LinesAreReadAsTheFileFormSays)
{
    using Check = std::function<bool(const Settings&)>;
    // Kept outside the table because one check captures it by reference and compares logging with
    // it.
    const std::string longLogging(247, 'a');    // "logging=" and it: 255 characters
    // Numbers may be hexadecimal or octal: 0x50 is 5 * 16 = 80 and 0100 is 64. Parsing stops at
    // the first character that does not fit, so 12abc gives 12 and abc gives 0. 4294967295 ends up
    // as -1 in the int, and larger numbers also give -1 instead of wrapping round to 0. Names of
    // enumerated values ignore case and an unknown one silently becomes index 0, but keys must
    // match exactly. Text keeps a blank after the equals sign, as " Standard" shows.
    struct Case { std::string text; Check check; const char* warning; } cases[] = {
        {"filter=hqx\n", [](const Settings& s) { return s.filter == 1; }, nullptr},
        {"filter=nonesuch\n", [](const Settings& s) { return s.filter == 0; }, nullptr},
        {"battleDiff=EXPERT\n", [](const Settings& s) { return s.battleDiff == 2; }, nullptr},
        {"lineOfSight=enhanced\n", [](const Settings& s) { return s.lineOfSight == 1; }, nullptr},
        {"gamma=0x50\n", [](const Settings& s) { return s.gamma == 80; }, nullptr},
        {"gamma=0100\n", [](const Settings& s) { return s.gamma == 64; }, nullptr},
        {"gamma=12abc\n", [](const Settings& s) { return s.gamma == 12; }, nullptr},
        {"gamma=abc\n", [](const Settings& s) { return s.gamma == 0; }, nullptr},
        {"gamma=-5\n", [](const Settings& s) { return s.gamma == -5; }, nullptr},
        {"gamma=4294967295\n", [](const Settings& s) { return s.gamma == -1; }, nullptr},
        {"gamma=4294967296\n", [](const Settings& s) { return s.gamma == -1; }, nullptr},
        {"gamma=99999999999999999999999\n", [](const Settings& s) { return s.gamma == -1; },
         nullptr},
        {"fullscreen=2\n", [](const Settings& s) { return s.fullscreen; }, nullptr},
        {"mouseEnabled=0x0\n", [](const Settings& s) { return !s.mouseEnabled; }, nullptr},
        {"scale= 3\n", [](const Settings& s) { return s.scale == 3; }, nullptr},
        {"scale=3\r\n", [](const Settings& s) { return s.scale == 3; }, nullptr},
        {"  \tscale=4 \t\n", [](const Settings& s) { return s.scale == 4; }, nullptr},
        {"gemLayout= Standard\n",
         [](const Settings& s) { return s.gemLayout == " Standard"; }, nullptr},
        {"scale=3\nscale=5\n", [](const Settings& s) { return s.scale == 5; }, nullptr},
        {"  # scale=3\n\t; scale=3\n   \n\n", [](const Settings& s) { return s.scale == 2; },
         nullptr},
        {"video=opengl\n", [](const Settings& s) { return s == SettingsData(); }, nullptr},
        {"game=" + std::string(39, 'g') + "\n",
         [](const Settings& s) { return std::strlen(s.game) == 39; }, nullptr},
        // A line past 255 characters is read as two.
        {"logging=" + longLogging + "gamma=7\n",
         [&](const Settings& s) { return s.logging == longLogging && s.gamma == 7; }, nullptr},
        {"Scale=3\n", [](const Settings& s) { return s.scale == 2; },
         "QEL Warning: invalid line in settings file Scale=3\n"},
        {"scale =3\n", [](const Settings& s) { return s.scale == 2; },
         "QEL Warning: invalid line in settings file scale =3\n"},
        {"  nonesuch  \n", [](const Settings&) { return true; },
         "QEL Warning: invalid line in settings file nonesuch\n"},
        {"%s%n=1\n", [](const Settings&) { return true; },
         "QEL Warning: invalid line in settings file %s%n=1\n"},
        // Values that would later divide by zero keep their defaults.
        {"gameCyclesPerSecond=8\ngameCyclesPerSecond=0\n",
         [](const Settings& s) { return s.gameCyclesPerSecond == 4; },
         "QEL Warning: invalid line in settings file gameCyclesPerSecond=0\n"},
        {"spellEffectSpeed=none\n", [](const Settings& s) { return s.spellEffectSpeed == 10; },
         "QEL Warning: invalid line in settings file spellEffectSpeed=none\n"},
        {"scale=0\n", [](const Settings& s) { return s.scale == 2; },
         "QEL Warning: invalid line in settings file scale=0\n"},
        // A module name the field cannot hold is refused.
        {"game=" + std::string(40, 'g') + "\n",
         [](const Settings& s) { return std::strcmp(s.game, "Varnel-IV") == 0; },
         "QEL Warning: invalid line in settings file game=gggggggggggggggggggggggggggggggggggggggg\n"},
    };
    for (const Case& c : cases) {
        Settings s;
        CaptureStderr();
        applySettingsText(s, c.text);
        std::string warnings = GetCapturedStderr();
        // A refused zero brings back the default, not the last good value: gameCyclesPerSecond set
        // to 8 and then to 0 ends at 4.
        EXPECT_TRUE(c.check(s)) << c.text;
        // A null warning stands for empty output, so the accepted lines are also checked for
        // silence. The %s%n case shows that the line is printed as plain text and not taken as a
        // format.
        EXPECT_EQ(c.warning ? c.warning : "", warnings) << c.text;
    }
}

TEST(Settings, ValuesReadAreWrittenBackNormalised)
{
    SettingsInDir t;
    // Each line uses a form that write does not produce: 2 for true, a filter name in another
    // case, and a hexadecimal number.
    writeFile(t.s.filename, std::string("fullscreen=2\nfilter=xbr-LV2\ngamma=0x50\n"));
    ASSERT_EQ(1, t.s.read());
    ASSERT_EQ(1, t.s.write());
    std::vector<std::string> written = lines(fileText(t.s.filename));
    // The indexes are positions in key order counted from zero: scale is 0, fullscreen 1, filter 2
    // and gamma 6.
    EXPECT_EQ("fullscreen=1", written[1]);
    EXPECT_EQ("filter=xBR-lv2", written[2]);
    EXPECT_EQ("gamma=80", written[6]);
}

TEST(Settings, VerboseReadTracesTheFile)
{
    SettingsInDir t;
    qel.verbose = true;
    CaptureStdout();
    // No file exists here, so the trace line is printed before or regardless of a failed open.
    t.s.read();
    std::string out = GetCapturedStdout();
    // Cleared again at once, as the flag is global and later tests compare output.
    qel.verbose = false;
    EXPECT_EQ("Reading settings " + t.s.filename + "\n", out);
}

// ---- Writing ---------------------------------------------------------------------

namespace {

// Remembers the last notification and counts them. The starting -1 and null tell silence apart
// from a real call.
struct Heard {
    int sender = -1;
    void* payload = nullptr;
    int calls = 0;
};

// The listener callback: user is the pointer handed to notify_listen, here the Heard to fill in.
void hear(int sender, void* payload, void* user)
{
    Heard* h = static_cast<Heard*>(user);
    h->sender = sender;
    h->payload = payload;
    ++h->calls;
}

// qel.notifyBus with one listener for the settings, for one test.
struct SettingsListener {
    NotifyList bus;
    // The bus holds the address of this member, so a SettingsListener must stay where it was built
    // and must not be copied.
    Heard heard;
    SettingsListener()
    {
        notify_init(&bus, 8);
        // The mask has a single bit set, the one at position SENDER_SETTINGS.
        notify_listen(&bus, 1u << SENDER_SETTINGS, hear, &heard);
        // Published last, when the bus is initialised and its listener is in place.
        qel.notifyBus = &bus;
    }
    ~SettingsListener()
    {
        // The global pointer goes before the bus is freed, so that no later write can send through
        // a freed list.
        qel.notifyBus = nullptr;
        notify_free(&bus);
    }
};

} // namespace

TEST(Settings, WriteAnnouncesTheSettings)
{
    SettingsListener l;
    SettingsInDir t;
    ASSERT_EQ(1, t.s.write());
    EXPECT_EQ(1, l.heard.calls);
    EXPECT_EQ(SENDER_SETTINGS, l.heard.sender);
    // The payload is the address of the very Settings object that was written, not of a copy.
    EXPECT_EQ(static_cast<void*>(&t.s), l.heard.payload);
}

TEST(Settings, AFailedWriteLeavesTheOldFileAndAnnouncesNothing)
{
    SettingsListener l;
    SettingsInDir t;
    // Differs from the text to be written, so even a partly replaced file would be noticed.
    const std::string old = "# kept\nscale=4\n";
    changeEveryValue(t.s);
    // The limits stop the write before the first byte, after one byte, part way through, and one
    // byte short of the end.
    for (long limit : {0L, 1L, 200L, long(std::strlen(changedText)) - 1}) {
        // Put back each round, so that every limit starts from the same old file.
        writeFile(t.s.filename, old);
        plat::AtomicFile::injectWriteLimit(limit);
        CaptureStderr();
        EXPECT_EQ(0, t.s.write()) << limit;
        EXPECT_EQ("QEL Warning: can't write settings file\n", GetCapturedStderr());
        EXPECT_EQ(old, fileText(t.s.filename)) << limit;
        // A failed write must not leave its temporary file beside the settings.
        EXPECT_FALSE(Path::exists(t.s.filename + ".tmp"));
    }
    // Counts over the four failed rounds together.
    EXPECT_EQ(0, l.heard.calls);

    // The whole text fits: the write goes through.
    plat::AtomicFile::injectWriteLimit(long(std::strlen(changedText)));
    // The limit now equals the length of the text, one byte more than the last limit that failed.
    EXPECT_EQ(1, t.s.write());
    EXPECT_EQ(changedText, fileText(t.s.filename));
}

TEST(Settings, AFolderThatCannotBeWrittenIsAFailure)
{
    SettingsInDir t;
    // The folder named missing is never created, and write does not create it: it reports the same
    // failure as a write cut short.
    t.s.filename = t.dir.path() + "/missing/qel.cfg";
    CaptureStderr();
    EXPECT_EQ(0, t.s.write());
    EXPECT_EQ("QEL Warning: can't write settings file\n", GetCapturedStderr());
}

// ---- Profiles --------------------------------------------------------------------

TEST(Settings, AProfileLivesInItsOwnFolder)
{
    TempDir dir;
    // Profile folders are relative to the current directory. As cwd is declared after dir, it is
    // destroyed first and the process leaves the directory before dir ends.
    ScopedCwd cwd(dir.path());
    // Twenty characters is the longest name accepted; the death test below tries 21.
    const std::string twenty(20, 'p');
    Settings s;
    // init returns 0 because there is no settings file to read yet, but the profile's folder is
    // created all the same.
    EXPECT_EQ(0, s.init(twenty.c_str()));
    EXPECT_EQ(twenty, s.profile);
    EXPECT_EQ("./profiles/" + twenty + "/", s.userPath);
    EXPECT_EQ(s.userPath + "qel.cfg", s.filename);
    EXPECT_TRUE(Path(dir / "profiles" + "/" + twenty).isDir());

    // With the folder and a file in place beforehand, init loads the file and returns 1.
    FileSystem::createDirectory(dir / "profiles/hero/");
    writeFile(dir / "profiles/hero/qel.cfg", std::string("soundVol=3\n"));
    Settings hero;
    EXPECT_EQ(1, hero.init("hero"));
    EXPECT_EQ(3, hero.soundVol);
}

TEST(Settings, WithoutAProfileTheRoamingFolderIsUsed)
{
    TempDir dir;
    {
        // APPDATA is used whatever XDG_CONFIG_HOME holds, which this block leaves alone.
        ScopedEnv app("APPDATA", dir.path().c_str());
        Settings s;
        s.init(nullptr);
        EXPECT_EQ("", s.profile);
        EXPECT_EQ(dir.path() + "/qel/", s.userPath);
        EXPECT_TRUE(Path(dir / "qel").isDir());
    }
    {
        ScopedEnv app("APPDATA", nullptr);
        // The second choice once APPDATA is unset. Neither config nor config/qel exists yet, so
        // init has to make both levels.
        ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "config").c_str());
        Settings s;
        // An empty profile name means no profile, just as null does.
        s.init("");
        EXPECT_EQ(dir / "config" + "/qel/", s.userPath);
        EXPECT_TRUE(Path(dir / "config/qel").isDir());
    }
    {
        ScopedCwd cwd(dir.path());
        ScopedEnv app("APPDATA", nullptr);
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        // With HOME gone too, no folder can be derived from the environment and the current
        // directory is used, hence the ScopedCwd above.
        ScopedEnv home("HOME", nullptr);
        Settings s;
        s.init(nullptr);
        EXPECT_EQ("./", s.userPath);
        EXPECT_EQ("./qel.cfg", s.filename);
    }
}

TEST(SettingsDeathTest, ProfileNamesThatCannotBeUsedAreFatal)
{
    TempDir dir;
    ScopedCwd cwd(dir.path());
    Settings s;
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test and s can be
    // used again here.
    EXPECT_EXIT(s.init(std::string(21, 'p').c_str()), testing::ExitedWithCode(1),
                "^QEL Error: Profile name must be no more than 20 characters\\.\n$");
    // Covers dot names, both kinds of slash and an absolute path.
    for (const char* name : {"..", ".", "../../x", "a/b", "a\\..\\..\\b", "/tmp"})
        EXPECT_EXIT(s.init(name), testing::ExitedWithCode(1),
                    "QEL Error: Invalid profile name") << name;
    // Folders made by a child process would be visible here, so this shows that a name is refused
    // before anything is created.
    EXPECT_FALSE(Path(dir / "profiles").exists());
}

// ---- The rest ----------------------------------------------------------------------

TEST(Settings, ModuleNamesFillTheirFieldWithZeros)
{
    Settings s;
    ASSERT_TRUE(s.setGame(std::string(39, 'x').c_str()));
    // Shorter than the 39 characters before it, which must not remain behind the terminator.
    ASSERT_TRUE(s.setGame("Short"));
    EXPECT_STREQ("Short", s.game);
    // Starts at 5, the length of Short, and covers the rest of the array.
    for (size_t i = 5; i < sizeof s.game; ++i)
        EXPECT_EQ('\0', s.game[i]) << i;
    // Forty characters leave no room for the terminator. The refused call leaves the field as it
    // was.
    EXPECT_FALSE(s.setSoundtrack(std::string(40, 'y').c_str()));
    EXPECT_STREQ("", s.soundtrack);
    EXPECT_TRUE(s.setSoundtrack("Orchestral"));
    EXPECT_STREQ("Orchestral", s.soundtrack);
}

TEST(Settings, SettingEnumIgnoresCaseAndFallsBackToTheFirst)
{
    const char* const* diff = Settings::battleDiffStrings();
    EXPECT_STREQ("Normal", diff[0]);
    EXPECT_STREQ("Hard", diff[1]);
    EXPECT_STREQ("Expert", diff[2]);
    // The null ends the list; settingEnum is given no count to stop at.
    EXPECT_EQ(nullptr, diff[3]);
    EXPECT_EQ(1, Settings::settingEnum(diff, "hARD"));
    // The whole name has to match: a beginning of Hard or a longer word gives 0. That is also the
    // index of Normal, so a caller cannot tell an unknown name from the first one.
    EXPECT_EQ(0, Settings::settingEnum(diff, "Har"));
    EXPECT_EQ(0, Settings::settingEnum(diff, "Hardest"));
    EXPECT_EQ(0, Settings::settingEnum(diff, ""));
}

TEST(Settings, SetDataKeepsTheFolder)
{
    Settings s;
    s.profile = "hero";
    s.userPath = "./profiles/hero/";
    s.filename = "./profiles/hero/qel.cfg";
    Settings other;
    changeEveryValue(other);
    // Takes over the values alone, so settings can be replaced while the object still writes to
    // its own profile's file.
    s.setData(other);
    EXPECT_EQ(static_cast<const SettingsData&>(other), static_cast<const SettingsData&>(s));
    EXPECT_EQ("hero", s.profile);
    EXPECT_EQ("./profiles/hero/qel.cfg", s.filename);
}
