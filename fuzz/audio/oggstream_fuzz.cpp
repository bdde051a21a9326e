// Ogg Vorbis streams from module data through the audio thread's stream
// feeding: the chunk callbacks, the Ogg read step, parts and loops, one mix
// cycle at a time.  Every run must end (a stream may not hold the mixer)
// and stay inside its memory.
//
// Input: byte 0 the play mode; byte 1 a part's start and byte 2 its
// duration, in 1/32 s (duration 0: the whole stream); byte 3 the bytes of
// the file before the chunk and byte 4 those after it; the rest is the file.
#include "audio/tromel_voice.h"
#include "fuzz/data/scratch_root.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// libvorbisfile 1.3.7 leaks what it has read of a link (its serial
// numbers, its stream information and codebooks, up to tens of kilobytes)
// when it fails to open a chained file whose later link is broken; the
// reader is not ours to mend.  The libraries are built without frame
// pointers, so the leaks are known only by the module that allocated
// them.  The engine's own clearing of readers is checked by the audio
// tests, which run without this.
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
    if (size < 5)
        return 0;
    static FILE* quiet = std::fopen("/dev/null", "w");
    const std::string path = scratch::root("qel-oggstream-fuzz", {"stream.ogg"}) + "/stream.ogg";
    const size_t fileSize = size - 5;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(data + 5, 1, fileSize, out) != fileSize || std::fclose(out) != 0)
        std::abort();

    const int mode = data[0] & (TROMEL_ONCE | TROMEL_LOOP | TROMEL_FADE_IN | TROMEL_FADE_OUT |
                                TROMEL_SIGNAL);
    const double start = data[1] / 32.0, duration = data[2] / 32.0;
    const uint32_t before = uint32_t(std::min<size_t>(data[3], fileSize));
    const uint32_t after = uint32_t(std::min<size_t>(data[4], fileSize - before));
    const uint32_t chunk = uint32_t(fileSize) - before - after;

    if (tromel_startupWith(1, 1, 2, 0, nullptr, false))
        std::abort();
    tromel_setErrorStream(quiet);
    // Stream 1 plays the chunk, as a part when a duration is given; stream
    // 2 the whole file, looping.
    tromel_playStream(1, path.c_str(), before, chunk ? chunk : 1, duration > 0 ? 0 : mode);
    if (duration > 0)
        tromel_playStreamPart(1, start, duration, mode);
    tromel_playStream(2, path.c_str(), 0, 0, TROMEL_LOOP);
    for (int i = 0; i < 60; ++i) {
        tromel_runCommands();
        tromel_mixCycle();
        if (i == 30 && duration > 0)
            tromel_playStreamPart(1, duration, start, mode | TROMEL_LOOP);
    }
    tromel_shutdown();
    return 0;
}
