// Natives that are not built yet: each throws the Internal error "native
// not built yet".  A native's line goes when its own definition arrives.

#include "script/zephel.h"
#include "script/zephel_natives.h"

static int notBuilt(UThread* ut)
{
    return ur_error(ut, UR_ERR_INTERNAL, "native not built yet");
}

#define NOT_BUILT(name) CFUNC(name) { (void) a1; (void) res; return notBuilt(ut); }

NOT_BUILT(cfunc_infoQ)
NOT_BUILT(cfunc_make_dir)
NOT_BUILT(cfunc_change_dir)
NOT_BUILT(cfunc_current_dir)
NOT_BUILT(cfunc_getenv)
NOT_BUILT(cfunc_setenv)
NOT_BUILT(cfunc_open)
NOT_BUILT(cfunc_read)
NOT_BUILT(cfunc_write)
NOT_BUILT(cfunc_delete)
NOT_BUILT(cfunc_rename)
NOT_BUILT(cfunc_load)
NOT_BUILT(cfunc_save)
NOT_BUILT(cfunc_parse)
NOT_BUILT(cfunc_now)
NOT_BUILT(cfunc_cpu_cycles)
NOT_BUILT(cfunc_sleep)
NOT_BUILT(cfunc_wait)
NOT_BUILT(cfunc_thread)
