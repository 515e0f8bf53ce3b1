#include "tools/art/Artwork.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace tropolux::art {
namespace {

struct CloudColours {
    QColor top;
    QColor bottom;
    QColor edge;
};

// One cloud blue for pictures 1 to 5, so that switching between them changes
// only what falls.
const CloudColours WeatherCloud{QColor(0x9C, 0xC8, 0xF2), QColor(0x4A, 0x86, 0xD2),
                                QColor(0x23, 0x58, 0xA0)};
const CloudColours FairCloud{QColor(0xE4, 0xEA, 0xF1), QColor(0x9C, 0xAE, 0xC2),
                             QColor(0x5E, 0x72, 0x8A)};
const CloudColours IconCloud{QColor(0xFF, 0xFF, 0xFF), QColor(0xC4, 0xC4, 0xC4),
                             QColor(0x6C, 0x6C, 0x6C)};

const QColor DropFill(0x2A, 0x74, 0xE0);
const QColor DropEdge(0x12, 0x3E, 0x8C);
const QColor FlakeInk(0x1E, 0x5A, 0xB4);
const QColor PelletFill(0xC4, 0xE2, 0xFF);
const QColor PelletEdge(0x22, 0x52, 0x94);
const QColor IconDrop(0x1A, 0x28, 0x50);
const QColor IconDropTail(0x60, 0x6E, 0x92);

// The cloud of pictures 1 to 5. What falls comes out of its flat base at
// FallTop and stays whole above FallBottom; FallLeft and FallRight keep it
// from showing beside the base's rounded ends.
const QRectF WeatherCloudBox(6.5, 2.5, 62, 27);
constexpr int FallTop = 30;
constexpr int FallBottom = WeatherHeight;
constexpr int FallLeft = 10;
constexpr int FallRight = 65;

QImage Canvas(int width, int height, const QColor& ground, int scale = 1)
{
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    return image;
}

// A cumulus outline from three puffs on a rounded base, filling box.
QPainterPath CloudPath(const QRectF& box)
{
    const qreal w = box.width();
    const qreal h = box.height();
    const qreal x = box.left();
    const qreal y = box.top();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(x, y + 0.46 * h, w, 0.54 * h), 0.27 * h, 0.27 * h);
    auto puff = [&](qreal cx, qreal cy, qreal r) {
        path.addEllipse(QPointF(x + cx * w, y + cy * h), r * h, r * h);
    };
    puff(0.26, 0.60, 0.36);
    puff(0.50, 0.44, 0.44);
    puff(0.74, 0.58, 0.34);
    return path.simplified();
}

void DrawCloud(QPainter& painter, const QRectF& box, const CloudColours& colours)
{
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0.0, colours.top);
    shade.setColorAt(1.0, colours.bottom);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colours.edge, 1.0));
    painter.setBrush(shade);
    painter.drawPath(CloudPath(box));
}

// A falling drop: round below, pointed above, tip at the top.
QPainterPath DropPath(QPointF tip, qreal radius, qreal length)
{
    const QPointF centre = tip + QPointF(0, length - radius);
    const qreal reach = length - radius;
    const qreal angle = std::asin(std::min(1.0, radius / reach)) * 180.0 / std::numbers::pi;
    QPainterPath path(tip);
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
               angle, -(180.0 + 2 * angle));
    path.closeSubpath();
    return path;
}

// Small drops are solid; larger ones get an edge and a glint so that they
// read as water rather than as blots.
void DrawDrop(QPainter& painter, QPointF tip, qreal radius, qreal length)
{
    const bool large = radius >= 2.5;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(large ? QPen(DropEdge, 1.0) : Qt::NoPen);
    painter.setBrush(large ? DropFill : DropEdge);
    painter.drawPath(DropPath(tip, radius, length));
    if (large) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 190));
        const QPointF centre = tip + QPointF(0, length - radius);
        painter.drawEllipse(centre + QPointF(-radius * 0.35, -radius * 0.2), radius * 0.3,
                            radius * 0.42);
    }
}

// Snowflakes and pellets are set pixel by pixel: at this size a drawn star
// smears into a grey blot. '#' takes ink, 'o' fill, 'w' white, '.' nothing.
using Sprite = std::vector<const char*>;

void DrawSprite(QPainter& painter, QPoint topLeft, const Sprite& rows, const QColor& ink,
                const QColor& fill = QColor())
{
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; rows[r][c] != '\0'; ++c) {
            const char cell = rows[r][c];
            if (cell == '.')
                continue;
            const QColor colour = cell == '#' ? ink : cell == 'o' ? fill : QColor(Qt::white);
            painter.fillRect(QRect(topLeft.x() + c, topLeft.y() + r, 1, 1), colour);
        }
    }
}

const Sprite Flake{
    "...#...",
    ".#.#.#.",
    "..###..",
    "###.###",
    "..###..",
    ".#.#.#.",
    "...#...",
};

const Sprite BigFlake{
    "....#....",
    ".#..#..#.",
    "..#.#.#..",
    "...###...",
    "####.####",
    "...###...",
    "..#.#.#..",
    ".#..#..#.",
    "....#....",
};

const Sprite Pellet{
    "#####",
    "#woo#",
    "#ooo#",
    "#ooo#",
    "#####",
};

const Sprite SmallPellet{
    "####",
    "#wo#",
    "#oo#",
    "####",
};

// The icon's drops lean with the wind, tail up and to the right.
const Sprite SlantedDrop{
    "....o",
    "...#.",
    "..##.",
    ".###.",
    "####.",
    "####.",
    ".##..",
};

enum class Shape { SmallDrop, MediumDrop, LargeDrop, Flake, BigFlake };

int HeightOf(Shape shape)
{
    switch (shape) {
    case Shape::SmallDrop: return 5;
    case Shape::MediumDrop: return 8;
    case Shape::LargeDrop: return 11;
    case Shape::Flake: return static_cast<int>(Flake.size());
    case Shape::BigFlake: return static_cast<int>(BigFlake.size());
    }
    return 0;
}

void DrawParticle(QPainter& painter, Shape shape, int x, int top)
{
    switch (shape) {
    case Shape::SmallDrop:
        DrawDrop(painter, QPointF(x + 0.5, top), 1.6, 5.0);
        break;
    case Shape::MediumDrop:
        DrawDrop(painter, QPointF(x + 0.5, top), 2.6, 8.0);
        break;
    case Shape::LargeDrop:
        DrawDrop(painter, QPointF(x + 0.5, top), 3.6, 11.0);
        break;
    case Shape::Flake:
        DrawSprite(painter, QPoint(x - 3, top), Flake, FlakeInk);
        break;
    case Shape::BigFlake:
        DrawSprite(painter, QPoint(x - 4, top), BigFlake, FlakeInk);
        break;
    }
}

struct Particle {
    Shape shape;
    int x;          // centre column, pixels
    int phase;      // top below FallTop in the first frame, modulo the period, pixels
};

// The particles repeat downward every period pixels and fall one period in
// FrameCount frames. Small drops fall slowest, snow a little faster, rain
// fastest.
struct Pattern {
    int period;
    std::vector<Particle> particles;
};

Pattern PatternOf(Falling kind)
{
    using enum Shape;
    switch (kind) {
    case Falling::SmallDrops:
        return {10,
                {{SmallDrop, 16, 0}, {SmallDrop, 23, 4}, {SmallDrop, 30, 1}, {SmallDrop, 37, 5},
                 {SmallDrop, 44, 2}, {SmallDrop, 51, 6}, {SmallDrop, 58, 3}}};
    case Falling::LargeDrops:
        return {20,
                {{LargeDrop, 19, 0}, {LargeDrop, 28, 9}, {LargeDrop, 37, 2}, {LargeDrop, 46, 11},
                 {LargeDrop, 55, 4}}};
    case Falling::DropsAndSnow:
        return {20,
                {{MediumDrop, 17, 0}, {Flake, 17, 10}, {Flake, 27, 5}, {MediumDrop, 27, 15},
                 {MediumDrop, 37, 2}, {Flake, 37, 12}, {Flake, 47, 7}, {MediumDrop, 47, 17},
                 {MediumDrop, 57, 4}, {Flake, 57, 14}}};
    case Falling::Snow:
        return {15,
                {{BigFlake, 17, 0}, {BigFlake, 27, 8}, {BigFlake, 37, 3}, {BigFlake, 47, 11},
                 {BigFlake, 57, 6}}};
    }
    return {};
}

// GIF knows only whole transparency: pixels with some cover are laid on the
// panel's white, in a few steps of cover so that a frame keeps well within
// the GIF's 256 colours.
QImage FlattenOnWhite(const QImage& image)
{
    constexpr int CoverSteps = 6;
    QImage flat = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < flat.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(flat.scanLine(y));
        for (int x = 0; x < flat.width(); ++x) {
            if (qAlpha(line[x]) == 255)
                continue;
            const int a = (qAlpha(line[x]) * CoverSteps + 127) / 255 * 255 / CoverSteps;
            if (a == 0) {
                line[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            auto over = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            line[x] = qRgb(over(qRed(line[x])), over(qGreen(line[x])), over(qBlue(line[x])));
        }
    }
    return flat;
}

// The icon's 16 colours: transparent, greys for the cloud, blues for the drops.
const QList<QRgb> IconPalette{
    qRgba(0, 0, 0, 0),   qRgb(255, 255, 255), qRgb(240, 240, 240), qRgb(224, 224, 224),
    qRgb(208, 208, 208), qRgb(192, 192, 192), qRgb(168, 168, 168), qRgb(140, 140, 140),
    qRgb(112, 112, 112), qRgb(84, 84, 84),    qRgb(26, 40, 80),    qRgb(52, 68, 110),
    qRgb(96, 110, 146),  qRgb(150, 160, 186), qRgb(200, 206, 222), qRgb(0, 0, 0)};

// Half-covered pixels become solid or vanish, every other takes the nearest
// palette colour.
QImage ToIconPalette(const QImage& image)
{
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    QImage indexed(image.size(), QImage::Format_Indexed8);
    indexed.setColorTable(IconPalette);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = straight.pixel(x, y);
            int best = 0;
            int bestDistance = std::numeric_limits<int>::max();
            for (int i = 1; qAlpha(pixel) >= 128 && i < IconPalette.size(); ++i) {
                const int dr = qRed(pixel) - qRed(IconPalette[i]);
                const int dg = qGreen(pixel) - qGreen(IconPalette[i]);
                const int db = qBlue(pixel) - qBlue(IconPalette[i]);
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            indexed.setPixel(x, y, static_cast<uint>(best));
        }
    }
    return indexed;
}

} // namespace

QImage SunBehindCloud(int scale)
{
    QImage image = Canvas(WeatherWidth, WeatherHeight, Qt::white, scale);
    QPainter painter(&image);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const QPointF sun(29.5, 25.5);
    const qreal radius = 13.0;
    painter.setPen(QPen(QColor(0xFF, 0xB4, 0x00), 2.4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        const qreal a = i * std::numbers::pi / 6.0 + std::numbers::pi / 12.0;
        const QPointF dir(std::cos(a), std::sin(a));
        painter.drawLine(sun + dir * (radius + 3.5), sun + dir * (radius + 8.5));
    }
    QRadialGradient glow(sun - QPointF(4, 4), radius * 1.6);
    glow.setColorAt(0.0, QColor(0xFF, 0xF4, 0x9C));
    glow.setColorAt(1.0, QColor(0xFF, 0xC8, 0x00));
    painter.setPen(QPen(QColor(0xE8, 0x9C, 0x00), 1.0));
    painter.setBrush(glow);
    painter.drawEllipse(sun, radius, radius);

    DrawCloud(painter, QRectF(27.5, 29.5, 42, 26), FairCloud);
    return image.convertToFormat(QImage::Format_RGB32);
}

std::vector<QImage> FallingFrames(Falling kind, int scale)
{
    const Pattern pattern = PatternOf(kind);
    const int step = pattern.period / FrameCount;
    std::vector<QImage> frames;
    for (int frame = 0; frame < FrameCount; ++frame) {
        QImage image = Canvas(WeatherWidth, WeatherHeight, Qt::transparent, scale);
        QPainter painter(&image);
        painter.scale(scale, scale);
        painter.setClipRect(QRect(FallLeft, FallTop, FallRight - FallLeft, FallBottom - FallTop));
        for (const Particle& p : pattern.particles) {
            const int height = HeightOf(p.shape);
            const int first = FallTop + (p.phase + frame * step) % pattern.period - pattern.period;
            for (int top = first; top + height <= FallBottom; top += pattern.period) {
                // Particles slide out of the cloud, but the first frame is
                // also the still picture and shows only whole ones.
                const bool hidden = top + height <= FallTop;
                const bool emerging = top < FallTop;
                if (!hidden && !(emerging && frame == 0))
                    DrawParticle(painter, p.shape, p.x, top);
            }
        }
        painter.setClipping(false);
        DrawCloud(painter, WeatherCloudBox, WeatherCloud);
        painter.end();
        frames.push_back(FlattenOnWhite(image));
    }
    return frames;
}

QImage IcePellets(int scale)
{
    QImage image = Canvas(WeatherWidth, WeatherHeight, Qt::white, scale);
    QPainter painter(&image);
    painter.scale(scale, scale);
    const std::array<QPoint, 6> pellets{QPoint(16, 33), QPoint(38, 34), QPoint(56, 32),
                                        QPoint(26, 45), QPoint(48, 46), QPoint(35, 56)};
    const std::array<QPoint, 5> smallPellets{QPoint(27, 35), QPoint(46, 37), QPoint(16, 50),
                                             QPoint(58, 52), QPoint(22, 58)};
    for (const QPoint& p : pellets)
        DrawSprite(painter, p, Pellet, PelletEdge, PelletFill);
    for (const QPoint& p : smallPellets)
        DrawSprite(painter, p, SmallPellet, PelletEdge, PelletFill);
    DrawCloud(painter, WeatherCloudBox, WeatherCloud);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage AxisTitle(const QString& fontFamily, int scale)
{
    QFont font(fontFamily);
    font.setPixelSize(13 * scale);
    font.setHintingPreference(QFont::PreferFullHinting);
    // Hinted bitmap-like glyphs at 13 px; at twice the size there are
    // pixels enough for smooth ones.
    if (scale == 1)
        font.setStyleStrategy(QFont::NoAntialias);
    const QString text = QStringLiteral("Fallgeschwindigkeit in m/s");
    const QFontMetrics metrics(font);

    // Lay the line out flat and turn it afterwards: a quarter turn of a
    // finished image moves whole pixels and keeps the hinted glyphs sharp.
    QImage flat(AxisTitleHeight * scale, AxisTitleWidth * scale, QImage::Format_RGB32);
    flat.fill(QColor(0xBF, 0xBF, 0xBF));
    QPainter painter(&flat);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int x = (AxisTitleHeight * scale - metrics.horizontalAdvance(text)) / 2;
    const int baseline = (AxisTitleWidth * scale - metrics.ascent() - metrics.descent()) / 2
                         + metrics.ascent();
    painter.drawText(x, baseline, text);
    painter.end();
    return flat.transformed(QTransform().rotate(-90));
}

QImage WindowIcon(int size)
{
    QImage image = Canvas(size, size, Qt::transparent);
    QPainter painter(&image);
    if (size >= 32) {
        // Hand-set drops: a smooth slanted teardrop breaks up at this size.
        for (const QPoint topLeft : {QPoint(6, 21), QPoint(13, 24), QPoint(20, 21), QPoint(26, 24)})
            DrawSprite(painter, topLeft, SlantedDrop, IconDrop, IconDropTail);
        DrawCloud(painter, QRectF(1.5, 1.5, 29, 17), IconCloud);
    } else {
        // Too small for shapes: each drop is a dark head with a faint tail.
        const std::array<QPoint, 5> heads{QPoint(3, 13), QPoint(7, 13), QPoint(11, 13),
                                          QPoint(5, 15), QPoint(9, 15)};
        for (const QPoint& head : heads) {
            painter.fillRect(QRect(head, QSize(1, 1)), IconDrop);
            painter.fillRect(QRect(head + QPoint(1, -1), QSize(1, 1)), IconDropTail);
        }
        DrawCloud(painter, QRectF(0.5, 1.5, 15, 9), IconCloud);
    }
    painter.end();
    return ToIconPalette(image);
}

QImage DesktopIcon(int size)
{
    QImage image = Canvas(size, size, Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Drawn on the window icon's 32-pixel grid, so that both show one picture.
    painter.scale(size / 32.0, size / 32.0);
    for (const QPointF tip : {QPointF(11, 20), QPointF(18, 23), QPointF(25, 20), QPointF(30.5, 23)}) {
        painter.save();
        painter.translate(tip);
        // Tip up and to the right: the drops fall with the wind.
        painter.rotate(30);
        painter.setPen(QPen(IconDropTail, 0.5));
        painter.setBrush(IconDrop);
        painter.drawPath(DropPath(QPointF(0, 0), 1.9, 7.0));
        painter.restore();
    }
    DrawCloud(painter, QRectF(1.5, 1.5, 29, 17), IconCloud);
    painter.end();
    return image;
}

} // namespace tropolux::art
