#include "controls/Resources.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QRegularExpression>

static void initControlsResources()
{
    // The resources are compiled into this static library; registering them from
    // here makes the linker keep them for every program that loads one.
    static const bool done = [] {
        Q_INIT_RESOURCE(controls);
        return true;
    }();
    (void)done;
}

namespace {

QHash<int, QString>& stringTable()
{
    static QHash<int, QString> table;
    return table;
}

// The first existing file among the program's and the controls' resources of
// that kind and name, or an empty text.
QString findResource(const QString& kind, const QString& name)
{
    initControlsResources();
    for (const char* root : {":/", ":/controls/"})
        for (const char* suffix : {".xpm", ".png"}) {
            const QString path = QLatin1String(root) + kind + QLatin1Char('/') + name +
                                 QLatin1String(suffix);
            if (QFile::exists(path))
                return path;
        }
    return QString();
}

// The hot spot of an .xpm cursor: the fifth and sixth numbers of its header
// string ("w h colours chars x y"); (0, 0) when absent.
QPoint xpmHotSpot(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QPoint();
    static const QRegularExpression header(
        QStringLiteral("\"\\s*\\d+\\s+\\d+\\s+\\d+\\s+\\d+\\s+(\\d+)\\s+(\\d+)\\s*\""));
    const QRegularExpressionMatch match = header.match(QString::fromLatin1(file.readAll()));
    if (!match.hasMatch())
        return QPoint();
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

}  // namespace

void SetStringResource(int id, const QString& text)
{
    stringTable().insert(id, text);
}

QString LoadStringResource(int id)
{
    return stringTable().value(id);
}

bool LoadCursorResource(int id, QCursor* cursor)
{
    const QString path = findResource(QStringLiteral("cursor"), QString::number(id));
    if (path.isEmpty())
        return false;
    const QPixmap picture(path);
    if (picture.isNull())
        return false;
    const QPoint hotSpot = xpmHotSpot(path);
    *cursor = QCursor(picture, hotSpot.x(), hotSpot.y());
    return true;
}

QPixmap LoadIconResource(int id)
{
    const QString path = findResource(QStringLiteral("icon"), QString::number(id));
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QPixmap LoadBitmapResource(const QString& name)
{
    const QString path = findResource(QStringLiteral("bitmap"), name);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QList<QPixmap> MakeImageList(const QPixmap& strip, int width, int count, const QColor& transparent)
{
    QList<QPixmap> images;
    if (strip.isNull() || width <= 0)
        return images;
    QImage all = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent.rgb();
    for (int y = 0; y < all.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(all.scanLine(y));
        for (int x = 0; x < all.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    for (int i = 0; i < count && (i + 1) * width <= all.width(); ++i)
        images << QPixmap::fromImage(all.copy(i * width, 0, width, all.height()));
    return images;
}

QList<QPixmap> LoadCheckBoxImages()
{
    return MakeImageList(LoadBitmapResource(QStringLiteral("CHECKUNCHECK")), 16, 2,
                         QColor(255, 0, 0));
}
