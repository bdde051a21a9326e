// qeltool's readers of outside text: package manifests and chunk ids.
//
// Every manifest line that parses must give an entry that says what the
// line said, and every chunk id that parses must be written back as text
// that parses to the same id.

#include "tools/qeltool/qeltool.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

static void checkIdRoundTrip(const std::string& text)
{
    uint32_t id;
    if (!parseChunkId(text, &id))
        return;
    uint32_t again;
    if (!parseChunkId(formatChunkId(id), &again) || again != id)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    checkIdRoundTrip(text);

    std::vector<ManifestEntry> entries;
    int line = 0;
    std::string err = parseManifest(text, "base/", &entries, &line);
    if (!err.empty() && line <= 0)
        std::abort();
    int previous = 0;
    for (const ManifestEntry& e : entries) {
        if (e.line <= previous || e.path.empty() || (e.named && e.name.empty()))
            std::abort();
        previous = e.line;
        if (!e.named)
            checkIdRoundTrip(formatChunkId(e.id));
    }
    return 0;
}
