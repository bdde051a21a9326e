// A window of its own for the window-input check (window_keys.sh): the
// event loop reads Allegro's event queue for that window with the key trace
// on, until Alt-X or the close button ends it (or a minute passes).
#include "data/services.h"
#include "display/event_allegro.h"
#include "shell/controller.h"
#include "shell/event.h"
#include "shell/presenter.h"

#include <allegro5/allegro.h>

#include <cstdio>

namespace {

class Flip : public Presenter {
public:
    void present() override { al_flip_display(); }
};

} // namespace

int main()
{
    if (!al_init())
        return 2;
    al_set_new_window_title("qel-window-keys");
    ALLEGRO_DISPLAY* display = al_create_display(320, 200);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    {
        AllegroInputSource input(display);
        // Keys typed before the queue listens are lost: say when it does.
        std::printf("listening\n");
        std::fflush(stdout);
        Flip flip;
        eventDevices.input = &input;
        eventDevices.presenter = &flip;
        qel.verbose = true;
        qel.stage = QEL_STAGE_GAME;
        EventHandler handler(250, 41);
        qel.eventHandler = &handler;
        // A minute of ticks at most, so that a lost key cannot hang the check.
        handler.timedEvents.add([](void*) { qel.eventHandler->quitGame(); }, 240, nullptr);
        Controller game;
        handler.runController(&game);
        qel.eventHandler = nullptr;
        eventDevices = EventDevices();
        std::printf("stage %d\n", qel.stage);
    }
    al_destroy_display(display);
    return 0;
}
