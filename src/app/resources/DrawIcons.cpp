// Draws the application's pictures (the tool bar icons and the about box's
// icon) as PNG files into the folder given on the command line. The artwork is
// our own: simple shapes, so that the build needs no picture files.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// Side of the square canvas in pixels. Only the tile and the image size follow it: the drawings
// use fixed coordinates for 64, so changing this value alone does not scale them.
constexpr int kSize = 64;

// The tile spans 4 to 60 both ways, and the gradient runs over that same height. The painter keeps
// the tile's outline pen and gradient brush afterwards, so a caller sets its own before drawing on
// top.
void roundTile(QPainter& p, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(0, 4, 0, kSize - 4);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(bottom.darker(130), 2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(4, 4, kSize - 8, kSize - 8), 12, 12);
}

void drawImport(QPainter& p)
{
    roundTile(p, QColor(0x8F, 0xC8, 0xFF), QColor(0x2E, 0x7B, 0xD6));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The shaft ends at y 34, two pixels inside the head that starts at 32, so no seam shows
    // between them.
    p.drawRect(QRectF(27, 14, 10, 20));
    QPolygonF arrow;
    arrow << QPointF(18, 32) << QPointF(46, 32) << QPointF(32, 46);
    p.drawPolygon(arrow);
    p.drawRect(QRectF(16, 48, 32, 4));
}

void drawAccounts(QPainter& p)
{
    roundTile(p, QColor(0xFF, 0xF1, 0xC9), QColor(0xE0, 0xA8, 0x3C));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5A, 0x3D, 0x1E));
    p.drawEllipse(QRectF(24, 14, 16, 16));
    QPainterPath body;
    body.moveTo(16, 50);
    // With the ends at y 50 and both control points at 30, the curve peaks at 35, which leaves a
    // gap below the head's lower edge at 30.
    body.cubicTo(16, 30, 48, 30, 48, 50);
    body.closeSubpath();
    p.drawPath(body);
}

void drawDistributor(QPainter& p)
{
    roundTile(p, QColor(0xD5, 0xF5, 0xD0), QColor(0x3C, 0x9A, 0x3A));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 32), QPointF(30, 32));
    p.drawLine(QPointF(30, 32), QPointF(46, 18));
    p.drawLine(QPointF(30, 32), QPointF(46, 32));
    p.drawLine(QPointF(30, 32), QPointF(46, 46));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Drawn after the lines so that the dot covers the round cap at the left end of the stem.
    p.drawEllipse(QPointF(16, 32), 5, 5);
}

void drawMover(QPainter& p)
{
    roundTile(p, QColor(0xFF, 0xE0, 0xA8), QColor(0xD9, 0x82, 0x1E));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xF6, 0xE0));
    p.drawRoundedRect(QRectF(12, 20, 40, 28), 3, 3);
    p.drawRect(QRectF(12, 16, 16, 6));
    // The tile's lower colour again, so the arrow looks cut out of the folder.
    p.setBrush(QColor(0xD9, 0x82, 0x1E));
    QPolygonF arrow;
    arrow << QPointF(22, 30) << QPointF(36, 30) << QPointF(36, 25) << QPointF(46, 34) << QPointF(36, 43)
          << QPointF(36, 38) << QPointF(22, 38);
    p.drawPolygon(arrow);
}

void drawPermissions(QPainter& p)
{
    roundTile(p, QColor(0xE4, 0xE4, 0xE4), QColor(0x70, 0x70, 0x78));
    p.setPen(QPen(QColor(0xF5, 0xC5, 0x18), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree from three o'clock, counter-clockwise, so
    // this is the upper half circle. Its ends at y 24 run under the lock's body, which is painted
    // next.
    p.drawArc(QRectF(20, 12, 24, 24), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF5, 0xC5, 0x18));
    p.drawRoundedRect(QRectF(16, 26, 32, 24), 4, 4);
    p.setBrush(QColor(0x50, 0x40, 0x10));
    p.drawEllipse(QPointF(32, 36), 4, 4);
    p.drawRect(QRectF(30, 38, 4, 7));
}

void drawArchiver(QPainter& p)
{
    roundTile(p, QColor(0xE8, 0xD8, 0xFF), QColor(0x7A, 0x4C, 0xC8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF3, 0xEC, 0xFF));
    p.drawRect(QRectF(18, 12, 28, 40));
    p.setBrush(QColor(0x4A, 0x2C, 0x88));
    // Five pairs of teeth, at y 14, 20, 26, 32 and 38, the right one 3 lower than the left. The
    // last ends at 44, inside the pull that starts at 40.
    for (int y = 14; y < 40; y += 6) {
        p.drawRect(QRectF(30, y, 4, 3));
        p.drawRect(QRectF(34, y + 3, 4, 3));
    }
    p.drawRoundedRect(QRectF(28, 40, 10, 10), 2, 2);
}

void drawWorkgroup(QPainter& p)
{
    roundTile(p, QColor(0xCF, 0xE8, 0xFF), QColor(0x3B, 0x5F, 0x9A));
    p.setPen(Qt::NoPen);
    const QColor faces[] = {QColor(0xFF, 0xFF, 0xFF), QColor(0xDD, 0xEE, 0xFF), QColor(0xBB, 0xD6, 0xF5)};
    const QPointF heads[] = {QPointF(22, 24), QPointF(42, 24), QPointF(32, 30)};
    // The order matters: the third figure stands lower and in the middle, and is painted last so
    // that it overlaps the other two.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(faces[i]);
        p.drawEllipse(heads[i], 6, 6);
        p.drawEllipse(QRectF(heads[i].x() - 10, heads[i].y() + 8, 20, 16));
    }
}

void drawServer(QPainter& p)
{
    roundTile(p, QColor(0xE0, 0xE6, 0xEE), QColor(0x4E, 0x5A, 0x6A));
    for (int i = 0; i < 3; ++i) {
        // Gives 14, 27 and 40: units 10 high with gaps of 3.
        const qreal y = 14 + i * 13;
        p.setPen(QPen(QColor(0x30, 0x38, 0x44), 1));
        p.setBrush(QColor(0xF6, 0xF8, 0xFA));
        p.drawRoundedRect(QRectF(14, y, 36, 10), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2E, 0xC4, 0x4A));
        p.drawEllipse(QPointF(44, y + 5), 2, 2);
    }
}

void drawHelp(QPainter& p)
{
    p.setPen(QPen(QColor(0x1F, 0x5F, 0xB0), 2));
    // The gradient's centre lies up and left of the disc's centre (32, 32), which puts the
    // highlight there.
    QRadialGradient g(QPointF(26, 22), 34);
    g.setColorAt(0, QColor(0xA8, 0xD4, 0xFF));
    g.setColorAt(1, QColor(0x2A, 0x74, 0xD0));
    p.setBrush(g);
    p.drawEllipse(QRectF(6, 6, 52, 52));
    QPainterPath mark;
    mark.moveTo(24, 25);
    mark.cubicTo(24, 14, 42, 14, 42, 24);
    mark.cubicTo(42, 31, 32, 31, 32, 39);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    // The path is open, and a brush left set would fill the hook of the question mark.
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 48), 3.5, 3.5);
}

void drawAppIcon(QPainter& p)
{
    roundTile(p, QColor(0x7F, 0xD0, 0xC0), QColor(0x1E, 0x6E, 0x7A));
    p.setPen(Qt::NoPen);
    const QColor people[] = {QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xE9, 0x9E), QColor(0xC8, 0xF2, 0xFF)};
    for (int i = 0; i < 3; ++i) {
        // Centres at 16, 32 and 48; bodies 14 wide leave gaps of 2.
        const qreal x = 16 + i * 16;
        p.setBrush(people[i]);
        p.drawEllipse(QPointF(x, 24), 6, 6);
        p.drawRoundedRect(QRectF(x - 7, 32, 14, 18), 6, 6);
    }
}

bool save(const QDir& dir, const char* name, const std::function<void(QPainter&)>& draw)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the area around the drawing must be cleared first.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // file is written.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    return image.save(dir.filePath(QString::fromLatin1(name)), "PNG");
}

} // namespace

// Exits with 2 for a wrong argument count, 1 when the folder or a picture cannot be written, and 0
// on success. The first failure stops the run, and pictures already written stay.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kav_draw_icons FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path()))
        return 1;
    // The file names must match those in kFiles of Pictures.cpp, which looks the pictures up by
    // name.
    const struct
    {
        const char* file;
        void (*draw)(QPainter&);
    } pictures[] = {
        {"importicon.png", drawImport},       {"photoID.png", drawAccounts},    {"chevy-v8-cap.png", drawDistributor},
        {"folderMigicon.png", drawMover},     {"bpconsole.png", drawPermissions}, {"zip-icon.png", drawArchiver},
        {"wgmicon.png", drawWorkgroup},       {"LionServer.png", drawServer},   {"Help-icon.png", drawHelp},
        {"Kavrelun64icon.png", drawAppIcon},
    };
    for (const auto& pic : pictures) {
        if (!save(dir, pic.file, pic.draw)) {
            std::fprintf(stderr, "kav_draw_icons: cannot write %s\n", pic.file);
            return 1;
        }
    }
    return 0;
}
