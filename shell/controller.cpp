/*
 * Gives controllers their default input handling and pairs the nested loop of a blocking wait with
 * the flag that ends it.
 */
#include "shell/controller.h"

#include "data/services.h"
#include "shell/event.h"

bool Controller::keyPressed(int)
{
    return true;
}

bool Controller::inputEvent(const InputEvent*)
{
    return true;
}

bool Controller::notifyKeyPressed(int key)
{
    if (EventHandler::globalKeyHandler(key))
        return true;
    return keyPressed(key);
}

void Controller::timerCallback(void* controller)
{
    static_cast<Controller*>(controller)->timerFired();
}

Controller* Controller_startWait()
{
    EventHandler* eh = qel.eventHandler;
    eh->run();
    // Left set, the flag would end the enclosing loop too.
    eh->setControllerDone(false);
    return eh->popController();
}

void Controller_endWait()
{
    qel.eventHandler->setControllerDone(true);
}
