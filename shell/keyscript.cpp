// Key scripts: the line reader and the scripted input queue.
#include "shell/keyscript.h"

#include "shell/clock.h"
#include "shell/event.h"

#include <cctype>
#include <cstring>

namespace {

// The lengths must agree first, so "ent" does not pass for Enter. The casts keep tolower defined
// for bytes above 127.
bool sameNoCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct NamedKey {
    const char* name;
    int keycode;
    int unichar;
};

// A unichar of 0 marks keys that type no character; applyModifiers then leaves it alone, since 0
// is not a letter.
const NamedKey namedKeys[] = {
    {"Enter", INPUT_KEY_ENTER, 13},
    {"Escape", INPUT_KEY_ESCAPE, 27},
    {"Space", INPUT_KEY_SPACE, ' '},
    {"Backspace", INPUT_KEY_BACKSPACE, 8},
    {"Tab", INPUT_KEY_TAB, 9},
    {"Up", INPUT_KEY_UP, 0},
    {"Down", INPUT_KEY_DOWN, 0},
    {"Left", INPUT_KEY_LEFT, 0},
    {"Right", INPUT_KEY_RIGHT, 0},
    {"Pause", INPUT_KEY_PAUSE, 0},
};

// The key number of a character's key, 0 for keys without one here.
int keycodeOf(char c)
{
    // Both cases give one key number: 'c' and 'C' are INPUT_KEY_A + 2. The case survives only in
    // unichar and the Shift modifier.
    if (std::isalpha(static_cast<unsigned char>(c)))
        return INPUT_KEY_A + (std::tolower(static_cast<unsigned char>(c)) - 'a');
    if (c >= '0' && c <= '9')
        return INPUT_KEY_0 + (c - '0');
    if (c == ' ')
        return INPUT_KEY_SPACE;
    return 0;
}

bool printable(char c)
{
    return c >= 32 && c < 127;
}

// A key without modifiers: a single printable character or a key name.
bool baseKey(const std::string& s, WindowEvent* ev)
{
    // Single characters come first, so "F" alone is the letter; a function key needs at least two
    // characters.
    if (s.size() == 1 && printable(s[0])) {
        ev->keycode = keycodeOf(s[0]);
        ev->unichar = static_cast<unsigned char>(s[0]);
        if (std::isupper(static_cast<unsigned char>(s[0])))
            ev->modifiers |= INPUT_MOD_SHIFT;
        return true;
    }
    for (const NamedKey& k : namedKeys) {
        if (sameNoCase(s, k.name)) {
            ev->keycode = k.keycode;
            ev->unichar = k.unichar;
            return true;
        }
    }
    if (s.size() >= 2 && s.size() <= 3 && (s[0] == 'F' || s[0] == 'f')) {
        int n = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(s[i])))
                return false;
            n = n * 10 + (s[i] - '0');
        }
        // "F12" gives n = 12 and so INPUT_KEY_F1 + 11. The test for '0' refuses "F01", which would
        // otherwise count as 1; "F0" and "F13" fail the range.
        if (n >= 1 && n <= 12 && s[1] != '0') {
            ev->keycode = INPUT_KEY_F1 + (n - 1);
            ev->unichar = 0;
            return true;
        }
    }
    return false;
}

// The typed character with the modifiers held, as the window system gives
// it: Shift makes letters upper case, Ctrl makes them control characters.
void applyModifiers(WindowEvent* ev, unsigned mods)
{
    ev->modifiers |= mods;
    int c = ev->unichar;
    // Only letters change: Shift-1 still types '1', with the modifier set.
    bool letter = c < 128 && std::isalpha(c);
    if (letter && (mods & INPUT_MOD_SHIFT))
        ev->unichar = std::toupper(c);
    // Ctrl-c gives 'C' - 'A' + 1 = 3. Going through upper case makes the result the same with
    // Shift held as well.
    if (letter && (mods & INPUT_MOD_CTRL))
        ev->unichar = std::toupper(c) - 'A' + 1;
}

// Removes a comment and the blanks around what is left.
std::string stripped(std::string s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        // A '#' inside a word is kept, so "text a#b" types three characters while "text a #b"
        // types only "a". A line holding just "#" is a comment, not a key.
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) {
            s.erase(i);
            break;
        }
    }
    // Counting '\r' as a blank lets scripts with CRLF line ends parse. Trailing blanks of a "text"
    // line are lost here too.
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return std::string();
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// "wait MS": MS decimal digits, below 2^31: the tick clock counts 32 bits
// and a wait compares differences of it.
bool waitTime(const std::string& s, uint32_t* ms)
{
    // Ten digits are enough for 2147483647, the largest value accepted, and keep the sum far from
    // overflowing 64 bits. Leading zeros count towards the ten.
    if (s.empty() || s.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > INT32_MAX)
        return false;
    *ms = uint32_t(v);
    return true;
}

std::string lineError(int line, const std::string& text, const char* why)
{
    return "key script line " + std::to_string(line) + ": " + why + ": \"" + text + "\"";
}

} // namespace

// Writes out only on success, and then replaces the whole event.
bool keyscript_key(const std::string& line, WindowEvent* out)
{
    static const struct { const char* prefix; unsigned mod; } prefixes[] = {
        {"alt-", INPUT_MOD_ALT}, {"ctrl-", INPUT_MOD_CTRL}, {"shift-", INPUT_MOD_SHIFT}};
    WindowEvent ev;
    ev.kind = WindowEvent::KEY_CHAR;
    unsigned mods = 0;
    size_t at = 0;
    // Passes repeat until one finds no prefix, so the modifiers may come in any order.
    // "Ctrl-Alt-F4": the first pass takes "Ctrl-" (at = 5), the second "Alt-" (at = 9), the third
    // nothing, leaving "F4" for baseKey.
    for (bool more = true; more;) {
        more = false;
        for (const auto& p : prefixes) {
            size_t n = std::strlen(p.prefix);
            // The strict comparison leaves at least one character for the key itself; "Alt-" alone
            // is not taken as a prefix and fails in baseKey.
            if (line.size() > at + n && sameNoCase(line.substr(at, n), p.prefix)) {
                mods |= p.mod;
                at += n;
                more = true;
            }
        }
    }
    if (!baseKey(line.substr(at), &ev))
        return false;
    applyModifiers(&ev, mods);
    *out = ev;
    return true;
}

bool keyscript_parse(const char* text, size_t length, std::vector<KeyScriptItem>* out,
                     std::string* error)
{
    int lineNo = 0;
    size_t pos = 0;
    while (pos < length) {
        const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', length - pos));
        // A last line without a newline ends at length; pos then becomes length + 1, which ends
        // the loop.
        size_t end = nl ? size_t(nl - text) : length;
        std::string raw(text + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        std::string line = stripped(raw);
        if (line.empty())
            continue;
        for (char c : line) {
            if (!printable(c) && c != '\t') {
                *error = lineError(lineNo, line, "not a printable ASCII text");
                return false;
            }
        }
        KeyScriptItem item;
        item.line = lineNo;
        // The keywords are matched in lower case only, unlike key names. A "text" with nothing
        // after it has lost its blank in stripped, so it falls through and is refused as an
        // unknown line.
        if (line.compare(0, 5, "text ") == 0) {
            for (char c : line.substr(5)) {
                // Each call overwrites the event, so the Shift of an upper-case letter does not
                // carry over to the next character. A tab passed the check above but is no key, so
                // it is refused here, with the characters before it already appended.
                if (!keyscript_key(std::string(1, c), &item.event)) {
                    *error = lineError(lineNo, line, "cannot type this");
                    return false;
                }
                out->push_back(item);
            }
        } else if (line.compare(0, 5, "wait ") == 0) {
            item.kind = KeyScriptItem::WAIT;
            // Stripping again allows several blanks between the keyword and the number.
            if (!waitTime(stripped(line.substr(5)), &item.waitMs)) {
                *error = lineError(lineNo, line, "wait needs milliseconds");
                return false;
            }
            out->push_back(item);
        } else if (line == "shot") {
            item.kind = KeyScriptItem::SHOT;
            out->push_back(item);
        } else if (keyscript_key(line, &item.event)) {
            out->push_back(item);
        } else {
            *error = lineError(lineNo, line, "unknown line");
            return false;
        }
    }
    return true;
}

// ---- The queue -------------------------------------------------------------

void ScriptedInput::add(const std::vector<KeyScriptItem>& items)
{
    items_.insert(items_.end(), items.begin(), items.end());
}

void ScriptedInput::push(const WindowEvent& event)
{
    KeyScriptItem item;
    item.event = event;
    items_.push_back(item);
}

void ScriptedInput::pushWait(uint32_t ms)
{
    KeyScriptItem item;
    item.kind = KeyScriptItem::WAIT;
    item.waitMs = ms;
    items_.push_back(item);
}

bool ScriptedInput::addScript(const std::string& text, std::string* error)
{
    // Parses straight into the queue, so the items before a refused line stay queued.
    return keyscript_parse(text.data(), text.size(), &items_, error);
}

uint32_t ScriptedInput::now()
{
    return clock_ ? clock_->now() : getTicks();
}

// One call may step over several shots and finished waits before it reaches a key. False means
// nothing for now: either a wait is still running or the drain of a dry queue is over.
bool ScriptedInput::poll(WindowEvent* out)
{
    while (next_ < items_.size()) {
        const KeyScriptItem& item = items_[next_];
        switch (item.kind) {
        case KeyScriptItem::WAIT:
            // A wait starts when the queue first reaches it, not when it was added, so time spent
            // on earlier items does not shorten it.
            if (!waiting_) {
                waiting_ = true;
                waitStart_ = now();
            }
            // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is
            // 32 ms.
            if (now() - waitStart_ < item.waitMs)
                return false;
            waiting_ = false;
            ++next_;
            break;
        case KeyScriptItem::SHOT:
            // The queue moves past the shot before the callback runs, so a callback that adds
            // items or polls does not meet the same shot again.
            ++next_;
            ++shots_;
            if (onShot)
                onShot(shots_);
            break;
        case KeyScriptItem::KEY:
            *out = item.event;
            ++next_;
            return true;
        }
    }
    // Dry: one close event, then nothing until the next drain asks again.
    closeGiven_ = !closeGiven_;
    // Polls of a dry queue alternate between a close event and nothing; the false lets a loop that
    // drains until false finish its pass.
    if (!closeGiven_)
        return false;
    *out = WindowEvent();
    out->kind = WindowEvent::CLOSE;
    return true;
}
