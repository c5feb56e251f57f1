// Text between the program (Windows-1252 CStdString) and Qt (QString).
#pragma once

#include "base/StdString.h"

#include <QString>

QString KivToQt(const CStdString& text);
CStdString KivFromQt(const QString& text);
