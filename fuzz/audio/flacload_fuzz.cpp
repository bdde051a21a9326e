// Whole-sound loading of FLAC files from module data, through libFLAC.
#include "fuzz/audio/load_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzLoad(data, size, "fLaC", "qel-flacload-fuzz");
}
