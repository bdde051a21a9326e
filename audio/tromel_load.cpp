// Decoding whole sound files into buffers on the caller's thread.
//
// The decoders (RIFF WAVE, Ogg Vorbis, FLAC and the effect synthesizer's
// parameter files) are not built yet: every file fails to decode, so
// tromel_loadBuffer returns 0 and hands nothing to the audio thread.

#include "audio/tromel_voice.h"

uint32_t cmd_bufferFile(AudioBuffer*, const char*, uint32_t, uint32_t)
{
    return 0;
}
