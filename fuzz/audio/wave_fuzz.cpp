// Whole-sound loading of RIFF WAVE files from module data: the chunk walk,
// the fmt fields and the data read.
#include "fuzz/audio/load_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzLoad(data, size, "RIFF", "qel-wave-fuzz", "WAVE");
}
