// The three texture fonts of a render package, loaded as the screen keeps
// them: a table of glyph tables indexed 0 to 2.
#ifndef TESTS_DISPLAY_PACKAGE_FONTS_H
#define TESTS_DISPLAY_PACKAGE_FONTS_H

#include "display/txf_draw.h"
#include "tests/display/pak_files.h"

#include <cstring>
#include <string>
#include <vector>

class PackageFonts {
public:
    static constexpr int COUNT = 3;

    // Empty, with error() set, when a font is missing or refused.
    explicit PackageFonts(const PakFiles& pak)
    {
        static const char* const names[COUNT] = {"cfont-comfortaa.txf", "cfont-avatar.txf",
                                                 "cfont-symbols.txf"};
        for (int i = 0; i < COUNT; ++i) {
            std::string file;
            if (!pak.read(names[i], &file)) {
                error_ = std::string(names[i]) + " is missing";
                return;
            }
            // Glyph tables are read in place and must be 4-byte aligned.
            storage_[i].resize((file.size() + 3) / 4);
            std::memcpy(storage_[i].data(), file.data(), file.size());
            const char* why = nullptr;
            table_[i] = txf_font(storage_[i].data(), file.size(), &why);
            if (!table_[i]) {
                error_ = std::string(names[i]) + ": " + why;
                return;
            }
        }
    }

    const std::string& error() const { return error_; }
    const TxfHeader* const* table() const { return table_; }
    const TxfHeader* operator[](int i) const { return table_[i]; }

private:
    std::vector<uint32_t> storage_[COUNT];
    const TxfHeader* table_[COUNT] = {};
    std::string error_;
};

#endif
