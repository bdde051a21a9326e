// A progress bar: a bordered box whose bar fills from the minimum to the
// maximum; each step draws it and presents a frame at once (the start-up
// screen shows one while the module loads).
#ifndef DISPLAY_PROGRESS_BAR_H
#define DISPLAY_PROGRESS_BAR_H

#include "display/view.h"

#include <cstdint>

class ProgressBar : public View {
public:
    // The bar at the minimum.  The colours and the border are set before
    // the first draw (black and none until then).
    ProgressBar(int x, int y, int width, int height, int minimum, int maximum);

    void setColor(int r, int g, int b, int a);
    void setBorderColor(int r, int g, int b, int a);
    void setBorderWidth(unsigned pixels);

    // One step up or down, then draw().
    virtual ProgressBar& operator++();
    virtual ProgressBar& operator--();
    virtual void draw();

    int32_t min, max, current;
    RGBA color = {0, 0, 0, 255};
    RGBA borderColor = {0, 0, 0, 255};
    uint32_t borderWidth = 0;
};

#endif
