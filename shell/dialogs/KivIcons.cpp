#include "shell/dialogs/KivIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <map>

namespace {

// Group kinds of the folder pictures.
enum Kind
{
    NORMAL,
    INPUT,
    IO,
    OUTPUT
};

struct SFolder
{
    Kind kind;
    bool array;
    bool parser;
    bool open;
};

// Folder pictures by resource id: see the image tables of the tree and list
// controls (KivOptionTreeLogic.cpp, KivOptionListLogic.cpp).
const std::map<int, SFolder>& Folders()
{
    static const std::map<int, SFolder> folders = {
        {3021, {NORMAL, false, false, false}}, {3022, {NORMAL, true, false, false}},
        {3023, {NORMAL, false, false, true}},  {3024, {NORMAL, true, false, true}},
        {3026, {INPUT, false, false, false}},  {3027, {INPUT, true, false, false}},
        {3028, {INPUT, false, true, false}},   {3029, {INPUT, true, true, false}},
        {3030, {INPUT, false, false, true}},   {3031, {INPUT, true, false, true}},
        {3033, {INPUT, false, true, true}},    {3034, {INPUT, true, true, true}},
        {3035, {IO, false, false, false}},     {3036, {IO, true, false, false}},
        {3037, {IO, false, true, false}},      {3038, {IO, true, true, false}},
        {3039, {IO, false, false, true}},      {3040, {IO, true, false, true}},
        {3042, {IO, false, true, true}},       {3043, {IO, true, true, true}},
        {3044, {OUTPUT, false, false, false}}, {3045, {OUTPUT, true, false, false}},
        {3046, {OUTPUT, false, false, true}},  {3047, {OUTPUT, true, false, true}},
    };
    return folders;
}

QColor KindColour(Kind kind)
{
    switch (kind)
    {
    case INPUT:
        return QColor(96, 180, 84);
    case IO:
        return QColor(88, 140, 214);
    case OUTPUT:
        return QColor(232, 140, 60);
    default:
        return QColor(236, 196, 72);
    }
}

void DrawFolderShape(QPainter& p, QRectF r, const QColor& colour, bool open)
{
    const QColor edge = colour.darker(160);
    p.setPen(QPen(edge, 1));
    // Back with its tab.
    QPainterPath back;
    back.moveTo(r.left(), r.top() + 2);
    back.lineTo(r.left() + r.width() * 0.4, r.top() + 2);
    back.lineTo(r.left() + r.width() * 0.5, r.top() + 3.5);
    back.lineTo(r.right(), r.top() + 3.5);
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.setBrush(colour.darker(115));
    p.drawPath(back);
    // Front: flat when closed, tilted when open.
    QPolygonF front;
    if (open)
        front << QPointF(r.left() + 2.5, r.top() + 6.5) << QPointF(r.right() + 0.5, r.top() + 6.5)
              << QPointF(r.right() - 2, r.bottom()) << QPointF(r.left(), r.bottom());
    else
        front << QPointF(r.left(), r.top() + 5.5) << QPointF(r.right(), r.top() + 5.5) << QPointF(r.right(), r.bottom())
              << QPointF(r.left(), r.bottom());
    p.setBrush(open ? colour.lighter(125) : colour);
    p.drawPolygon(front);
}

void DrawArrow(QPainter& p, Kind kind, QRectF r)
{
    // A small white arrow on the folder's front: in, out or both ways.
    if (kind == NORMAL)
        return;
    p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const double y = r.bottom() - 3.5;
    const double x0 = r.left() + 3;
    const double x1 = r.right() - 3;
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
    if (kind == INPUT || kind == IO)
    {
        p.drawLine(QPointF(x1, y), QPointF(x1 - 2, y - 2));
        p.drawLine(QPointF(x1, y), QPointF(x1 - 2, y + 2));
    }
    if (kind == OUTPUT || kind == IO)
    {
        p.drawLine(QPointF(x0, y), QPointF(x0 + 2, y - 2));
        p.drawLine(QPointF(x0, y), QPointF(x0 + 2, y + 2));
    }
}

void DrawGear(QPainter& p, QPointF c)
{
    p.setPen(QPen(QColor(70, 50, 120), 1));
    p.setBrush(QColor(168, 128, 224));
    p.drawEllipse(c, 3.2, 3.2);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 1.1, 1.1);
}

void DrawFolder(QPainter& p, const SFolder& folder)
{
    const QColor colour = KindColour(folder.kind);
    if (folder.array)
    {
        DrawFolderShape(p, QRectF(3.5, 0.5, 12, 10), colour.lighter(110), false);
        DrawFolderShape(p, QRectF(0.5, 4.5, 12, 11), colour, folder.open);
        DrawArrow(p, folder.kind, QRectF(0.5, 4.5, 12, 11));
    }
    else
    {
        DrawFolderShape(p, QRectF(0.5, 1.5, 15, 13), colour, folder.open);
        DrawArrow(p, folder.kind, QRectF(0.5, 1.5, 15, 13));
    }
    if (folder.parser)
        DrawGear(p, QPointF(12, 4));
}

void DrawText(QPainter& p, const QColor& colour, const QString& text)
{
    QFont font;
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(0, 2, 16, 13), Qt::AlignCenter, text);
}

void DrawBadge(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour.lighter(170));
    p.drawRoundedRect(QRectF(0.5, 2.5, 15, 11), 2, 2);
}

void DrawCheckBox(QPainter& p, bool checked)
{
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    if (checked)
    {
        p.setPen(QPen(QColor(30, 140, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF() << QPointF(4.5, 8) << QPointF(7, 10.5) << QPointF(11.5, 5));
    }
}

void DrawFile(QPainter& p)
{
    p.setPen(QPen(QColor(90, 90, 110), 1));
    p.setBrush(Qt::white);
    QPolygonF page;
    page << QPointF(3.5, 0.5) << QPointF(10, 0.5) << QPointF(13.5, 4) << QPointF(13.5, 15.5) << QPointF(3.5, 15.5);
    p.drawPolygon(page);
    p.drawPolyline(QPolygonF() << QPointF(10, 0.5) << QPointF(10, 4) << QPointF(13.5, 4));
    p.setPen(QPen(QColor(150, 160, 200), 1));
    for (int y = 7; y <= 13; y += 2)
        p.drawLine(QPointF(5.5, y + 0.5), QPointF(11.5, y + 0.5));
}

// A directory path option: a grey-blue folder with a path's slash on it,
// unlike the groups' yellow and coloured folders.
void DrawDirectoryPath(QPainter& p)
{
    DrawFolderShape(p, QRectF(0.5, 1.5, 15, 13), QColor(176, 192, 214), false);
    p.setPen(QPen(QColor(30, 50, 110), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 13), QPointF(10, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 50, 110));
    p.drawEllipse(QPointF(4, 12.5), 0.9, 0.9);
}

void DrawChoice(QPainter& p)
{
    p.setPen(QPen(QColor(80, 80, 120), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 3.5, 15, 9));
    p.setBrush(QColor(200, 208, 236));
    p.drawRect(QRectF(9.5, 3.5, 6, 9));
    p.setBrush(QColor(60, 60, 100));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF() << QPointF(10.5, 6.5) << QPointF(15, 6.5) << QPointF(12.75, 9.5));
    p.setPen(QPen(QColor(120, 120, 140), 1));
    p.drawLine(QPointF(2.5, 8), QPointF(7.5, 8));
}

void DrawLock(QPainter& p)
{
    p.setPen(QPen(QColor(110, 90, 30), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
    p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
    p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
    p.setPen(QPen(QColor(120, 90, 20), 1));
    p.setBrush(QColor(230, 186, 60));
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1.5, 1.5);
    p.setBrush(QColor(90, 70, 20));
    p.drawEllipse(QPointF(8, 11), 1.2, 1.2);
}

void DrawPencil(QPainter& p)
{
    // Faint: an option the user may change.
    p.setOpacity(0.45);
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(QColor(250, 220, 120));
    p.drawPolygon(QPolygonF() << QPointF(3, 13) << QPointF(4, 10) << QPointF(11.5, 2.5) << QPointF(13.5, 4.5)
                              << QPointF(6, 12));
    p.setOpacity(1.0);
}

void DrawDrive(QPainter& p, int nId)
{
    if (nId == 3017)
    {
        // CD-ROM: a disc.
        p.setPen(QPen(QColor(110, 110, 130), 1));
        p.setBrush(QColor(214, 220, 236));
        p.drawEllipse(QPointF(8, 8), 7, 7);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 2, 2);
        return;
    }
    p.setPen(QPen(QColor(80, 80, 90), 1));
    p.setBrush(QColor(190, 194, 204));
    p.drawRoundedRect(QRectF(0.5, 5.5, 15, 7), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    switch (nId)
    {
    case 3020: // network: a cable below
        p.setPen(QPen(QColor(50, 90, 170), 1.5));
        p.drawLine(QPointF(8, 12.5), QPointF(8, 15.5));
        p.drawLine(QPointF(3, 15.5), QPointF(13, 15.5));
        break;
    case 3019: // removable: a slot
        p.setBrush(QColor(60, 60, 70));
        p.drawRect(QRectF(3, 8, 7, 1.5));
        break;
    case 3018: // other
        p.setBrush(QColor(120, 120, 130));
        p.drawRect(QRectF(3, 8, 3, 2));
        break;
    default: // fixed: a green light
        p.setBrush(QColor(40, 190, 60));
        p.drawEllipse(QPointF(12.5, 9), 1.3, 1.3);
        break;
    }
}

void DrawWindowIcon(QPainter& p)
{
    // A window with a tree on the left and a list on the right.
    p.setPen(QPen(QColor(50, 70, 120), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 1.5, 15, 13));
    p.setBrush(QColor(70, 110, 190));
    p.drawRect(QRectF(0.5, 1.5, 15, 3));
    p.setPen(QPen(QColor(236, 196, 72), 2));
    p.drawLine(QPointF(2.5, 7), QPointF(4.5, 7));
    p.drawLine(QPointF(4, 10), QPointF(6, 10));
    p.drawLine(QPointF(4, 13), QPointF(6, 13));
    p.setPen(QPen(QColor(130, 130, 150), 1));
    p.drawLine(QPointF(7.5, 4.5), QPointF(7.5, 14.5));
    for (int y = 7; y <= 13; y += 3)
        p.drawLine(QPointF(9, y), QPointF(14, y));
}

void DrawRoot(QPainter& p)
{
    // The root of the options: a cabinet with two drawers.
    p.setPen(QPen(QColor(60, 80, 130), 1));
    p.setBrush(QColor(120, 150, 210));
    p.drawRect(QRectF(2.5, 0.5, 11, 15));
    p.setBrush(QColor(220, 228, 244));
    p.drawRect(QRectF(4.5, 2.5, 7, 5));
    p.drawRect(QRectF(4.5, 8.5, 7, 5));
    p.setPen(QPen(QColor(60, 80, 130), 1.5));
    p.drawLine(QPointF(7, 5), QPointF(9, 5));
    p.drawLine(QPointF(7, 11), QPointF(9, 11));
}

// A level of the progress dialog: a coloured disc; a hidden level is pale
// and crossed out.
void DrawLevel(QPainter& p, int nLevel, bool bHidden)
{
    static const QColor colours[5] = {QColor(250, 250, 250), QColor(60, 180, 70), QColor(240, 210, 40),
                                      QColor(220, 50, 40), QColor(20, 20, 20)};
    QColor fill = colours[nLevel];
    if (bHidden)
        fill.setAlpha(70);
    p.setPen(QPen(QColor(90, 90, 90, bHidden ? 90 : 255), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    if (bHidden)
    {
        p.setPen(QPen(QColor(120, 120, 120), 1.5));
        p.drawLine(QPointF(3, 13), QPointF(13, 3));
    }
}

// The progress dialog's window: a bar; while running a turning wheel
// (frame 0..7), red while a cancel is requested; after the run a mark in
// the colour of the highest message level.
void DrawWheel(QPainter& p, int nFrame, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i)
    {
        QColor c = colour;
        c.setAlpha(i == nFrame ? 255 : 60 + 15 * ((i - nFrame + 8) % 8));
        p.setBrush(c);
        const double angle = i * 3.14159265 / 4;
        p.drawEllipse(QPointF(8 + 5 * std::cos(angle), 8 + 5 * std::sin(angle)), 1.6, 1.6);
    }
}

void DrawStopped(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(4.5, 8), QPointF(7, 11));
    p.drawLine(QPointF(7, 11), QPointF(11.5, 4.5));
}

void DrawSwitch(QPainter& p, int nState)
{
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(nState == 2 ? QColor(210, 210, 210) : Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    if (nState == 0)
        return;
    p.setPen(QPen(nState == 2 ? QColor(120, 120, 120) : QColor(30, 130, 40), 2));
    p.drawLine(QPointF(4.5, 8), QPointF(7, 10.5));
    p.drawLine(QPointF(7, 10.5), QPointF(11.5, 5));
}

void DrawSortMark(QPainter& p, int nState)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    if (nState == 0)
        p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
    else if (nState == 1)
        p.drawPolygon(QPolygonF({QPointF(4, 11), QPointF(12, 11), QPointF(8, 5)}));
    else
        p.drawPolygon(QPolygonF({QPointF(4, 5), QPointF(12, 5), QPointF(8, 11)}));
}

// The program's own icon: a page with an arrow into a cup (the converter).
void DrawAppIcon(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 8, 11));
    p.setPen(QPen(QColor(140, 140, 140), 1));
    for (int y = 4; y <= 10; y += 2)
        p.drawLine(QPointF(3, y + 0.5), QPointF(8, y + 0.5));
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(8.5, 8.5, 6, 6), 1.5, 1.5);
}

bool DrawExtra(QPainter& p, int nId)
{
    if (nId >= 3063 && nId <= 3072)
    {
        // 3063/3064 error, 3065/3066 fatal, 3067.. internal, normal, warning.
        static const int levels[10] = {3, 3, 4, 4, 0, 0, 1, 1, 2, 2};
        DrawLevel(p, levels[nId - 3063], (nId - 3063) % 2 == 1);
        return true;
    }
    if (nId >= 3073 && nId <= 3080)
    {
        DrawWheel(p, nId - 3073, QColor(210, 50, 40));
        return true;
    }
    if (nId >= 3082 && nId <= 3089)
    {
        DrawWheel(p, nId - 3082, QColor(40, 110, 200));
        return true;
    }
    switch (nId)
    {
    case 3081:
        DrawWheel(p, -1, QColor(140, 140, 140));
        return true;
    case 3090:
        DrawStopped(p, QColor(60, 170, 70));
        return true;
    case 3091:
        DrawStopped(p, QColor(230, 190, 30));
        return true;
    case 3092:
        DrawStopped(p, QColor(210, 50, 40));
        return true;
    case 3095:
        DrawSwitch(p, 1);
        return true;
    case 3096:
        DrawSwitch(p, 0);
        return true;
    case 3097:
        DrawSwitch(p, 2);
        return true;
    case 3001:
        DrawSortMark(p, 1);
        return true;
    case 3002:
        DrawSortMark(p, 2);
        return true;
    case 3003:
        DrawSortMark(p, 0);
        return true;
    case 3049:
        DrawAppIcon(p, QColor(240, 210, 60));
        return true;
    case 3050:
    case 3051:
    case 128:
        DrawAppIcon(p, QColor(40, 110, 200));
        return true;
    case 3025:
        DrawFolder(p, {NORMAL, false, false, true});
        return true;
    case 3032:
        DrawFolder(p, {INPUT, false, false, true});
        return true;
    case 3041:
        DrawFolder(p, {IO, false, false, true});
        return true;
    case 3048:
        DrawFolder(p, {OUTPUT, false, false, true});
        return true;
    default:
        return false;
    }
}

void Draw(QPainter& p, int nId)
{
    if (DrawExtra(p, nId))
        return;
    const auto& folders = Folders();
    const auto it = folders.find(nId);
    if (it != folders.end())
    {
        DrawFolder(p, it->second);
        return;
    }
    switch (nId)
    {
    case 3093:
        DrawRoot(p);
        break;
    case 3094:
        DrawWindowIcon(p);
        break;
    case 3016:
    case 3017:
    case 3018:
    case 3019:
    case 3020:
        DrawDrive(p, nId);
        break;
    case 3053:
        DrawChoice(p);
        break;
    case 3054:
        DrawDirectoryPath(p);
        break;
    case 3055:
        DrawCheckBox(p, false);
        break;
    case 3056:
        DrawFile(p);
        break;
    case 3057:
        DrawBadge(p, QColor(70, 150, 160));
        DrawText(p, QColor(20, 80, 90), "1.5");
        break;
    case 3058:
        DrawBadge(p, QColor(60, 110, 200));
        DrawText(p, QColor(20, 50, 130), "12");
        break;
    case 3059:
        DrawBadge(p, QColor(170, 100, 170));
        DrawText(p, QColor(100, 30, 100), "ab");
        break;
    case 3060:
        DrawCheckBox(p, true);
        break;
    case 3061:
        DrawLock(p);
        break;
    case 3062:
        DrawPencil(p);
        break;
    default:
        break;
    }
}

} // namespace

QPixmap KivIconPixmap(int nResourceId, int nSize)
{
    QPixmap pixmap(nSize, nSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(nSize / 16.0, nSize / 16.0);
    Draw(painter, nResourceId);
    return pixmap;
}

QIcon KivIcon(int nResourceId)
{
    static std::map<int, QIcon> cache;
    auto it = cache.find(nResourceId);
    if (it != cache.end())
        return it->second;
    QIcon icon;
    icon.addPixmap(KivIconPixmap(nResourceId, 16));
    icon.addPixmap(KivIconPixmap(nResourceId, 32));
    return cache.emplace(nResourceId, icon).first->second;
}
