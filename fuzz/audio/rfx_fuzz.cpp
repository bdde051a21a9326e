// Whole-sound loading of effect-synthesizer parameter files from module
// data, and the synthesizer run on what they hold.
#include "fuzz/audio/load_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzLoad(data, size, "rFX ", "qel-rfx-fuzz");
}
