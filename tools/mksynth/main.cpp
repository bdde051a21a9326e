// mksynth: renders a score of note lists to a 16-bit PCM WAVE file.
//
//   mksynth SCORE OUT.wav [--transpose N] [--tempo PERCENT] [--wave VOICE=WAVE]...
//
// The score is text, one statement a line; a '#' that begins a word
// starts a comment:
//
//   rate 44100            frames a second: 44100 (the default) or 22050
//   channels 2            1 or 2 (the default)
//   tempo 120             beats a minute (the default 120)
//   length 32             the piece's length in beats (default: where the
//                         longest voice ends, and its last release after it)
//   loop                  the piece repeats: what sounds past its end (a
//                         release) is mixed into its start, so that the file
//                         plays on seamlessly when it starts again
//   voice NAME WAVE [attack=S] [decay=S] [sustain=L] [release=S] [gain=G] [pan=P]
//                         a voice: WAVE is sine, triangle, square, saw, noise
//                         or brown (noise that rumbles); the envelope times
//                         are in seconds (0.01, 0.1, 0.7 and 0.1 unless
//                         given), sustain the level held, gain the voice's
//                         level (0.3) and pan -1 left to 1 right (0)
//   NAME NOTE...          notes of a voice, played one after another from
//                         where its last line ended
//
// A note is a pitch such as C4, F#3 or Bb5 (A4 is 440 Hz), several joined
// by '+' for a chord (C4+E4+G4), or r for a rest; a duration in beats may
// follow after '/' (C4/2, r/0.5), 1 when none is given.  Noise voices
// ignore the pitch.  The options transpose every pitch by N semitones,
// scale the tempo, and give a voice another wave: the same score makes
// other music.
//
// Everything is computed the same way each run, so the same score always
// gives the same file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Voice {
    std::string wave = "sine";
    double attack = 0.01, decay = 0.1, sustain = 0.7, release = 0.1;
    double gain = 0.3, pan = 0;
    double at = 0;                      // beats written so far
    struct Note {
        std::vector<int> pitches;       // MIDI numbers; empty for a rest
        double start, beats;
    };
    std::vector<Note> notes;
};

struct Score {
    int rate = 44100, channels = 2;
    double tempo = 120, length = -1;
    bool loop = false;
    std::map<std::string, Voice> voices;
    std::vector<std::string> order;     // voices in the order given
};

std::string error;

bool fail(const std::string& where, const std::string& what)
{
    error = where + ": " + what;
    return false;
}

bool number(const std::string& text, double* out)
{
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// "C4", "F#3", "Bb5" as a MIDI note number.
bool pitch(const std::string& text, int* out)
{
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7};     // A B C D E F G
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G')
        return false;
    int n = steps[text[0] - 'A'];
    size_t i = 1;
    if (text[i] == '#')
        ++n, ++i;
    else if (text[i] == 'b')
        --n, ++i;
    if (i + 1 != text.size() || text[i] < '0' || text[i] > '9')
        return false;
    *out = n + 12 * (text[i] - '0' + 1);
    return true;
}

bool noteToken(Voice& v, const std::string& token, int transpose, const std::string& where)
{
    std::string body = token;
    double beats = 1;
    size_t slash = token.find('/');
    if (slash != std::string::npos) {
        body = token.substr(0, slash);
        if (!number(token.substr(slash + 1), &beats) || beats <= 0)
            return fail(where, "bad duration in '" + token + "'");
    }
    Voice::Note note{{}, v.at, beats};
    if (body != "r") {
        std::stringstream parts(body);
        for (std::string p; std::getline(parts, p, '+');) {
            int n;
            if (!pitch(p, &n))
                return fail(where, "bad pitch '" + p + "'");
            note.pitches.push_back(n + transpose);
        }
    }
    v.notes.push_back(note);
    v.at += beats;
    return true;
}

bool knownWave(const std::string& wave)
{
    static const char* const waves[] = {"sine", "triangle", "square", "saw", "noise", "brown"};
    return std::find(std::begin(waves), std::end(waves), wave) != std::end(waves);
}

bool voiceLine(Score& s, std::istringstream& words, const std::string& where)
{
    std::string name;
    Voice v;
    if (!(words >> name >> v.wave))
        return fail(where, "a voice needs a name and a wave");
    if (!knownWave(v.wave))
        return fail(where, "unknown wave '" + v.wave + "'");
    for (std::string item; words >> item;) {
        size_t eq = item.find('=');
        double value;
        std::map<std::string, double*> keys = {{"attack", &v.attack}, {"decay", &v.decay},
            {"sustain", &v.sustain}, {"release", &v.release}, {"gain", &v.gain}, {"pan", &v.pan}};
        if (eq == std::string::npos || !keys.count(item.substr(0, eq)) ||
            !number(item.substr(eq + 1), &value))
            return fail(where, "bad voice setting '" + item + "'");
        *keys[item.substr(0, eq)] = value;
    }
    if (s.voices.count(name))
        return fail(where, "voice " + name + " is given twice");
    s.voices[name] = v;
    s.order.push_back(name);
    return true;
}

// The line up to a comment: a '#' that begins a word (in a pitch it is
// a sharp).
std::string withoutComment(const std::string& line)
{
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

bool readScore(const char* path, Score& s, int transpose, double tempoScale,
               const std::map<std::string, std::string>& waves)
{
    std::ifstream in(path);
    if (!in)
        return fail(path, "cannot read it");
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const std::string where = std::string(path) + ":" + std::to_string(n);
        std::istringstream words(withoutComment(line));
        std::string first;
        if (!(words >> first))
            continue;
        std::string value;
        double v;
        if (first == "rate" || first == "channels" || first == "tempo" || first == "length") {
            if (!(words >> value) || !number(value, &v))
                return fail(where, first + " needs a number");
            if (first == "rate" && v != 44100 && v != 22050)
                return fail(where, "the rate is 44100 or 22050");
            if (first == "channels" && v != 1 && v != 2)
                return fail(where, "1 or 2 channels");
            if (first == "tempo" && v <= 0)
                return fail(where, "the tempo is above 0");
            if (first == "rate")
                s.rate = int(v);
            else if (first == "channels")
                s.channels = int(v);
            else if (first == "tempo")
                s.tempo = v;
            else
                s.length = v;
        } else if (first == "loop") {
            s.loop = true;
        } else if (first == "voice") {
            if (!voiceLine(s, words, where))
                return false;
        } else if (s.voices.count(first)) {
            for (std::string token; words >> token;)
                if (!noteToken(s.voices[first], token, transpose, where))
                    return false;
        } else {
            return fail(where, "'" + first + "' is no statement or voice");
        }
    }
    s.tempo *= tempoScale;
    for (const auto& w : waves) {
        if (!s.voices.count(w.first) || !knownWave(w.second))
            return fail(path, "no voice " + w.first + " to give the wave " + w.second);
        s.voices[w.first].wave = w.second;
    }
    return true;
}

// One voice's waveform at phase p (in cycles) for a noise state.
double waveAt(const std::string& wave, double p, uint32_t* noise, double* brown)
{
    double f = p - std::floor(p);
    if (wave == "sine")
        return std::sin(2 * M_PI * f);
    if (wave == "triangle")
        return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
    if (wave == "square")
        return f < 0.5 ? 0.6 : -0.6;
    if (wave == "saw")
        return 2 * f - 1;
    *noise = *noise * 1664525u + 1013904223u;       // a fixed sequence
    double white = double(*noise >> 8) / double(1u << 24) * 2 - 1;
    if (wave == "noise")
        return white;
    *brown = std::clamp(*brown * 0.995 + white * 0.06, -1.0, 1.0);
    return *brown * 2.5;
}

double envelope(const Voice& v, double t, double gate)
{
    double level;
    if (t < v.attack)
        level = t / v.attack;
    else if (t < v.attack + v.decay)
        level = 1 - (1 - v.sustain) * (t - v.attack) / v.decay;
    else
        level = v.sustain;
    if (t >= gate)
        level *= std::max(0.0, 1 - (t - gate) / v.release);
    return level;
}

std::vector<float> render(const Score& s)
{
    const double secondsPerBeat = 60.0 / s.tempo;
    double beats = 0;
    for (const auto& kv : s.voices)
        beats = std::max(beats, kv.second.at);
    double seconds = (s.length > 0 ? s.length : beats) * secondsPerBeat;
    double tail = 0;
    for (const auto& kv : s.voices)
        tail = std::max(tail, kv.second.release);
    if (s.length <= 0 && !s.loop)
        seconds += tail;
    const size_t frames = size_t(std::llround(seconds * s.rate));
    std::vector<float> out(frames * 2, 0.0f);
    if (frames == 0)
        return out;
    for (const std::string& name : s.order) {
        const Voice& v = s.voices.at(name);
        const double left = v.gain * std::min(1.0, 1 - v.pan), right = v.gain * std::min(1.0, 1 + v.pan);
        uint32_t noise = 0x2545F491u;
        double brown = 0;
        for (const Voice::Note& note : v.notes) {
            const double gate = note.beats * secondsPerBeat;
            const size_t first = size_t(std::llround(note.start * secondsPerBeat * s.rate));
            const size_t count = size_t((gate + v.release) * s.rate);
            for (int p : note.pitches) {
                const double hz = 440.0 * std::pow(2.0, (p - 69) / 12.0);
                for (size_t i = 0; i < count; ++i) {
                    size_t at = first + i;
                    if (at >= frames) {
                        if (!s.loop)
                            break;
                        at %= frames;
                    }
                    double t = double(i) / s.rate;
                    double x = waveAt(v.wave, hz * t, &noise, &brown) * envelope(v, t, gate);
                    out[2 * at] += float(x * left);
                    out[2 * at + 1] += float(x * right);
                }
            }
        }
    }
    return out;
}

void put(std::string& b, uint32_t v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        b.push_back(char(uint8_t(v >> (8 * k))));
}

bool writeWave(const char* path, const std::vector<float>& stereo, int rate, int channels)
{
    const size_t frames = stereo.size() / 2;
    std::string data;
    data.reserve(frames * size_t(channels) * 2);
    for (size_t i = 0; i < frames; ++i) {
        float l = stereo[2 * i], r = stereo[2 * i + 1];
        float values[2] = {channels == 1 ? (l + r) / 2 : l, r};
        for (int c = 0; c < channels; ++c)
            put(data, uint32_t(int32_t(std::lround(std::clamp(values[c], -1.0f, 1.0f) * 32767))), 2);
    }
    std::string h = "RIFF";
    put(h, uint32_t(36 + data.size()), 4);
    h += "WAVEfmt ";
    put(h, 16, 4);
    put(h, 1, 2);
    put(h, uint32_t(channels), 2);
    put(h, uint32_t(rate), 4);
    put(h, uint32_t(rate * channels * 2), 4);
    put(h, uint32_t(channels * 2), 2);
    put(h, 16, 2);
    h += "data";
    put(h, uint32_t(data.size()), 4);
    std::ofstream out(path, std::ios::binary);
    return bool(out.write(h.data(), std::streamsize(h.size())).write(data.data(), std::streamsize(data.size())));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: mksynth SCORE OUT.wav [--transpose N] [--tempo PERCENT] "
                   "[--wave VOICE=WAVE]...\n", stderr);
        return 1;
    }
    int transpose = 0;
    double tempo = 100;
    std::map<std::string, std::string> waves;
    for (int i = 3; i < argc; i += 2) {
        std::string opt = argv[i];
        double v;
        if (i + 1 >= argc || (opt != "--transpose" && opt != "--tempo" && opt != "--wave")) {
            std::fprintf(stderr, "mksynth: unknown option %s\n", opt.c_str());
            return 1;
        }
        std::string value = argv[i + 1];
        if (opt == "--wave") {
            size_t eq = value.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "mksynth: --wave takes VOICE=WAVE\n");
                return 1;
            }
            waves[value.substr(0, eq)] = value.substr(eq + 1);
        } else if (!number(value, &v) || (opt == "--tempo" && v <= 0)) {
            std::fprintf(stderr, "mksynth: %s needs a number\n", opt.c_str());
            return 1;
        } else if (opt == "--transpose") {
            transpose = int(v);
        } else {
            tempo = v;
        }
    }
    Score score;
    if (!readScore(argv[1], score, transpose, tempo / 100, waves)) {
        std::fprintf(stderr, "mksynth: %s\n", error.c_str());
        return 1;
    }
    if (!writeWave(argv[2], render(score), score.rate, score.channels)) {
        std::fprintf(stderr, "mksynth: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
