/*
 * Paints the whole bar afresh on each draw; a step changes the count and redraws at once, while
 * the setters only store values for the next draw.
 */
#include "display/progress_bar.h"

#include "display/screen_allegro.h"

#include <cmath>
#include <memory>

ProgressBar::ProgressBar(int x_, int y_, int w, int h, int minimum, int maximum)
    : View(x_, y_, w, h), min(minimum), max(maximum), current(minimum)
{
}

void ProgressBar::setColor(int r, int g, int b, int a)
{
    color = RGBA{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

void ProgressBar::setBorderColor(int r, int g, int b, int a)
{
    borderColor = RGBA{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

void ProgressBar::setBorderWidth(unsigned pixels)
{
    borderWidth = pixels;
}

ProgressBar& ProgressBar::operator++()
{
    ++current;
    draw();
    return *this;
}

ProgressBar& ProgressBar::operator--()
{
    --current;
    draw();
    return *this;
}

void ProgressBar::draw()
{
    std::unique_ptr<Image> bar(Image::create(width, height));
    // Fills the whole box, so the part not yet reached shows the border colour too; the stored
    // alpha is ignored.
    bar->fill(RGBA{borderColor.r, borderColor.g, borderColor.b, 255});
    // Signed, so that a border too wide for the box gives a negative inner width instead of
    // wrapping.
    const int border = int(borderWidth);
    // A bar whose range is empty stays empty.
    double fraction = max > min ? double(current - min) / double(max - min) : 0.0;
    // Whole pixels between the borders: width 100, border 2, range 0 to 4 and current 1 give 0.25
    // * 96 = 24.
    double length = std::trunc(fraction * double(width - 2 * border));
    if (length > 0)
        bar->fillRect(border, border, int(std::fmin(length, double(width))), height - 2 * border,
                      color.r, color.g, color.b, 255);
    bar->draw(x, y);
    update();
    screenSwapBuffers();
}
