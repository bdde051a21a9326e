// What the world model's test fixtures share: a test module of their own
// built with qelmod and loaded as the configuration, and maps made in the
// test, all of one tile.
#ifndef TESTS_GAME_TEST_MODULE_H
#define TESTS_GAME_TEST_MODULE_H

#include "data/config.h"
#include "data/services.h"
#include "display/tiledata.h"
#include "game/gamedata.h"
#include "game/map.h"
#include "tests/data/temp_dir.h"
#include "tests/data/tool_run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// Writes the configuration source and the manifest (whose chunk files the
// caller wrote into dir) as NAME.zep and NAME.lst, builds NAME.mod with
// qelmod and loads it as the configuration, the world model's and the
// display's builders installed first.  A module that does not build stops
// the test program: every test of it would fail.
inline Config* testmodule_load(const TempDir& dir, const std::string& name,
                               const std::string& conf, const std::string& manifest)
{
    tiledata_installConfigBuilders();
    gamedata_installConfigBuilders();
    writeFile(dir / (name + ".zep"), conf);
    writeFile(dir / (name + ".lst"), manifest);
    ToolOutcome r = runTool(QELMOD_PATH,
                            {"--no-check", dir / (name + ".zep"), dir / (name + ".lst"),
                             dir / (name + ".mod")},
                            dir);
    if (r.status != 0) {
        std::fprintf(stderr, "%s", r.err.c_str());
        std::abort();
    }
    sst_init(&qel.searchPaths, 2, 32);
    sst_append(&qel.searchPaths, dir.path().c_str(), -1);
    Config* config = configInit(name.c_str(), nullptr);
    sst_free(&qel.searchPaths);
    return config;
}

// A module map chunk: its 16-byte header (the magic, the width and the
// height, one chunk for the whole map, no people) and its body: before,
// then width x height zero bytes (each the first tile, or dungeon byte).
inline Bytes testmodule_mapChunk(int w, int h, const Bytes& before = Bytes())
{
    Bytes b(16, 0);
    b[0] = 0x6D;
    b[1] = 0x01;
    b[2] = uint8_t(w);
    b[4] = uint8_t(h);
    b.insert(b.end(), before.begin(), before.end());
    b.resize(b.size() + size_t(w * h), 0);
    return b;
}

// A map of a kind, all of tile fill, with its data made; world and town
// maps show the party.
template <class M>
std::unique_ptr<M> testmodule_map(Tileset* tiles, int type, int w, int h, uint16_t fill,
                                  int levels, int border)
{
    std::unique_ptr<M> m(new M());
    m->type = uint8_t(type);
    m->width = m->boundWidth = uint16_t(w);
    m->height = m->boundHeight = uint16_t(h);
    m->levels = uint16_t(levels);
    m->border_behavior = uint8_t(border);
    m->flags = type <= MAPTYPE_CITY ? SHOW_AVATAR : 0;
    m->tileset = tiles;
    size_t n = size_t(w) * h * levels;
    m->data = new uint16_t[n];
    for (size_t i = 0; i < n; ++i)
        m->data[i] = fill;
    return m;
}

#endif
