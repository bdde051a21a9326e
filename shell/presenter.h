// What ends each frame of the event loop.
//
// The window's presenter hands the frame to the window layer, which runs
// the music step and the screen layer's drawing and shows it.  Without a
// window the null presenter stands in: it runs the same frame work on the
// window layer's headless state, counts frames and can keep a copy of the
// 320x200 screen image that each frame showed.
#ifndef SHELL_PRESENTER_H
#define SHELL_PRESENTER_H

#include <cstdint>
#include <vector>

class Presenter {
public:
    virtual ~Presenter() {}
    virtual void present() = 0;
};

// screenSwapBuffers through the screen hooks.
class ScreenPresenter : public Presenter {
public:
    void present() override;
};

class NullPresenter : public Presenter {
public:
    static constexpr int WIDTH = 320, HEIGHT = 200;

    void present() override;

    // Keep a copy of the screen image at every frame (when there is one).
    void keepImage(bool on) { keep_ = on; }
    uint64_t frames() const { return frames_; }
    // RGBA, WIDTH x HEIGHT; empty until a frame was kept.
    const std::vector<uint8_t>& image() const { return image_; }

private:
    uint64_t frames_ = 0;
    bool keep_ = false;
    std::vector<uint8_t> image_;
};

#endif
