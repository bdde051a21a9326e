/*
 * Keeps the aura's kind and remaining turns and announces each set and each expiry; without a
 * notification bus the change is silent.
 */
#include "game/aura.h"

#include "data/notify.h"
#include "data/services.h"

namespace {

void announce(Aura* aura)
{
    if (qel.notifyBus)
        notify_emit(qel.notifyBus, SENDER_AURA, aura);
}

} // namespace

void Aura::set(Type newType, int turns)
{
    type = newType;
    duration = turns;
    announce(this);
}

void Aura::passTurn()
{
    if (duration <= 0)
        return;
    if (--duration == 0) {
        type = NONE;
        announce(this);
    }
}
