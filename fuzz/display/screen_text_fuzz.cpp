// Fuzz target of the message area's writer: texts from the played game's
// files and from modules (conversations, portal messages) reach it with
// every control character, so the word wrap, the scrolling, backspace,
// column skips and colour codes must keep the write position inside the
// area and every glyph inside the screen image, and the text sink must get
// lines that fit the screen.
//
// Input: a flag byte (bit 0 castle talk, bit 1 the text colours on, bits
// 4-7 the starting line), a byte for the starting column (mod 17), then the
// text, written three ways: as it is, centred, and at a cell.
#include "display/screen.h"

#include "data/services.h"
#include "data/settings.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "fuzz/display/fuzz_bytes.h"

#include <cstdlib>
#include <string>

namespace {

struct Fixture {
    Screen screen{};
    ImageInfo charset;
    Settings settings;

    Fixture()
    {
        charset.image = Image::create(8, 256 * 8);
        for (int i = 0; i < 8 * 256 * 8; ++i)
            charset.image->pixels()[i] = RGBA{uint8_t(i), uint8_t(i >> 3), 255, 255};
        Image::screen = Image::create(320, 200);
        screen.charset = &charset;
        screen.textBuffer = new char[SCREEN_TEXT_BUFFER];
        screen.textColor = SCREEN_TEXT_PLAIN;
        qel.screen = &screen;
        qel.settings = &settings;
        screenSetTextSink([](const char*, size_t n, void*) {
            if (n > 40)
                std::abort();
        }, nullptr);
    }
};

void checkPosition(int32_t line, int32_t col)
{
    if (line < 0 || line > 11 || col < 0 || col > 16)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture f;
    FuzzBytes in{data, size};
    const uint8_t flags = in.u8();
    int32_t line = (flags >> 4) % 12, col = in.u8() % 17;
    uint8_t castleTalk = flags & 1;
    f.settings.textColorization = (flags & 2) != 0;
    f.screen.textColor = SCREEN_TEXT_PLAIN;
    screenGame.line = &line;
    screenGame.col = &col;
    screenGame.castleTalk = &castleTalk;
    const std::string text(reinterpret_cast<const char*>(in.p), in.n);

    screenMessageN(text.data(), int(text.size()));
    checkPosition(line, col);
    screenMessageCenter(text.c_str(), flags & 3);
    checkPosition(line, col);
    screenTextAt(col + 24, line + 12, "%s", text.c_str());
    screenPrompt();
    checkPosition(line, col);
    screenFlushText();

    screenGame = ScreenGameLink();
    return 0;
}
