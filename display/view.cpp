/*
 * Keeps a view's rectangle in image and in display pixels, and its one inverted highlight. The
 * constructor and reinit derive the display rectangle from the image rectangle and the current
 * scale. highlight stores a rectangle and inverts it through update; unhighlight runs the same
 * inversion again to restore the pixels, then forgets it.
 */
#include "display/view.h"

ViewScreen viewScreen;

const RGBA fontColor[FONT_COLOR_COUNT] = {
    {153, 153, 153, 255}, {102, 102, 102, 255}, {51, 51, 51, 255},     // grey
    {102, 102, 255, 255}, {51, 51, 204, 255}, {51, 51, 51, 255},       // blue
    {255, 102, 255, 255}, {204, 51, 204, 255}, {51, 51, 51, 255},      // purple
    {102, 255, 102, 255}, {0, 153, 0, 255}, {51, 51, 51, 255},         // green
    {255, 102, 102, 255}, {204, 51, 51, 255}, {51, 51, 51, 255},       // red
    {255, 255, 51, 255}, {204, 153, 51, 255}, {51, 51, 51, 255},       // yellow
    {255, 255, 255, 255}, {204, 204, 204, 255}, {68, 68, 68, 255},     // white
    {0, 0, 0, 255},                                                    // background
    {0, 0, 0, 0}, {0, 0, 0, 0},                                        // transparent
    {0, 0, 102, 255},                                                  // selected row
};

int view_scale()
{
    // A view area not yet set up counts as scale 1.
    int s = viewScreen.aspectH / 200;
    // Integer division gives whole scales: an area 480 high is shown at 2.
    return s < 1 ? 1 : s;
}

View::View(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h)
{
    View::reinit();
}

void View::reinit()
{
    const int s = view_scale();
    const int screenH = Image::screen ? Image::screen->height() : 200;
    screenX = x * s;
    // Image y runs down and display y up, so the lower edge is what counts: y 8 and height 176 in
    // an image of 200 at scale 2 give 32.
    screenY = (screenH - height - y) * s;
    screenWidth = width * s;
    screenHeight = height * s;
}

void View::clear()
{
    unhighlight();
    if (Image::screen)
        Image::screen->fillRect(x, y, width, height, 0, 0, 0, 255);
}

void View::update()
{
    if (highlightW > 0 && Image::screen)
        Image::screen->drawHighlight(x + highlightX, y + highlightY, highlightW, highlightH);
}

void View::update(int, int, int, int)
{
    View::update();
}

void View::highlight(int hx, int hy, int w, int h)
{
    setHighlight(hx, hy, w, h);
    update(highlightX, highlightY, highlightW, highlightH);
}

void View::unhighlight()
{
    // Has to run before the size is zeroed, as update inverts the stored rectangle.
    update(highlightX, highlightY, highlightW, highlightH);
    highlightW = highlightH = 0;
}

void View::setHighlight(int hx, int hy, int w, int h)
{
    highlightX = int16_t(hx);
    highlightY = int16_t(hy);
    highlightW = int16_t(w);
    highlightH = int16_t(h);
}
