/*
 * Draws at the view's origin plus an offset: the index form needs an entry already loaded, the
 * name form has the image manager load it.
 */
#include "display/imageview.h"

#include "data/config.h"
#include "data/services.h"
#include "display/imagemgr.h"
#include "platform/error.h"

void ImageView::draw(const ImageInfo* info, int index, int dx, int dy)
{
    if (!info->image || index < 0 || index >= info->subImageCount)
        return;
    const SubImage& s = info->subImages[index];
    info->image->drawSubRect(x + dx, y + dy, s.x, s.y, s.width, s.height);
}

void ImageView::draw(uint16_t name, int dx, int dy)
{
    const SubImage* sub = nullptr;
    const ImageInfo* info = qel.imageMgr ? qel.imageMgr->imageInfo(name, &sub) : nullptr;
    // An entry can come back without a picture when decoding failed, so both pointers are tested
    // before the drawing below.
    if (!info || !info->image)
        errorFatal("Unable to load image \"%s\"", qel.config ? qel.config->symbolName(name) : "");
    if (sub)
        info->image->drawSubRect(x + dx, y + dy, sub->x, sub->y, sub->width, sub->height);
    else
        info->image->draw(x + dx, y + dy);
}
