// A view that shows named pictures of the image set, or their sub-images:
// the intro's story pages, the menus' frames, the final chamber's visions.
#ifndef DISPLAY_IMAGEVIEW_H
#define DISPLAY_IMAGEVIEW_H

#include "display/view.h"

class ImageInfo;

class ImageView : public View {
public:
    ImageView(int x, int y, int width, int height) : View(x, y, width, height) {}

    // Sub-image number index of a loaded picture at (dx, dy) in the view;
    // nothing for a picture without it.
    void draw(const ImageInfo* info, int index, int dx, int dy);
    // The picture or sub-image of a name at (dx, dy) in the view; a name
    // that gives no picture is the fatal error "Unable to load image".
    void draw(uint16_t name, int dx, int dy);
};

#endif
