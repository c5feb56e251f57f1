// Where a window opens on the screen, without the toolkit.
//
// A window asks for the size its contents want (the settings window 800 x
// 400, the main dialog 460 x 200, ...). A small screen, or a large scale
// factor (at a factor of 2 an 800-pixel-wide screen offers 400 pixels), can
// offer less: the window then opens as large as the screen's available area
// allows, so that all of it, frame and title bar included, is on the screen
// and can be moved and resized from there. Sizes are in the toolkit's
// device-independent pixels.
#pragma once

struct SKivRect
{
    int nLeft = 0;
    int nTop = 0;
    int nWidth = 0;
    int nHeight = 0;
};

// The place of a window whose contents want nWidth x nHeight: the contents'
// size (the wanted one, or smaller where the area is smaller) and the top
// left corner of its frame, centred on the available area. nFrameWidth and
// nFrameHeight are what the frame adds around the contents (the title bar
// included).
SKivRect KivPlaceOnScreen(int nWidth, int nHeight, const SKivRect& available, int nFrameWidth, int nFrameHeight);
