// The game's own script natives: what the vendors' script and the
// conversations written in the module's script call to wait, play music
// and speech, write to the message area, ask the player, read and change
// the party and its inventory, and run the inn.  They are defined in the
// configuration's script thread when it is made, from the builder table's
// natives (data/config_builders.h), in the order of configNativeSpecs.
//
// Party members are numbered from 1 in the scripts.  Items are the words
// of the configuration's item-id context: the value's high byte is the
// group (0 provisions, 1 armour, 2 weapons, 3 reagents, 4 the party) and
// its low byte the index of the count in the save record.
//
// A native that reads or changes the game throws a Script error while no
// game runs (the vendors' script runs once before any game does).
#ifndef GAME_NATIVES_H
#define GAME_NATIVES_H

// Fills configBuilders.natives; called before configInit.
void natives_install();

#endif
