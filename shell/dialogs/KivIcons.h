// The program's own pictures, drawn in code and addressed by their icon
// resource ids (3016..3094), so that the windows' logic can name pictures
// as numbers.
//
// Families: folders for groups (yellow normal, green input, blue I/O,
// orange output; a stack of two for an array; open when selected; a small
// gear for a group with a parser file), value types for options (check box,
// numbers, text, file, folder, choice), a lock for read-only options,
// drives for the directory browser, the settings window's icon, the
// progress dialog's levels and run states, switches, sort marks and the
// program's own icon.
#pragma once

#include <QIcon>
#include <QPixmap>

// 16 x 16 picture of an icon resource; an unknown id gives a blank picture.
QPixmap KivIconPixmap(int nResourceId, int nSize = 16);
QIcon KivIcon(int nResourceId);
