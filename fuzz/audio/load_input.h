// Shared by the whole-sound loader fuzz targets: an input becomes a file
// that holds a sound of one kind (its magic bytes forced, so that every
// run reaches that decoder) between filler bytes, decoded with
// cmd_bufferFile as a chunk of the file or as the file to its end.  Every
// run must end, stay inside its memory and free what it made.
//
// Input: byte 0 the filler bytes before the sound, byte 1 those after it,
// byte 2 bit 0 set to read to the end of the file rather than the chunk's
// size; the rest, at least a byte, is the sound.
#ifndef FUZZ_AUDIO_LOAD_INPUT_H
#define FUZZ_AUDIO_LOAD_INPUT_H

#include "audio/tromel_voice.h"
#include "fuzz/data/scratch_root.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// magic is forced at the sound's start; tag, when given, 8 bytes on (the
// form type of a RIFF file).
inline int fuzzLoad(const uint8_t* data, size_t size, const char* magic, const char* name,
                    const char* tag = nullptr)
{
    if (size < 4)
        return 0;
    static FILE* quiet = std::fopen("/dev/null", "w");
    tromel_setErrorStream(quiet);
    const std::string path = scratch::root(name, {"sound"}) + "/sound";
    std::vector<uint8_t> sound(data + 3, data + size);
    std::memcpy(sound.data(), magic, std::min(sound.size(), std::strlen(magic)));
    if (tag && sound.size() >= 12)
        std::memcpy(sound.data() + 8, tag, 4);
    std::vector<uint8_t> file(data[0], 0xA5);
    file.insert(file.end(), sound.begin(), sound.end());
    file.insert(file.end(), data[1], 0x5A);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0)
        std::abort();

    AudioBuffer b = {};
    uint32_t capacity = cmd_bufferFile(&b, path.c_str(), data[0],
                                       (data[2] & 1) ? 0 : uint32_t(sound.size()));
    // What a buffer claims it must hold.
    if ((capacity == 0) != (b.samples == nullptr) || b.frames > b.capacity || capacity != b.capacity)
        std::abort();
    float sum = 0;
    for (uint32_t i = 0; i < 2 * b.frames; ++i)
        sum += b.samples[i];
    if (sum != sum && std::strcmp(magic, "rFX ") == 0)
        std::abort();       // the synthesizer never gives anything but numbers
    std::free(b.samples);
    return 0;
}

#endif
