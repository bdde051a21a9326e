// Natives that are not built yet: each throws the Internal error "native
// not built yet".  A native's line goes when its own definition arrives.

#include "script/zephel.h"
#include "script/zephel_natives.h"

static int notBuilt(UThread* ut)
{
    return ur_error(ut, UR_ERR_INTERNAL, "native not built yet");
}

#define NOT_BUILT(name) CFUNC(name) { (void) a1; (void) res; return notBuilt(ut); }

NOT_BUILT(cfunc_thread)
