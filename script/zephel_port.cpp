// The port! datatype.  Its buffer names a device and what the device holds.

#include "script/zephel.h"
#include "script/ur_datatypes.h"

const UTypeMethods dt_port = {
    "port!", unset_make, unset_make, unset_copy, unset_compare, unset_operate,
    unset_select, unset_toString, unset_toString, nullptr, binary_mark,
    unset_destroy, nullptr, binary_toShared, unset_bind
};
