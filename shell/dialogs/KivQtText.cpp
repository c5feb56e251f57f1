/*
 * Text crosses between Windows-1252 and QString by way of UTF-16, QString's own encoding.
 */
#include "shell/dialogs/KivQtText.h"

QString KivToQt(const CStdString& text)
{
    return QString::fromStdU16String(CStdString::ToWide(CStdString::CP_WINDOWS_1252, text));
}

CStdString KivFromQt(const QString& text)
{
    return CStdString::FromWide(CStdString::CP_WINDOWS_1252, text.toStdU16String());
}
