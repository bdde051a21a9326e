#include "tools/mkvndata/mkvndata.h"

#include <cstdio>

int mkvndata_pictures(int, char**)
{
    std::fprintf(stderr, "mkvndata: the pictures command is not written yet\n");
    return 1;
}
