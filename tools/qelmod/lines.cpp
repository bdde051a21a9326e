/*
 * Finds the line on which each value of a source text begins and ties those lines to the cells
 * tokenized from it. The scanner makes one forward pass, storing the current line at each start.
 * build then walks the block tree depth first and takes one start per cell, so both sides must
 * keep the same order and count. The result is a table of lines per block buffer, which line reads
 * by buffer and cell index.
 */
#include "tools/qelmod/lines.h"

#include <cctype>
#include <cstring>

namespace {

// The characters that end a value: white space, quotes, brackets, braces,
// the comment start, and '#', which begins a binary or vector literal that a
// number or word may prefix.
bool endsValue(char c)
{
    // Slash and colon are not in the set, so a path such as a/b or a word with a colon behind it
    // is passed over as one value.
    return c == 0 || std::strchr(" \t\r\n\"()[]{};#", c) != nullptr;
}

// i is the next unread character and line is the line it stands on. The two must move together, so
// text that may hold a newline is passed with skipTo, which also stops at the end of the text when
// k lies beyond it.
struct Scanner {
    const std::string& s;
    size_t i = 0;
    int line = 1;
    std::vector<int> starts;
    // hash compares this with i: they are equal only when a word stopped right at the '#'.
    size_t lastEnd = std::string::npos;     // where the last value ended

    explicit Scanner(const std::string& text) : s(text) {}

    char at(size_t k) const { return k < s.size() ? s[k] : '\0'; }
    void value() { starts.push_back(line); }
    void skipTo(size_t k)
    {
        for (; i < k && i < s.size(); ++i)
            if (s[i] == '\n')
                ++line;
    }
    void skipWord()
    {
        size_t k = i;
        while (k < s.size() && !endsValue(s[k]))
            ++k;
        skipTo(k);
        lastEnd = i;
    }

    void quoted()
    {
        size_t k = i + 1;
        // A caret takes the next character with it, so ^" does not close the string. A newline
        // does end it, and skipTo counts that newline.
        while (k < s.size() && s[k] != '"' && s[k] != '\n') {
            if (s[k] == '^')
                ++k;
            ++k;
        }
        skipTo(k + 1);
    }

    void braced()
    {
        size_t braces = 1;
        while (at(i + braces) == '{')
            ++braces;
        // Zero means no heredoc: heredoc text begins at offset 3 or later, after two braces and a
        // line end.
        size_t text = 0;
        if (braces >= 2 && at(i + braces) == '\n')
            text = i + braces + 1;
        else if (braces >= 2 && at(i + braces) == '\r' && at(i + braces + 1) == '\n')
            text = i + braces + 2;
        if (text) {
            // A heredoc ends at a run of as many closing braces before a
            // line end.
            for (size_t k = text; k < s.size();) {
                if (s[k] != '}') {
                    ++k;
                    continue;
                }
                size_t run = k;
                while (k < s.size() && s[k] == '}')
                    ++k;
                // The run must match exactly: after {{ a run of }}} is passed over as text. The
                // line end stays unread so that the main loop counts it.
                if (k - run == braces && (at(k) == '\n' || at(k) == '\r')) {
                    skipTo(k);
                    return;
                }
            }
        }
        // Ordinary braces nest: in {a {b} c} the depth goes 1, 2, 1, 0. A brace after a caret is
        // not counted.
        int depth = 1;
        size_t k = i + 1;
        for (; k < s.size() && s[k]; ++k) {
            if (s[k] == '^')
                ++k;
            else if (s[k] == '{')
                ++depth;
            else if (s[k] == '}' && --depth == 0)
                break;
        }
        skipTo(k + 1);
    }

    // A char literal 'c', '^x' or '^(hex)'; false when the quote makes a
    // lit-word.
    bool charLiteral()
    {
        size_t k = i + 1;
        if (at(k) == '^') {
            ++k;
            if (at(k) == '(') {
                ++k;
                while (std::isxdigit(uint8_t(at(k))))
                    ++k;
            }
            if (k < s.size())
                ++k;
        } else {
            uint8_t c = uint8_t(at(k));
            // The lead byte gives the length of a UTF-8 character, so 0xC3 steps over two bytes to
            // reach the closing quote.
            k += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        }
        if (at(k) != '\'')
            return false;
        skipTo(k + 1);
        return true;
    }

    void hash()
    {
        // In f32#[1 2] the word ends at index 3, where the '#' stands. It has recorded the start
        // already, and a second one would put every later cell out of step.
        bool prefixed = i > 0 && lastEnd == i && std::isalnum(uint8_t(s[i - 1]));
        char next = at(i + 1);
        if (next == '{' || next == '[') {
            if (!prefixed)
                value();
            char close = next == '{' ? '}' : ']';
            size_t k = s.find(close, i + 2);
            skipTo(k == std::string::npos ? s.size() : k + 1);
            return;
        }
        value();
        // Step over the '#' first: it is itself a character that ends a value, so skipWord would
        // not move.
        ++i;
        skipWord();
    }

    void run()
    {
        while (i < s.size()) {
            char c = s[i];
            if (c == 0)
                break;
            switch (c) {
            case '\n': ++line; ++i; break;
            case ' ': case '\t': case '\r': case 7: ++i; break;
            case ';':
                // Stops on the newline, not after it, so that the newline case counts the line.
                while (i < s.size() && s[i] != '\n')
                    ++i;
                break;
            case '/':
                if (at(i + 1) == '*') {
                    size_t k = s.find("*/", i + 2);
                    skipTo(k == std::string::npos ? s.size() : k + 2);
                } else {
                    value();
                    ++i;
                    skipWord();
                }
                break;
            // The opening bracket is the start of the block or paren cell itself, and the contents
            // add their own. The text a [b c] d gives five starts: a, the bracket, b, c and d.
            case '(': case '[': value(); ++i; break;
            case ')': case ']': ++i; break;
            case '"': value(); quoted(); break;
            case '{': value(); braced(); break;
            case '\'':
                if (!charLiteral())
                    ++i;    // a lit-word: the word that follows is the value
                break;
            case ':': ++i; break;
            case '%':
                value();
                if (at(i + 1) == '"') {
                    size_t k = s.find('"', i + 2);
                    skipTo(k == std::string::npos ? s.size() : k + 1);
                } else {
                    ++i;
                    skipWord();
                }
                break;
            case '#': hash(); break;
            default: value(); skipWord(); break;
            }
        }
    }
};

} // namespace

std::vector<int> sourceValueLines(const std::string& text)
{
    Scanner scan(text);
    scan.run();
    return scan.starts;
}

void SourceLines::build(UThread* ut, UIndex rootN, const std::string& text)
{
    lines_.clear();
    std::vector<int> starts = sourceValueLines(text);
    size_t next = 0;
    bool agrees = true;
    // Cells in source order: a block's cells, each block's contents right
    // after the cell that opens it.
    struct Pos { UIndex blk; int32_t index; };
    std::vector<Pos> stack{{rootN, 0}};
    while (!stack.empty() && agrees) {
        Pos& p = stack.back();
        const UDataBuffer* blk = ur_storeBuffer(ut, p.blk);
        if (p.index >= blk->used) {
            stack.pop_back();
            continue;
        }
        const UCell* c = blk->ptr.cell + p.index;
        if (next >= starts.size()) {
            agrees = false;
            break;
        }
        std::vector<int>& lines = lines_[p.blk];
        lines.resize(size_t(blk->used), 0);
        lines[size_t(p.index)] = starts[next++];
        // Advance before the push below: push_back may move the stack's storage and leave p
        // dangling, and the walk must resume at the next cell once the inner block is done.
        ++p.index;
        // Paths are not opened, because the scanner counts a whole path as one start.
        if ((ur_is(c, UT_BLOCK) || ur_is(c, UT_PAREN)) && c->series.buf > 0)
            stack.push_back({c->series.buf, 0});
    }
    // Starts left over after the last cell are as much a mismatch as too few.
    if (!agrees || next != starts.size())
        lines_.clear();
}

int SourceLines::line(UIndex blkN, int32_t index) const
{
    auto it = lines_.find(blkN);
    if (it == lines_.end() || index < 0 || size_t(index) >= it->second.size())
        return 0;
    return it->second[size_t(index)];
}
