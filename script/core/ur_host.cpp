// File information, directory listings and creation, and the clock, for
// the natives and the hosts: thin wrappers over platform/ that speak in
// cells and script errors.

#include "script/core/ur_host.h"
#include "script/core/ur_string.h"
#include "platform/osfile.h"

#include <string>
#include <vector>

// Members outside the mask keep their old contents, and a failed lookup leaves all of info
// untouched.
int ur_fileInfo(const char* name, UFileInfo* info, int mask)
{
    plat::FileStatus st;
    if (!plat::fileStatus(name, &st))
        return 0;
    if (mask & UR_INFO_SIZE)
        info->size = st.size;
    if (mask & UR_INFO_TIME) {
        info->accessed = st.accessed;
        info->modified = st.modified;
    }
    if (mask & UR_INFO_TYPE) {
        uint16_t perm = st.readOnly ? 4 : 6;
        info->perm[0] = info->perm[1] = info->perm[2] = perm;
        info->perm[3] = 0;
        // The platform's type number is stored unconverted, so its numbering has to agree with
        // UFileType.
        info->type = (uint8_t) st.type;
    }
    return 1;
}

static void collectName(void* user, const char* name)
{
    static_cast<std::vector<std::string>*>(user)->push_back(name);
}

int ur_readDir(UThread* ut, const char* name, UCell* res)
{
    std::vector<std::string> names;
    // A nonzero result means the listing failed; that is answered with logic! false and a return
    // of 1, so the script sees a value rather than an error.
    if (plat::listDirectory(name, collectName, &names)) {
        ur_setId(res, UT_LOGIC);
        ur_logic(res) = 0;
        return 1;
    }
    UIndex blkN = ur_makeBlock(ut, (int32_t) names.size());
    if (blkN < 0)
        return 0;
    // No cell refers to the block yet, so the hold keeps it from being collected while the strings
    // are made.
    int hold = ur_holdBuffer(ut, blkN);
    int ok = 1;
    for (const std::string& entry : names) {
        UIndex n = ur_makeStringText(ut, entry.c_str());
        // The block is looked up by index on each pass, after the string is made, so no buffer
        // pointer is kept across that allocation.
        UCell* cell = (n < 0) ? nullptr : ur_blkAppendNew(ur_buffer(blkN), UT_FILE);
        if (!cell) {
            // A negative n passes on the failure of ur_makeStringText; a failed append has to
            // throw here.
            ok = (n < 0) ? 0 : ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
            break;
        }
        ur_initSeries(cell, UT_FILE, n);
    }
    // Both outcomes reach this release, and res is written only on success.
    ur_releaseBuffer(ut, hold);
    if (ok)
        ur_initSeries(res, UT_BLOCK, blkN);
    return ok;
}

int ur_makeDir(UThread* ut, const char* name)
{
    int err = plat::createDirectory(name);
    if (err)
        return ur_error(ut, UR_ERR_ACCESS, "could not make directory %s (%s)",
                        name, plat::errorText(err));
    return 1;
}

double ur_now()
{
    return plat::nowSeconds();
}
