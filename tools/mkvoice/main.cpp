// mkvoice: speaks dialogue streams with espeak-ng and writes the timing of
// their lines as the module's voice parts.
//
//   mkvoice --espeak PROGRAM --texts DIR --out DIR --zep FILE STREAM=VOICES:LIST...
//
// For each STREAM (a dialogue stream number, from 1) the lines of LIST are
// spoken, each by espeak-ng (22050 Hz mono) at 150 words a minute, and
// joined into OUT/STREAM.wav: every line lasts at least 0.4 s (shorter
// ones are padded with silence; the game skips lines below 0.3 s) and
// 0.25 s of silence stands between two lines.  VOICES are espeak-ng voice
// names separated by ',': each speaks the whole list in turn, so that a
// list of n lines spoken by two voices gives lines 0 to n - 1 in the first
// voice and n to 2n - 1 in the second.
//
// LIST names a file in the texts folder: NAME.txt, whose records (see
// records.h) are the lines, or NAME.voice, whose records are the lines too
// except that a record "@FILE N" stands for record N of FILE.txt (so that
// a line is spoken exactly as it is shown).
//
// The zep FILE receives the voice parts in the configuration's script
// form: one value for each stream from 1 to the highest given, none where
// no stream is given, else an f32 vector of (duration, start) pairs in
// seconds, one pair a line.

#include "tools/mkvoice/records.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRate = 22050;
constexpr double kShortest = 0.4;       // seconds a line lasts at least
constexpr double kGap = 0.25;           // seconds of silence between lines
constexpr int kSpeed = 150;             // words a minute
constexpr int kAtOnce = 8;              // speakers running together

int fail(const std::string& what)
{
    std::fprintf(stderr, "mkvoice: %s\n", what.c_str());
    return 1;
}

struct Line {
    std::string voice, text;
    std::string textPath, wavePath;
    std::vector<int16_t> samples;
};

struct Stream {
    int number;
    std::vector<Line> lines;
};

// The lines of a list file, spoken text each.
bool listLines(const std::string& dir, const std::string& list, std::vector<std::string>* out,
               std::string* error)
{
    std::vector<TextRecord> records;
    if (!records_read(dir + "/" + list, &records, error))
        return false;
    const bool voiceList = list.size() > 6 && list.compare(list.size() - 6, 6, ".voice") == 0;
    std::map<std::string, std::vector<TextRecord>> texts;
    for (const TextRecord& r : records) {
        std::string text = r.spoken();
        if (voiceList && text[0] == '@') {
            std::istringstream ref(text.substr(1));
            std::string file;
            int n = -1;
            if (!(ref >> file >> n) || n < 0) {
                *error = list + ":" + std::to_string(r.line) + ": a reference is @FILE N";
                return false;
            }
            if (!texts.count(file) && !records_read(dir + "/" + file + ".txt", &texts[file], error))
                return false;
            if (size_t(n) >= texts[file].size()) {
                *error = list + ":" + std::to_string(r.line) + ": " + file + ".txt has no record " +
                         std::to_string(n);
                return false;
            }
            text = texts[file][size_t(n)].spoken();
        }
        out->push_back(text);
    }
    return true;
}

bool readWave(const std::string& path, std::vector<int16_t>* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto le16 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8); };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) {
        *error = path + ": espeak-ng wrote no WAVE file";
        return false;
    }
    bool format = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = le32(at + 4);
        size_t body = at + 8;
        if (!std::memcmp(&b[at], "fmt ", 4) && body + 16 <= b.size()) {
            format = le16(body) == 1 && le16(body + 2) == 1 && le32(body + 4) == kRate &&
                     le16(body + 14) == 16;
        } else if (!std::memcmp(&b[at], "data", 4) && format) {
            size_t n = std::min<size_t>(size, b.size() - body) / 2;
            for (size_t i = 0; i < n; ++i)
                out->push_back(int16_t(le16(body + 2 * i)));
            return true;
        }
        at = body + size + (size & 1);
    }
    *error = path + ": not 16-bit mono at 22050 Hz, as espeak-ng writes";
    return false;
}

pid_t speak(const std::string& espeak, const Line& l)
{
    std::string speed = std::to_string(kSpeed);
    std::vector<std::string> args = {espeak, "-v", l.voice, "-s", speed, "-w", l.wavePath, "-f", l.textPath};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid;
    return posix_spawnp(&pid, espeak.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Runs espeak-ng for every line, a few at a time.
bool speakAll(const std::string& espeak, std::vector<Line*>& lines, std::string* error)
{
    std::map<pid_t, Line*> running;
    size_t next = 0;
    bool ok = true;
    while (next < lines.size() || !running.empty()) {
        while (ok && next < lines.size() && running.size() < kAtOnce) {
            pid_t pid = speak(espeak, *lines[next]);
            if (pid < 0) {
                *error = "cannot run " + espeak;
                ok = false;
                break;
            }
            running[pid] = lines[next++];
        }
        if (running.empty())
            break;
        int status = 0;
        pid_t done = waitpid(-1, &status, 0);
        if (done < 0 || !running.count(done))
            continue;
        Line* l = running[done];
        running.erase(done);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            *error = espeak + " failed on: " + l->text;
            ok = false;
        }
    }
    return ok;
}

void put(std::string& b, uint32_t v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        b.push_back(char(uint8_t(v >> (8 * k))));
}

bool writeStream(const std::string& path, const Stream& s, std::vector<double>* parts)
{
    std::string data;
    size_t at = 0;
    for (size_t i = 0; i < s.lines.size(); ++i) {
        if (i) {
            data.append(size_t(kGap * kRate) * 2, '\0');
            at += size_t(kGap * kRate);
        }
        const std::vector<int16_t>& samples = s.lines[i].samples;
        size_t n = std::max(samples.size(), size_t(kShortest * kRate));
        for (size_t k = 0; k < n; ++k)
            put(data, uint16_t(k < samples.size() ? samples[k] : 0), 2);
        parts->push_back(double(n) / kRate);
        parts->push_back(double(at) / kRate);
        at += n;
    }
    std::string h = "RIFF";
    put(h, uint32_t(36 + data.size()), 4);
    h += "WAVEfmt ";
    put(h, 16, 4);
    put(h, 1, 2);
    put(h, 1, 2);
    put(h, kRate, 4);
    put(h, kRate * 2, 4);
    put(h, 2, 2);
    put(h, 16, 2);
    h += "data";
    put(h, uint32_t(data.size()), 4);
    std::ofstream out(path, std::ios::binary);
    return bool(out << h << data);
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> opt;
    std::vector<std::string> specs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) == 0 && i + 1 < argc)
            opt[a] = argv[++i];
        else
            specs.push_back(a);
    }
    for (const char* need : {"--espeak", "--texts", "--out", "--zep"})
        if (!opt.count(need) || specs.empty())
            return fail("usage: mkvoice --espeak PROGRAM --texts DIR --out DIR --zep FILE "
                        "STREAM=VOICES:LIST...");
    const std::string texts = opt["--texts"], out = opt["--out"];

    std::vector<Stream> streams;
    std::string error;
    for (const std::string& spec : specs) {
        size_t eq = spec.find('='), colon = spec.find(':');
        int number = std::atoi(spec.c_str());
        if (eq == std::string::npos || colon == std::string::npos || colon < eq || number < 1 ||
            number > 1000)
            return fail("'" + spec + "' is not STREAM=VOICES:LIST");
        std::vector<std::string> said;
        if (!listLines(texts, spec.substr(colon + 1), &said, &error))
            return fail(error);
        Stream s{number, {}};
        std::istringstream voices(spec.substr(eq + 1, colon - eq - 1));
        for (std::string voice; std::getline(voices, voice, ',');)
            for (const std::string& text : said)
                s.lines.push_back({voice, text, "", "", {}});
        streams.push_back(s);
    }

    // Each line's text and speech in a scratch file of the output folder.
    std::vector<Line*> all;
    for (Stream& s : streams)
        for (size_t i = 0; i < s.lines.size(); ++i) {
            Line& l = s.lines[i];
            std::string base = out + "/" + std::to_string(s.number) + "-" + std::to_string(i);
            l.textPath = base + ".txt";
            l.wavePath = base + ".wav";
            std::ofstream(l.textPath) << l.text << "\n";
            all.push_back(&l);
        }
    if (!speakAll(opt["--espeak"], all, &error))
        return fail(error);
    for (Line* l : all) {
        if (!readWave(l->wavePath, &l->samples, &error))
            return fail(error);
        std::remove(l->textPath.c_str());
        std::remove(l->wavePath.c_str());
    }

    std::map<int, std::vector<double>> parts;
    for (const Stream& s : streams)
        if (!writeStream(out + "/" + std::to_string(s.number) + ".wav", s, &parts[s.number]))
            return fail("cannot write " + out + "/" + std::to_string(s.number) + ".wav");
    std::ofstream zep(opt["--zep"]);
    zep << "; Written by mkvoice: the (duration, start) pairs in seconds of the spoken\n"
           "; lines of each dialogue stream; value n - 1 is stream n.\n";
    const int last = parts.rbegin()->first;
    for (int n = 1; n <= last; ++n) {
        if (!parts.count(n)) {
            zep << "none\n";
            continue;
        }
        zep << "f32#[";
        char number[32];
        for (size_t i = 0; i < parts[n].size(); ++i) {
            std::snprintf(number, sizeof number, "%.6f", parts[n][i]);
            zep << (i ? (i % 8 ? " " : "\n    ") : "") << number;
        }
        zep << "]\n";
    }
    if (!zep)
        return fail("cannot write " + opt["--zep"]);
    return 0;
}
