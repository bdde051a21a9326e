// mkrfx: writes effect-synthesizer parameter files ("rFX ", version 200)
// from a text file of presets.
//
//   mkrfx PRESETS OUTDIR
//
// Each line of PRESETS that is not blank or a comment ('#' to the end of
// the line) is one preset:
//
//   ID NAME key=value ...
//
// ID is the sound-effect number (the file written is OUTDIR/ID.rfx), NAME
// a word that says what it is for.  Keys: seed (an integer), wave
// (square, sawtooth, sine, noise, triangle, pink), and the parameters
// attack sustain punch decay freq minfreq slide dslide vibdepth vibspeed
// change changespeed duty dutysweep repeat phaser phasersweep lpf lpfsweep
// resonance hpf hpfsweep, each a number from -1 to 1.  Unset, a preset is
// a square wave of frequency 0.3 sustained 0.3 and decaying 0.4, with
// seed 0, the low-pass filter open (lpf 1) and everything else 0.
// Envelope times are squared: a sustain of 0.3 lasts 0.3 x 0.3 x 100000
// samples, 0.2 s.

#include "audio/sfx.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

const char* const kWaves[] = {"square", "sawtooth", "sine", "noise", "triangle", "pink"};

int fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "mkrfx: %s: %s\n", where.c_str(), what.c_str());
    return 1;
}

SfxParams defaults()
{
    SfxParams p;
    std::memset(&p, 0, sizeof p);
    p.waveType = SFX_SQUARE;
    p.sustainTime = 0.3f;
    p.decayTime = 0.4f;
    p.startFrequency = 0.3f;
    p.lpfCutoff = 1.0f;
    return p;
}

// One key=value; an empty text, or what is wrong.
std::string apply(SfxParams* p, const std::string& item)
{
    size_t eq = item.find('=');
    if (eq == std::string::npos)
        return "'" + item + "' is not key=value";
    std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    if (key == "wave") {
        for (int w = 0; w < 6; ++w)
            if (value == kWaves[w]) {
                p->waveType = w;
                return "";
            }
        return "unknown wave '" + value + "'";
    }
    char* end = nullptr;
    if (key == "seed") {
        long long v = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end || v < INT32_MIN || v > INT32_MAX)
            return "seed '" + value + "' is not a 32-bit integer";
        p->randSeed = int32_t(v);
        return "";
    }
    for (const SfxParamField& f : sfxParamFields) {
        if (key != f.name)
            continue;
        float v = std::strtof(value.c_str(), &end);
        // The synthesizer takes more, but nothing beyond -1 .. 1 is meant.
        if (value.empty() || *end || !(std::fabs(v) <= 1.0f))
            return key + " '" + value + "' is not a number from -1 to 1";
        p->*f.field = v;
        return "";
    }
    return "unknown key '" + key + "'";
}

void putLE(std::string& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(char(uint8_t(v >> (8 * k))));
}

std::string fileBytes(const SfxParams& p)
{
    std::string out = "rFX ";
    out += char(200), out += char(0), out += char(0), out += char(0);
    putLE(out, uint32_t(p.randSeed));
    putLE(out, uint32_t(p.waveType));
    for (const SfxParamField& f : sfxParamFields) {
        uint32_t u;
        std::memcpy(&u, &(p.*f.field), 4);
        putLE(out, u);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: mkrfx PRESETS OUTDIR\n", stderr);
        return 1;
    }
    std::ifstream in(argv[1]);
    if (!in)
        return fail(argv[1], "cannot read it");
    std::set<long> ids;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = std::string(argv[1]) + ":" + std::to_string(number);
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string idText, name;
        if (!(words >> idText))
            continue;
        char* end;
        long id = std::strtol(idText.c_str(), &end, 10);
        if (*end || id < 0 || id > 0xFFFF)
            return fail(where, "'" + idText + "' is no sound-effect number");
        if (!ids.insert(id).second)
            return fail(where, "sound effect " + idText + " is given twice");
        if (!(words >> name))
            return fail(where, "the preset has no name");
        SfxParams p = defaults();
        for (std::string item; words >> item;)
            if (std::string why = apply(&p, item); !why.empty())
                return fail(where, why);
        const std::string path = std::string(argv[2]) + "/" + idText + ".rfx";
        std::ofstream out(path, std::ios::binary);
        const std::string bytes = fileBytes(p);
        if (!out.write(bytes.data(), std::streamsize(bytes.size())))
            return fail(path, "cannot write it");
    }
    return 0;
}
