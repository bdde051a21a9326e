// Enlarging and reducing pictures on the CPU by integer factors.
//
// The dungeon view draws objects at different distances with scaleUp (the
// 16x16 tile picture enlarged) and scaleDown (halved).  Beside point
// enlargement there are the edge-smoothing enlargers 2xSaI and Scale2x and
// a 3x edge enlarger.  A picture may hold several frames of equal height
// stacked vertically; the smoothing enlargers take the rows below a pixel
// from its own frame only, so that frames do not bleed into each other.
//
// Every operation returns a new picture owned by the caller and leaves the
// source unchanged; null when the result cannot be made (a factor below 1,
// a result past 65535 pixels on a side, or no memory).  Main thread only.
#ifndef DISPLAY_SCALE_H
#define DISPLAY_SCALE_H

#include "display/image.h"

// Enlarges `scale` times; frames (0 counts as 1) is the number of frames
// stacked in the picture.  With filter set, an even scale first runs 2xSaI
// passes, halving the scale each time, for as long as the scale before
// halving was a multiple of 4 (2: one pass, 4: two, 8: three, 6: one then
// 3).  What remains is 1 (a copy, or the smoothed picture), 3 (the 3x edge
// enlargement) or anything else (point enlargement).
Image* scaleUp(const Image* image, int scale, int frames, int filter);

// A (w / factor) x (h / factor) picture of the top-left pixel of each
// factor x factor block.
Image* scaleDown(const Image* image, int factor);

// Nearest-neighbour: every pixel becomes a scale x scale block.  Frames play
// no part; the argument is kept so that the enlargers share one form.
Image* scalePoint(const Image* image, int scale, int frames);

// The 2xSaI enlargement; scale must be 2.
Image* scale2xSaI(const Image* image, int scale, int frames);

// Scale 2: the Scale2x enlargement; scale 3: the 3x edge enlargement.
// Other scales give null.
Image* scaleScale2x(const Image* image, int scale, int frames);

// The votes of 2xSaI on whole pixel values: GetResult1 is -1 when C and D
// both equal A, 1 when neither equals A and both equal B, else 0;
// GetResult2 is its negative.
int _2xSaI_GetResult1(uint32_t A, uint32_t B, uint32_t C, uint32_t D);
int _2xSaI_GetResult2(uint32_t A, uint32_t B, uint32_t C, uint32_t D);

// Equal only when all four channels are equal.
bool colorEqual(RGBA a, RGBA b);
// (a + b) >> 1 on each channel, alpha included.
RGBA colorAverage(RGBA a, RGBA b);

#endif
