// The conversations, the debug menu and the game's natives handed to the
// program: the entries of the game's tables they fill, and the sound
// interface they speak and play through.

#include "game/talk.h"

#include "audio/sound.h"
#include "game/debugmenu.h"
#include "game/discourse.h"
#include "game/game.h"
#include "game/natives.h"
#include "game/worldhooks.h"

void talk_install()
{
    natives_install();
    discourse_installWorldHooks();
    worldHooks.speakLine = soundSpeakLine;
    worldHooks.musicPlay = musicPlay;
    worldHooks.musicStop = musicStop;
    worldHooks.playSoundFor = [](int sound, int ms) { soundPlay(sound, ms); };

    GameParts& p = gameParts;
    p.discourseNew = [] { return new Discourse(); };
    p.discourseLoad = discourse_load;
    p.discourseCount = [](const Discourse* d) { return uint32_t(d->count); };
    p.discourseRun = [](Discourse* d, uint16_t n, Person* person) {
        return discourse_run(d, n, person);
    };
    p.discourseDelete = [](Discourse* d) {
        if (d)
            discourse_free(d);
        delete d;
    };
    p.cheatMenu = debugmenu_run;
    p.windCommand = debugmenu_wind;
}
