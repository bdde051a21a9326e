// The title sequence: the eight pieces of the title picture and how each
// appears, the little map of the realm with its script, and the beasts.
#include "frontend/intro.h"

#include "audio/sound.h"
#include "data/config.h"
#include "data/services.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "platform/error.h"
#include "shell/event.h"

#include <algorithm>
#include <utility>

// A rectangle of one picture into another, blended as the program-wide
// flag stands.
static void copyRect(Image* dst, int x, int y, const Image* src, int sx, int sy, int w, int h)
{
    // An empty rectangle is normal here: on the first subtitle step s is 1, so its lower half is 1
    // / 2 = 0 rows high.
    if (w > 0 && h > 0)
        image32_blitRect(&dst->img, x, y, &src->img, sx, sy, w, h, Image::blending);
}

// A timer interval from a setting; the timer cannot run faster than 1 ms.
static int intervalOf(int ms)
{
    return std::max(ms, 1);
}

//----------------------------------------------------------------------------
// Building the pieces

void IntroController::addTitle(int x, int y, int w, int h, AnimType kind, int delay,
                               int duration)
{
    AnimElement e;
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = h;
    e.kind = kind;
    e.delay = delay;
    e.duration = duration;
    titles.push_back(std::move(e));
}

// Queues the pieces in the order they appear, since updateTitle works through the list from index
// 0. binData must exist by now, because the signature's plots are taken from it.
void IntroController::initTitles()
{
    freeTitles();
    const int sting = soundDuration(SOUND_TITLE);
    addTitle(97, 0, 130, 16, SIGNATURE, 1000, 3000);
    addTitle(148, 17, 24, 4, AND, 1000, 100);
    addTitle(84, 31, 152, 1, BAR, 1000, 500);
    addTitle(86, 21, 148, 9, ORIGIN, 1000, 100);
    addTitle(133, 33, 54, 5, PRESENT, 0, 100);
    // The title takes as long to fill in as its sound lasts; a sound shorter than 1000 ms gives
    // 5000 ms instead.
    addTitle(59, 33, 202, 46, TITLE, 1000, sting < 1000 ? 5000 : sting);
    addTitle(40, 80, 240, 13, SUBTITLE, 1000, 100);
    addTitle(0, 96, 320, 96, MAP, 1000, 100);
    getTitleSourceData();
    title = 0;
    qel.eventHandler->setTimerInterval(intervalOf(qel.settings->titleSpeedOther));
}

// Gives each queued piece what updateTitle needs: its source pixels or plots, the step count at
// which it is complete, and a black canvas.
void IntroController::getTitleSourceData()
{
    const uint16_t name = ImageMgr::sym[IMG_TITLE];
    ImageInfo* info = qel.imageMgr ? qel.imageMgr->get(name) : nullptr;
    if (!info || !info->image)
        errorFatal("Unable to load image \"%s\"", qel.config ? qel.config->symbolName(name) : "");
    const Image* picture = info->image;

    for (AnimElement& e : titles) {
        // The signature and the bar are drawn from plots and plain fills, so they need no cut from
        // the picture.
        if (e.kind != SIGNATURE && e.kind != BAR) {
            e.source = Image::create(e.width, e.height);
            copyRect(e.source, 0, 0, picture, e.x, e.y, e.width, e.height);
        }
        switch (e.kind) {
        case SIGNATURE:
            e.plots = introbin_signature(binData->sigData, qel.imageMgr->vgaFlag);
            e.stepCount = int(e.plots.size());
            break;
        case BAR:
            e.stepCount = e.width;
            break;
        case TITLE:
            // The piece's top rows hold the piece that drops onto it, which
            // is copied whole at each step instead.
            for (int row = 0; row < e.source->height(); ++row)
                for (int col = row <= 5 ? 133 : 0; col < e.source->width(); ++col) {
                    RGBA c;
                    e.source->getPixel(col, row, c);
                    // Black pixels need no plot because the canvas is cleared to black before
                    // plotting. The 1 added to each coordinate skips the canvas border; the
                    // largest x, 201 + 1 = 202, still fits a byte.
                    if (c.r || c.g || c.b)
                        e.plots.push_back({uint8_t(col + 1), uint8_t(row + 1), c.r, c.g, c.b, c.a});
                }
            e.stepCount = int(e.plots.size());
            break;
        case MAP:
            // Empties the inside of the frame, 8 pixels in from each edge of the 320 x 96 piece;
            // updateTitle later fills it with the live map.
            e.source->fillRect(8, 8, 304, 80, 0, 0, 0, 0);
            e.stepCount = 20;
            break;
        default:
            // One step for each row, as these pieces slide in row by row; AND jumps straight to
            // its last step.
            e.stepCount = e.height;
            break;
        }
        delete e.canvas;
        e.canvas = Image::create(e.width + 2, e.height + 2);
        e.canvas->fill(Image::black);
    }
}

//----------------------------------------------------------------------------
// Advancing the current piece

void IntroController::skipTitles()
{
    skipTitlesFlag = true;
    soundStop();
}

// Frees what only the animation needed once the current piece is complete. The canvas stays,
// holding the finished picture.
void IntroController::compactTitle()
{
    AnimElement& e = titles[title];
    delete e.source;
    e.source = nullptr;
    e.plots.clear();
    e.plots.shrink_to_fit();
}

void IntroController::drawTitle()
{
    const AnimElement& e = titles[title];
    e.canvas->drawSubRect(e.x, e.y, 1, 1, e.width, e.height);
}

// Advances at most the current piece by one call's worth and draws it. Returns true while pieces
// remain, and false on the call that completes the last one and on any later call.
bool IntroController::updateTitle()
{
    if (title >= titles.size())
        return false;
    AnimElement& e = titles[title];
    const int now = int(getTicks());
    // A start time of 0 marks a piece not yet begun. With the skip flag set it stays 0, so elapsed
    // becomes the whole tick count and the delay no longer holds the piece back.
    if (e.step == 0 && !skipTitlesFlag && e.startTime == 0) {
        e.startTime = now;
        if (title == 0 && Image::screen)
            Image::screen->fill(Image::black);
    }
    const int elapsed = now - e.startTime;
    if (elapsed < e.delay)
        return true;
    float fraction = e.duration > 0 ? float(elapsed - e.delay) / float(e.duration) : 1.0f;
    if (fraction > 1.0f || skipTitlesFlag)
        fraction = 1.0f;
    // The bar, for example, has 152 steps over 500 ms after a delay of 1000 ms: at 1250 ms the
    // fraction is 0.5 and n is 76.
    const int n = int(fraction * float(e.stepCount));
    Image* canvas = e.canvas;
    const int h = e.height;

    switch (e.kind) {
    case SIGNATURE:
        for (; e.step < n; ++e.step) {
            const AnimPlot& p = e.plots[size_t(e.step)];
            canvas->fillRect(p.x, p.y, 2, 1, p.r, p.g, p.b, 255);
        }
        break;
    case AND:
        copyRect(canvas, 1, 1, e.source, 0, 0, e.width, h);
        e.step = e.stepCount;
        break;
    case BAR:
        while (e.step < n) {
            ++e.step;
            canvas->fillRect(1, 1, e.step, 1, 128, 0, 0, 255);
        }
        break;
    case ORIGIN:
    case PRESENT:
    case SUBTITLE:
    case MAP: {
        // One step a tick, and at most one every 100 ms, whatever the
        // duration.
        if (skipTitlesFlag) {
            e.step = e.stepCount;
        } else {
            ++e.step;
            // Moves the delay to 100 ms past the present, so the elapsed test above turns away
            // calls until then.
            e.delay = (now - e.startTime) + 100;
        }
        const int s = e.step;
        if (e.kind == ORIGIN) {
            // Rises from the bottom edge: the canvas is 11 high, so step 1 puts the top row at y =
            // 9 and step 9 has the whole piece at y = 1.
            copyRect(canvas, 1, canvas->height() - 1 - s, e.source, 0, 0, e.width, s);
        } else if (e.kind == PRESENT) {
            // Drops from the top edge, its lowest rows first: step 1 shows only source row 4.
            copyRect(canvas, 1, 1, e.source, 0, h - s, e.width, s);
        } else if (e.kind == SUBTITLE) {
            // Opens outwards from the middle. With h = 13, mid is 8; at step 13 the upper 7 rows
            // fill y 1 to 7 and the lower 6 fill y 8 to 13.
            const int half = s / 2, mid = h / 2 + 2;
            copyRect(canvas, 1, mid - (s - half), e.source, 0, 0, e.width, s - half);
            copyRect(canvas, 1, mid, e.source, 0, h - half, e.width, half);
        } else {
            // Held to 19, where each half is (19 + 1) * 8 = 160 pixels wide, the left one at x = 1
            // and the right one at x = 161.
            const int d = s >= e.stepCount ? e.stepCount - 1 : s;
            copyRect(canvas, 153 - 8 * d, 1, e.source, 0, 0, (d + 1) * 8, h);
            copyRect(canvas, 161, 1, e.source, (39 - d) * 8, 0, (d + 1) * 8, h);
            // The map behind the curtain, refreshed more than 62 ms apart
            // (duration holds the time of the last refresh).
            if (now > e.duration + 62) {
                // The map is drawn on the screen and copied from there into the source; y = 104 is
                // the piece's top, 96, plus the 8-pixel frame.
                drawMapStatic();
                if (Image::screen)
                    copyRect(e.source, 8, 8, Image::screen, 8, 104, 304, 80);
                e.duration = now + 62;
            }
            // Goes on after the two halves, filling the gap between their frame edges: 16 pixels
            // at x = 153 when d is 1, all 304 at x = 9 when d is 19.
            copyRect(canvas, 161 - 8 * d, 9, e.source, (20 - d) * 8, 8, 16 * d, 80);
        }
        break;
    }
    case TITLE: {
        if (e.step == 0 && !skipTitlesFlag)
            soundPlay(SOUND_TITLE);
        e.step = n;
        std::vector<AnimPlot>& plots = e.plots;
        const int count = int(plots.size());
        // Shuffles all the plots again on each call, so a different set of n pixels shows each
        // time until n reaches the full count. The random number must stay below count - i to keep
        // i + j inside the list.
        for (int i = 0; i + 1 < count; ++i)
            if (int j = qel_randomFx(count - i))
                std::swap(plots[size_t(i)], plots[size_t(i + j)]);
        // The previous call's pixels must go, since the new selection need not include them.
        canvas->fillRect(1, 1, e.width, h, 0, 0, 0, 255);
        for (int i = 0; i < n && i < count; ++i) {
            const AnimPlot& p = plots[size_t(i)];
            canvas->putPixel(p.x, p.y, p.r, p.g, p.b, p.a);
        }
        // Restores the strip whose columns were left out of the plots, so it stays solid while the
        // title fills in around it.
        copyRect(canvas, 73, 1, e.source, 72, 0, 58, 5);
        break;
    }
    }

    drawTitle();
    if (e.step < e.stepCount)
        return true;
    // Must come before the index moves on, as it works on the current piece.
    compactTitle();
    ++title;
    if (title >= titles.size()) {
        // The clamp keeps the divisor above 0 and the interval at 1 ms or more.
        qel.eventHandler->setTimerInterval(
            1000 / std::clamp(qel.settings->gameCyclesPerSecond, 1, 1000));
        skipTitlesFlag = true;
        return false;
    }
    qel.eventHandler->setTimerInterval(intervalOf(titles[title].kind == TITLE
                                                      ? qel.settings->titleSpeedRandom
                                                      : qel.settings->titleSpeedOther));
    return true;
}

//----------------------------------------------------------------------------
// The map and the beasts

void IntroController::preloadMap()
{
    if (!binData || !objectStateTable)
        return;
    for (const MapTile& t : binData->mapTiles)
        mapArea.loadTile(t);
    for (int i = 0; i < INTRO_OBJECT_COUNT; ++i)
        if (objectStateTable[i].tile.id != 0)
            mapArea.loadTile(objectStateTable[i].tile);
}

void IntroController::drawMapStatic()
{
    if (!binData)
        return;
    // The tiles are stored row by row: with 19 columns, index 20 is column 1 of row 1.
    for (int i = 0; i < IntroBinData::MAP_COLUMNS * IntroBinData::MAP_ROWS; ++i)
        mapArea.drawTile(binData->mapTiles[size_t(i)], i % IntroBinData::MAP_COLUMNS,
                         i / IntroBinData::MAP_COLUMNS);
}

void IntroController::drawMapAnimated()
{
    if (!objectStateTable)
        return;
    // Blending is a program-wide flag that copyRect also reads, so it is switched off again after
    // the figures.
    Image::enableBlend(1);
    for (int i = 0; i < INTRO_OBJECT_COUNT; ++i) {
        const IntroObject& o = objectStateTable[i];
        // A figure placed past the map's columns would be drawn over the
        // frame beside it.
        if (o.tile.id != 0 && o.x < mapArea.columns && o.y < mapArea.rows)
            mapArea.drawTile(o.tile, o.x, o.y);
    }
    Image::enableBlend(0);
}

void IntroController::drawMap()
{
    if (!binData || !objectStateTable)
        return;
    // The script moves the figures first; the ground is then redrawn over their old places before
    // they are drawn at the new ones.
    introbin_scriptTick(binData->mapScript, binData->scriptTiles, &script, objectStateTable);
    drawMapStatic();
    drawMapAnimated();
}

void IntroController::drawBeastie(int beast, int y, int frame)
{
    // A frame past the picture's sub-images is not drawn.
    if (beastiesImg)
        background.draw(beastiesImg, frame, beast == 0 ? 0 : 272, y);
}

void IntroController::drawBeasties()
{
    if (!binData || !beastiesImg)
        return;
    // Each table entry is a base frame to which the beast's own frame index is added. The cycles
    // must stay inside their tables, 128 entries for the first beast and 64 for the second.
    drawBeastie(0, beastieOffset, binData->beastie1Frames[beastie1Cycle] + beastie1FrameIndex);
    drawBeastie(1, beastieOffset, binData->beastie2Frames[beastie2Cycle] + beastie2FrameIndex);
    // A negative offset slides the beasts down one pixel per call until they rest at 0.
    if (beastieOffset < 0)
        ++beastieOffset;
}
