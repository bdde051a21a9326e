// The key-script reader on arbitrary text: a refused script names a line
// that exists; an accepted one is given out whole by the scripted queue on
// a virtual clock, every key translating to a key code, and then closes.
#include "display/event_allegro.h"
#include "shell/clock.h"
#include "shell/keyscript.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<KeyScriptItem> items;
    std::string error;
    if (!keyscript_parse(text, size, &items, &error)) {
        size_t lines = size_t(std::count(text, text + size, '\n')) + 1;
        size_t at = error.find("line ");
        if (at == std::string::npos || std::strtoul(error.c_str() + at + 5, nullptr, 10) > lines)
            std::abort();
        return 0;
    }
    size_t keys = size_t(std::count_if(items.begin(), items.end(), [](const KeyScriptItem& i) {
        return i.kind == KeyScriptItem::KEY;
    }));
    VirtualClock clock;
    ScriptedInput input(&clock);
    input.add(items);
    size_t given = 0;
    // Each round drains the queue as the event loop does; a wait (below
    // 2^31 ms) passes within two rounds of sleeping 2^30 ms.
    for (size_t round = 0; round <= 2 * items.size() + 1; ++round) {
        WindowEvent ev;
        while (input.poll(&ev)) {
            if (ev.kind == WindowEvent::CLOSE) {
                if (given != keys || !input.dry())
                    std::abort();
                return 0;
            }
            int code = event_translateKey(ev.keycode, ev.unichar, ev.modifiers);
            if (ev.kind != WindowEvent::KEY_CHAR || code < 0 || code > 1023)
                std::abort();
            ++given;
        }
        clock.sleep(1u << 30);
    }
    std::abort();   // the queue never ran dry
}
