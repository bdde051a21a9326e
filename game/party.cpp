#include "game/party.h"

Party::~Party()
{
    for (PartyMember* m : members)
        delete m;
}

bool isPartyMember(const Object* o)
{
    return dynamic_cast<const PartyMember*>(o) != nullptr;
}
