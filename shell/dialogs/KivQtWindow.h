// Opening a Qt window inside the screen (KivWindowPlace.h).
#pragma once

class QWidget;

// Gives the window the wanted size of its contents, or less where the
// screen's available area is smaller. A window without a parent is also
// centred on the area; a dialog over a parent is placed by the toolkit,
// which keeps a window that fits on the screen.
void KivOpenOnScreen(QWidget& window, int nWidth, int nHeight);
