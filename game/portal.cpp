#include "game/portal.h"

#include "platform/error.h"

// The shrine and item rules that answer these are not part of the program
// yet; a game that reaches them cannot go on correctly.
bool shrineCanEnter(const Portal*)
{
    errorFatal("The shrine entry test is not available yet");
}

bool isAbyssOpened(const Portal*)
{
    errorFatal("The abyss entry test is not available yet");
}
