#include "tools/mkvndata/mkvndata.h"

#include <cstdio>

int mkvndata_maps(int, char**)
{
    std::fprintf(stderr, "mkvndata: the maps command is not written yet\n");
    return 1;
}
