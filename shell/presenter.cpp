/*
 * Runs the swap hook, when set, for each frame; the null presenter then counts it and may copy the
 * pixels just produced.
 */
#include "shell/presenter.h"

#include "shell/hooks.h"

#include <cstring>

void ScreenPresenter::present()
{
    if (shellHooks.screen.swapBuffers)
        shellHooks.screen.swapBuffers();
}

void NullPresenter::present()
{
    if (shellHooks.screen.swapBuffers)
        shellHooks.screen.swapBuffers();
    ++frames_;
    if (!keep_ || !shellHooks.screen.pixels)
        return;
    // Without pixels the earlier copy stays.
    if (const uint8_t* pixels = shellHooks.screen.pixels()) {
        image_.resize(size_t(WIDTH) * HEIGHT * 4);
        std::memcpy(image_.data(), pixels, image_.size());
    }
}
