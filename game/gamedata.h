// The world model's builders for the configuration: maps of each kind with
// their labels and portals, and the creature templates, made from the
// definitions that the data layer reads out of the module
// (data/config_builders.h); and the map loader (game/maploader.h).
#ifndef GAME_GAMEDATA_H
#define GAME_GAMEDATA_H

// Installs the world model's builders in configBuilders; call it before
// configInit.
void gamedata_installConfigBuilders();

#endif
