// draw_assets <output-folder>
//
// Draws the viewer's pictures into <output-folder>: weather0.png to
// weather5.png, axis_title.png, their twice-as-large "@2x" PNGs, icon32.png
// and icon16.png, and the desktop icons icon48.png and icon256.png; and
// weather1.gif to weather4.gif, the falling precipitation animated, whose
// first frames are weather1.png to weather4.png. The animated pictures are
// put together by ImageMagick's convert, since Qt writes no GIF, and are
// read back with Qt to make sure that every frame is as drawn.
// Ends with a non-zero status when any picture cannot be written.

#include "tools/art/Artwork.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <vector>

namespace tropolux::art {
namespace {

const QString TahomaFile = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");

QTextStream& Err()
{
    static QTextStream stream(stderr);
    return stream;
}

bool WritePng(const QImage& image, const QString& path)
{
    QImageWriter writer(path, "png");
    if (!writer.write(image)) {
        Err() << "cannot write " << path << ": " << writer.errorString() << Qt::endl;
        return false;
    }
    return true;
}

// convert keeps a frame that comes with its own exact palette as it is, when
// told not to dither; a true-colour frame it would reduce on a coarser colour
// tree. Null when the frame has more colours than a GIF can hold.
QImage Indexed(const QImage& frame)
{
    const QImage straight = frame.convertToFormat(QImage::Format_ARGB32);
    QList<QRgb> palette;
    for (int y = 0; y < straight.height(); ++y) {
        for (int x = 0; x < straight.width(); ++x) {
            const QRgb pixel = straight.pixel(x, y);
            if (!palette.contains(pixel)) {
                if (palette.size() == 256)
                    return {};
                palette.append(pixel);
            }
        }
    }
    return straight.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

// convert takes the frames' one-bit transparency as it is; Qt's reader must
// then give back each frame pixel for pixel, with its 200 ms delay.
bool CheckGif(const std::vector<QImage>& frames, const QString& path)
{
    QImageReader reader(path, "gif");
    if (reader.imageCount() != static_cast<int>(frames.size())) {
        Err() << path << ": " << reader.imageCount() << " frames instead of " << frames.size()
              << Qt::endl;
        return false;
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Premultiplied, every transparent pixel is zero whatever colour it hides.
        const QImage read = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const int delay = reader.nextImageDelay();
        if (read.isNull() || read != frames[i].convertToFormat(QImage::Format_ARGB32_Premultiplied)) {
            Err() << path << ": frame " << i << " reads back changed" << Qt::endl;
            return false;
        }
        if (delay != FrameDelayMs) {
            Err() << path << ": frame " << i << " lasts " << delay << " ms" << Qt::endl;
            return false;
        }
    }
    return true;
}

bool WriteGif(const std::vector<QImage>& frames, const QString& path)
{
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        Err() << "no scratch folder for " << path << Qt::endl;
        return false;
    }
    // Each frame clears to transparent before the next, so that the falling
    // particles leave no trail; the animation loops for ever.
    QStringList arguments{QStringLiteral("+dither"),
                          QStringLiteral("-delay"), QString::number(FrameDelayMs / 10),
                          QStringLiteral("-dispose"), QStringLiteral("Background"),
                          QStringLiteral("-loop"), QStringLiteral("0")};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QString framePath = scratch.filePath(QStringLiteral("frame%1.png").arg(i));
        const QImage indexed = Indexed(frames[i]);
        if (indexed.isNull()) {
            Err() << path << ": frame " << i << " has more than 256 colours" << Qt::endl;
            return false;
        }
        if (!WritePng(indexed, framePath))
            return false;
        arguments << framePath;
    }
    arguments << (QStringLiteral("GIF:") + path);

    QProcess convert;
    convert.start(QStringLiteral("convert"), arguments);
    if (!convert.waitForFinished(60000) || convert.exitStatus() != QProcess::NormalExit
        || convert.exitCode() != 0) {
        Err() << "convert failed for " << path << ": " << convert.errorString() << ' '
              << convert.readAllStandardError() << Qt::endl;
        return false;
    }
    return CheckGif(frames, path);
}

int Run(const QString& folder)
{
    QDir out(folder);
    if (!out.mkpath(QStringLiteral("."))) {
        Err() << "cannot make folder " << folder << Qt::endl;
        return 1;
    }
    const int fontId = QFontDatabase::addApplicationFont(TahomaFile);
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    if (fontId < 0 || families.isEmpty()) {
        Err() << "cannot load " << TahomaFile << " (Debian package fonts-wine)" << Qt::endl;
        return 1;
    }

    bool ok = true;
    ok = WritePng(SunBehindCloud(), out.filePath(QStringLiteral("weather0.png"))) && ok;
    const Falling falling[] = {Falling::SmallDrops, Falling::LargeDrops, Falling::DropsAndSnow,
                               Falling::Snow};
    for (int i = 0; i < 4; ++i) {
        const std::vector<QImage> frames = FallingFrames(falling[i]);
        ok = WriteGif(frames, out.filePath(QStringLiteral("weather%1.gif").arg(i + 1))) && ok;
        // The viewer shows the first frame alone: as a PNG, its reader is
        // Qt's own, and the start needs no image plugin.
        ok = WritePng(frames.front(), out.filePath(QStringLiteral("weather%1.png").arg(i + 1))) && ok;
    }
    ok = WritePng(IcePellets(), out.filePath(QStringLiteral("weather5.png"))) && ok;
    ok = WritePng(AxisTitle(families.first()), out.filePath(QStringLiteral("axis_title.png")))
         && ok;
    // For screens scaled by 1.5 or 2: the still pictures drawn at twice the
    // size; the viewer shows only the first frame of an animated one.
    ok = WritePng(SunBehindCloud(2), out.filePath(QStringLiteral("weather0@2x.png"))) && ok;
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("weather%1@2x.png").arg(i + 1);
        ok = WritePng(FallingFrames(falling[i], 2).front(), out.filePath(name)) && ok;
    }
    ok = WritePng(IcePellets(2), out.filePath(QStringLiteral("weather5@2x.png"))) && ok;
    ok = WritePng(AxisTitle(families.first(), 2), out.filePath(QStringLiteral("axis_title@2x.png")))
         && ok;
    ok = WritePng(WindowIcon(32), out.filePath(QStringLiteral("icon32.png"))) && ok;
    ok = WritePng(WindowIcon(16), out.filePath(QStringLiteral("icon16.png"))) && ok;
    for (const int size : {48, 256})
        ok = WritePng(DesktopIcon(size), out.filePath(QStringLiteral("icon%1.png").arg(size))) && ok;
    return ok ? 0 : 1;
}

} // namespace
} // namespace tropolux::art

int main(int argc, char* argv[])
{
    // Drawing needs no screen; fonts need a GUI application all the same.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        tropolux::art::Err() << "usage: draw_assets <output-folder>" << Qt::endl;
        return 2;
    }
    return tropolux::art::Run(arguments.at(1));
}
