// The settings reader on arbitrary text: whatever values it reads, the
// text it writes for them reads back as the same values.
#include "data/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void readText(Settings& s, const void* data, size_t size)
{
    if (size == 0)
        return;
    FILE* f = fmemopen(const_cast<void*>(data), size, "r");
    if (!f)
        std::abort();
    s.readFrom(f);
    std::fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Settings s;
    readText(s, data, size);

    char* text = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&text, &length);
    if (!out || !s.writeTo(out))
        std::abort();
    std::fclose(out);

    Settings back;
    readText(back, text, length);
    std::free(text);
    if (static_cast<const SettingsData&>(back) != s)
        std::abort();
    return 0;
}
