// Whole-sound loading of Ogg Vorbis files from module data: the stream
// reader's chunk callbacks and read step, on a file decoded whole.
#include "fuzz/audio/load_input.h"

// libvorbisfile 1.3.7 leaks what it has read of a link when it fails to
// open a chained file whose later link is broken (see oggstream_fuzz).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\nleak:libvorbis.so\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzLoad(data, size, "OggS", "qel-oggload-fuzz");
}
