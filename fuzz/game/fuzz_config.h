// The configuration of a fuzz target of the game folder, made from
// configuration source text: evaluated, its none words made none as a
// module's are, serialized and read back as a module's CONF would be, with
// the world model's and the display's builders and stand-ins for the
// renderer's services.  A source that does not build stops the target.
#ifndef FUZZ_GAME_FUZZ_CONFIG_H
#define FUZZ_GAME_FUZZ_CONFIG_H

#include "data/config_builders.h"
#include "data/config_zephel.h"
#include "data/services.h"
#include "display/tiledata.h"
#include "game/gamedata.h"
#include "script/core/ur_serialize.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzconfig {

inline float* emitQuad(float* out, const float*, const float*)
{
    return out + 42;
}

inline bool displaySize(int32_t* w, int32_t* h)
{
    *w = 320;
    *h = 200;
    return true;
}

// The word none in the blocks of the context stands for the value none, as
// it does in a module's configuration.
inline void noneWords(UThread* ut, UIndex blkN, int depth)
{
    UDataBuffer* blk = ur_buffer(blkN);
    UAtom none = ur_intern(ut, "none", 4);
    for (UCell* c = blk->ptr.cell; c != blk->ptr.cell + blk->used; ++c) {
        if (ur_is(c, UT_WORD) && ur_atom(c) == none)
            ur_setId(c, UT_NONE);
        else if (ur_is(c, UT_BLOCK) && depth < 3)
            noneWords(ut, c->series.buf, depth + 1);
    }
}

} // namespace fuzzconfig

// Builds the configuration of source (a context) and makes it qel.config;
// who names the target in the messages of a failure.
inline Config* fuzzconfig_make(const char* source, const char* who)
{
    tiledata_installConfigBuilders();
    gamedata_installConfigBuilders();
    configBuilders.emitQuad = fuzzconfig::emitQuad;
    configBuilders.displaySize = fuzzconfig::displaySize;
    UEnvironmentParams params;
    UThread* ut = zephel_makeEnv(zephel_envParam(&params));
    if (!ut)
        std::abort();
    UCell* ctx = zephel_evalUtf8(ut, source, -1);
    if (!ctx || !ur_is(ctx, UT_CONTEXT)) {
        std::fprintf(stderr, "%s: the configuration source does not evaluate\n", who);
        std::abort();
    }
    UIndex ctxN = ctx->series.buf;
    ur_holdBuffer(ut, ctxN);
    fuzzconfig::noneWords(ut, ctxN, 0);
    UCell* blkC = ur_push(ut, UT_UNSET);
    UDataBuffer* blk = ur_makeBlockCell(ut, UT_BLOCK, 1, blkC);
    ur_initSeries(ur_blkAppendNew(blk, UT_CONTEXT), UT_CONTEXT, ctxN);
    UCell* bin = ur_push(ut, UT_UNSET);
    if (!ur_serialize(ut, blkC->series.buf, bin))
        std::abort();
    USeriesSlice s;
    ur_seriesSlice(ut, &s, bin);
    std::string conf(reinterpret_cast<const char*>(s.buf->ptr.b + s.it), size_t(s.end - s.it));
    ConfigZephel* z = new ConfigZephel(ut);
    qel.config = z;
    const char* bad = z->readConf(reinterpret_cast<const uint8_t*>(conf.data()), conf.size());
    std::string failed = bad ? bad : z->buildTables();
    if (!failed.empty()) {
        std::fprintf(stderr, "%s: the configuration does not build: %s\n", who, failed.c_str());
        std::abort();
    }
    return z;
}

#endif
