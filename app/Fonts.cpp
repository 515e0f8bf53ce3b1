#include "app/Fonts.h"
#include "util/ThreadPriority.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <fontconfig/fontconfig.h>

namespace tropolux {

namespace {

const QString FontFolder = QStringLiteral("/usr/share/wine/fonts/");

struct Families {
    QString small;  // for the default size
    QString scalable;
    // The default size's font is a bitmap with a single 13 px strike: on a
    // screen scaled above 1 Qt would set those small glyphs inside scaled
    // spacing. Tahoma, drawn to the same metrics, takes its place there.
    bool smallScales = false;
};

Families& LoadedFamilies()
{
    static Families families{QStringLiteral("DejaVu Sans Condensed"),
                             QStringLiteral("DejaVu Sans Condensed")};
    return families;
}

QString LoadFamily(const QString& file)
{
    if (!QFile::exists(FontFolder + file))
        return {};
    const int id = QFontDatabase::addApplicationFont(FontFolder + file);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

} // namespace

FontConfigurationAhead::FontConfigurationAhead()
    : reading_([] {
          // Below the window's thread and the X server, which reach each
          // other meanwhile.
          RunBelowWindow();
          FcInit();
      })
{
    KeepOffCallersCore(reading_);
}

FontConfigurationAhead::~FontConfigurationAhead()
{
    wait();
}

void FontConfigurationAhead::wait()
{
    if (reading_.joinable())
        reading_.join();
}

void LoadDesignFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    Families& families = LoadedFamilies();
    if (const QString family = LoadFamily(QStringLiteral("ms_sans_serif.ttf")); !family.isEmpty())
        families.small = family;
    // Only the regular face: the bold file of this free Tahoma renders thin
    // and wide here, while the bold that Qt derives from the regular one
    // keeps Tahoma's narrow metrics and looks bold.
    if (const QString family = LoadFamily(QStringLiteral("tahoma.ttf")); !family.isEmpty())
        families.scalable = family;
    families.smallScales = qGuiApp && qGuiApp->devicePixelRatio() > 1.0;
}

QFont FontOf(DesignFont font)
{
    const Families& families = LoadedFamilies();
    QFont result;
    switch (font) {
    case DesignFont::Default:
        if (families.smallScales) {
            // 8 pt at 96 dpi, the bitmap's size.
            result = QFont(families.scalable);
            result.setPixelSize(11);
        } else {
            result = QFont(families.small);
            result.setPixelSize(13);
        }
        break;
    case DesignFont::Medium:
        result = QFont(families.scalable);
        result.setPixelSize(13);
        break;
    case DesignFont::LargeBold:
        result = QFont(families.scalable);
        result.setPixelSize(18);
        result.setBold(true);
        break;
    case DesignFont::HugeBold:
        result = QFont(families.scalable);
        result.setPixelSize(24);
        result.setBold(true);
        break;
    }
    result.setStyleStrategy(QFont::PreferMatch);
    return result;
}

void DrawDefaultFontAhead()
{
    // Printable ASCII and what German adds, a line at a time: a glyph is
    // drawn, and kept for the font, only where the picture has room for it.
    static const QStringList lines{
        QStringLiteral(" !\"#$%&'()*+,-./0123456789:;<=>?@"),
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"),
        QStringLiteral("abcdefghijklmnopqrstuvwxyz{|}~"),
        QStringLiteral("ÄÖÜäöüß…–„“”°µ×·"),
    };
    QImage scratch(480, 24, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    painter.setFont(QGuiApplication::font());
    for (const QString& line : lines)
        painter.drawText(4, 18, line);
}

QFont FittedFont(QFont font, const QString& sample, int width)
{
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(sample) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

} // namespace tropolux
