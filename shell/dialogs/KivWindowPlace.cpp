#include "shell/dialogs/KivWindowPlace.h"

#include <algorithm>

SKivRect KivPlaceOnScreen(int nWidth, int nHeight, const SKivRect& available, int nFrameWidth, int nFrameHeight)
{
    SKivRect place;
    // Never below one pixel, even on an area smaller than the frame.
    place.nWidth = std::max(1, std::min(nWidth, available.nWidth - nFrameWidth));
    place.nHeight = std::max(1, std::min(nHeight, available.nHeight - nFrameHeight));
    place.nLeft = available.nLeft + std::max(0, (available.nWidth - place.nWidth - nFrameWidth) / 2);
    place.nTop = available.nTop + std::max(0, (available.nHeight - place.nHeight - nFrameHeight) / 2);
    return place;
}
