// The package reader on arbitrary bytes: header, table of contents, every
// chunk, and every chunk read as a string table.
#include "data/cdi.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static void readStrings(const uint8_t* chunk, uint32_t size)
{
    CDIStringTable view;
    if (!cdi_initStringTable(&view, chunk, size))
        return;
    // Form 0 walks its strings; keep the walk short.
    uint32_t n = view.form == 0 && view.count > 64 ? 64 : view.count;
    for (uint32_t i = 0; i < n; ++i) {
        const char* s = cdi_string(&view, i);
        if (!s || s < reinterpret_cast<const char*>(chunk) ||
            s + std::strlen(s) >= reinterpret_cast<const char*>(chunk) + size)
            std::abort();
    }
    if (cdi_string(&view, view.count))
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return 0;
    CDIHeader h;
    CDIEntry* toc = cdi_readPakHeader(f, &h) ? cdi_loadPakTOC(f, &h) : nullptr;
    if (toc) {
        uint32_t count = cdi_entryCount(&h);
        for (uint32_t i = 0; i < count && i < 256; ++i) {
            uint8_t* chunk = cdi_loadPakChunk(f, &toc[i]);
            if (chunk && uint64_t(toc[i].offset) + toc[i].size > size)
                std::abort();
            if (chunk)
                readStrings(chunk, toc[i].size);
            std::free(chunk);
        }
        cdi_findAppId(toc, count, cdi_id('M', 'O', 'D', 'I'));
        std::free(toc);
    }
    std::fclose(f);
    // The input itself as a string-table chunk.
    readStrings(data, uint32_t(size));
    return 0;
}
