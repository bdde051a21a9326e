// Removing the common indentation of a text (heredoc strings, trim/indent).

#include "script/core/ur_tokenize.h"

template <typename T>
static int trimIndent(T* first, T* last)
{
    auto isWhite = [](T c) { return c <= ' ' && c != '\n'; };

    T* it = first;
    while (it != last && (*it <= ' '))
        ++it;
    if (it == last) {
        // Only white space: all of it goes unless it ends a line.
        if (first != last && last[-1] == '\n')
            return 0;
        return (int) (last - first);
    }

    int indent = 0;
    for (T* p = it; p != first && isWhite(p[-1]); --p)
        ++indent;
    if (indent == 0)
        return 0;

    T* out = first;
    while (it != last) {
        T c = *it++;
        *out++ = c;
        if (c == '\n') {
            int skip = indent;
            while (skip && it != last && isWhite(*it)) {
                ++it;
                --skip;
            }
        }
    }
    return (int) ((last - first) - (out - first));
}

int trim_indent_char(uint8_t* first, uint8_t* last)
{
    return trimIndent(first, last);
}

int trim_indent_u16(uint16_t* first, uint16_t* last)
{
    return trimIndent(first, last);
}
