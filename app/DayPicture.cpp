#include "app/DayPicture.h"

#include "chart/AxisScales.h"
#include "data/CellNumbering.h"
#include "chart/ChartPixels.h"
#include "data/ClassSpans.h"
#include "data/SamplingArea.h"
#include "readings/DropReadings.h"
#include "readings/WeatherCode.h"

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tropolux {

namespace {

const QColor BarColour(0x3A, 0x78, 0xC3);
// Neighbouring bars touch; the marked one stands out by its own colour.
const QColor MarkedBarColour(0x12, 0x2F, 0x5C);
const QColor SumColour(0x1B, 0x78, 0x37);
const QColor ParticleColour(0x50, 0x50, 0x50);
const QColor MarkColour(0xFF, 0xE0, 0x66);
const QColor MarkPointer(0xB0, 0x70, 0x00);
const QColor UnreadableColour(0xD0, 0x10, 0x10);
// Readings beyond physical bounds: drawn as they are, but not in the bars'
// blue, and left out of the sums.
const QColor ImplausibleColour(0xE0, 0x82, 0x14);
const QColor AxisColour(0x60, 0x60, 0x60);
const QColor GridColour(0xE4, 0xE4, 0xE4);
const QColor OutlineColour(0xD4, 0xD4, 0xD4);
// The drops' values: the rain rate over the bars, the panels below.
const QColor RainRateColour(0xD9, 0x5F, 0x02);
const QColor ReflectivityColour(0x7B, 0x32, 0x94);
const QColor DiameterColour(0x1B, 0x9E, 0x77);
const QColor InterceptColour(0xB8, 0x86, 0x0B);
// The marked interval's N(D) beside the spectrum.
const QColor ConcentrationColour(0x08, 0x51, 0x9C);

constexpr int SideMargin = 64;
constexpr int StripHeight = 12;
constexpr int SpectrumLegendWidth = 150;
// The marked interval's table and N(D) beside the spectrum: the column's
// width, the table's lines (its heading, the eight readings, the area on up
// to three), and the room left of the plot for its decades' captions.
constexpr int IntervalColumnWidth = 210;
constexpr int IntervalTableLines = 12;
constexpr int ConcentrationLabelWidth = 38;

QColor Rgb(std::uint32_t rgb)
{
    return QColor::fromRgb(rgb);
}

// An axis caption: whole numbers without decimals, others with at most two.
QString Number(double value)
{
    const QLocale locale;
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return locale.toString(qint64(value));
    QString text = locale.toString(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

QString StartText(int startMinute)
{
    if (startMinute < 0)
        return QStringLiteral("??:??");
    return QStringLiteral("%1:%2").arg(startMinute / 60, 2, 10, QLatin1Char('0')).arg(startMinute % 60, 2, 10, QLatin1Char('0'));
}

// The strip's legend: each weather class, then the unreadable files and
// the implausible readings.
QStringList LegendNames()
{
    QStringList names;
    for (int i = 0; i < WeatherClassCount; ++i)
        names << WeatherClassName(WeatherClass(i));
    names << QStringLiteral("nicht lesbar") << QStringLiteral("unplausibel");
    return names;
}

// The width of a legend entry: its box, a gap, its name and the space
// before the next.
int LegendEntryWidth(const QFontMetrics& metrics, const QString& name)
{
    return metrics.height() - 4 + 4 + metrics.horizontalAdvance(name) + 14;
}


// The chart's class geometry, stretched onto the matrix rectangle: the
// same shown cells, spans and ticks as the main window's, each class bound
// on the pixel that its stretched position names.
class MatrixMap {
public:
    MatrixMap(const ChartLayout& layout, const QRect& target) : target_(target)
    {
        const CellPlacement& bottomLeft = layout.Klasse[1];
        const CellPlacement& topRight = layout.Klasse[KlasseNumber(ShownVelocityClasses, ShownDiameterClasses)];
        left_ = bottomLeft.Left;
        right_ = topRight.Left + topRight.Width - 1;
        top_ = topRight.Top;
        bottom_ = bottomLeft.Top + bottomLeft.Height - 1;
    }

    double x(double layoutX) const { return target_.left() + (layoutX - left_) / (right_ - left_) * (target_.width() - 1); }
    double y(double layoutY) const { return target_.top() + (layoutY - top_) / (bottom_ - top_) * (target_.height() - 1); }
    QRect cell(const CellPlacement& cell) const
    {
        return QRect(QPoint(qRound(x(cell.Left)), qRound(y(cell.Top))),
                     QPoint(qRound(x(cell.Left + cell.Width - 1)), qRound(y(cell.Top + cell.Height - 1))));
    }
    QPoint toLayout(QPoint point) const
    {
        return QPoint(qRound(left_ + double(point.x() - target_.left()) / (target_.width() - 1) * (right_ - left_)),
                      qRound(top_ + double(point.y() - target_.top()) / (target_.height() - 1) * (bottom_ - top_)));
    }

private:
    QRect target_;
    double left_ = 0, right_ = 1, top_ = 0, bottom_ = 1;
};

// Pixel columns of interval i on the axis: from the one its start names to
// the one before its end's, at least one.
std::pair<int, int> Columns(const TimeAxis& axis, int startMinute)
{
    const int from = int(std::floor(axis.xOfMinute(startMinute)));
    const int to = std::max(from, int(std::floor(axis.xOfMinute(startMinute + IntervalMinutes))) - 1);
    return {from, to};
}

double ValueY(const QRect& plot, double value, double top)
{
    const double share = std::clamp(value / top, 0.0, 1.0);
    return plot.bottom() + 1 - share * plot.height();
}

// One line of text placed in a box as QPainter's drawText would place it,
// without the layout that the box form makes: a picture holds some sixty
// captions, and the day course is drawn within a frame.
void Text(QPainter& painter, const QRect& box, int flags, const QString& text)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int width = metrics.horizontalAdvance(text);
    int x = box.left();
    if (flags & Qt::AlignRight)
        x = box.right() + 1 - width;
    else if (flags & Qt::AlignHCenter)
        x = box.left() + (box.width() - width) / 2;
    int y = box.top() + metrics.ascent();
    if (flags & Qt::AlignBottom)
        y = box.bottom() + 1 - metrics.descent();
    else if (flags & Qt::AlignVCenter)
        y = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPoint(x, y), text);
}

void DrawHatched(QPainter& painter, const QRect& box)
{
    painter.fillRect(box, Qt::white);
    painter.fillRect(box, QBrush(UnreadableColour, Qt::BDiagPattern));
}

void DrawImplausible(QPainter& painter, const QRect& box)
{
    painter.fillRect(box, Qt::white);
    painter.fillRect(box, QBrush(ImplausibleColour, Qt::FDiagPattern));
}

// How far the last diameter's caption under the N(D) plot, "6 mm", reaches
// right of its tick: its number stands centred on it, the unit after it.
int LastDiameterOverhang(const QFontMetrics& metrics)
{
    const QString number = QString::number(int(LargestShownDiameterMm()));
    return metrics.horizontalAdvance(number + QStringLiteral(" mm")) - metrics.horizontalAdvance(number) / 2 + 3;
}

} // namespace

DayPictureGeometry LayOutDayPicture(QSize size, const QFontMetrics& metrics, bool dropPanels, CourseSpan span)
{
    DayPictureGeometry geometry;
    const int line = metrics.height();
    const int width = size.width() - 2 * SideMargin;
    // A narrow window takes the legend on two rows.
    int legendWidth = 0;
    for (const QString& name : LegendNames())
        legendWidth += LegendEntryWidth(metrics, name);
    const int legendRows = legendWidth > width + SideMargin ? 2 : 1;
    // The course takes a little less than half of the height; the matrix,
    // with its many small rows, the rest. The drops' two panels and their
    // captions take a little more of the course's share.
    const int courseHeight = size.height() * (dropPanels ? 52 : 48) / 100;
    int y = 6;
    geometry.title = QRect(SideMargin, y, width, line + 4);
    // The axis titles, then room for the mark's pointer.
    y += line + 4 + 4 + line + 2 + 11;
    const int plots = courseHeight - y - (line + 4) - StripHeight - 4 - legendRows * (line + 6) - line;
    // The particle panel keeps room for its caption and a line under it.
    const int particles = std::max(2 * line + 4, plots * (dropPanels ? 18 : 28) / 100);
    // The drops' panels take a share each, with a band above each for its
    // captions, where no step of the day can run through them.
    const int dropPanel = dropPanels ? std::max(2 * line + 4, plots * 20 / 100) : 0;
    const int dropRoom = dropPanels ? 2 * (dropPanel + 4 + line) : 0;
    geometry.intensityPlot = QRect(SideMargin, y, width, plots - particles - dropRoom);
    y += geometry.intensityPlot.height() + line;
    geometry.particlePlot = QRect(SideMargin, y, width, particles);
    y += geometry.particlePlot.height();
    if (dropPanels) {
        y += 4;
        geometry.reflectivityCaption = QRect(SideMargin, y, width, line);
        y += line;
        geometry.reflectivityPlot = QRect(SideMargin, y, width, dropPanel);
        y += dropPanel + 4;
        geometry.diameterCaption = QRect(SideMargin, y, width, line);
        y += line;
        geometry.diameterPlot = QRect(SideMargin, y, width, dropPanel);
        y += dropPanel;
    }
    geometry.hourLabels = QRect(SideMargin, y, width, line + 4);
    y += line + 4;
    geometry.strip = QRect(SideMargin, y, width, StripHeight);
    y += StripHeight + 4;
    geometry.legend = QRect(SideMargin, y, width + SideMargin, legendRows * (line + 6));
    geometry.axis = TimeAxis(SideMargin, width, span.wholeDay() ? span : span.onWholeHours());

    y = courseHeight + 6;
    geometry.spectrumTitle = QRect(SideMargin, y, size.width() - 2 * SideMargin, line + 4);
    y += line + 10;
    const int matrixBottom = size.height() - 2 * (line + 4) - 6;
    if (!dropPanels) {
        // Without a sampling area there are no drops' values to show: the
        // spectrum keeps the whole width.
        geometry.matrix = QRect(QPoint(SideMargin, y), QPoint(size.width() - SpectrumLegendWidth - 1, matrixBottom));
        geometry.spectrumLegend = QRect(QPoint(geometry.matrix.right() + 24, y), QPoint(size.width() - 8, matrixBottom));
        return geometry;
    }
    // At the right the marked interval: its table, and under it the plot
    // of its N(D), with room for the decades' captions on its left, its
    // caption above and the diameters below.
    const int intervalLeft = size.width() - 8 - IntervalColumnWidth;
    geometry.matrix = QRect(QPoint(SideMargin, y), QPoint(intervalLeft - SpectrumLegendWidth - 1, matrixBottom));
    geometry.spectrumLegend = QRect(QPoint(geometry.matrix.right() + 24, y), QPoint(intervalLeft - 16, matrixBottom));
    geometry.intervalTable = QRect(intervalLeft, y, IntervalColumnWidth, IntervalTableLines * line + 4);
    const int plotTop = geometry.intervalTable.bottom() + 1 + 6 + line + 4;
    const int plotBottom = size.height() - 8 - line - 6;
    geometry.concentrationPlot = QRect(QPoint(intervalLeft + ConcentrationLabelWidth, plotTop),
                                       QPoint(size.width() - 8 - LastDiameterOverhang(metrics), std::max(plotTop, plotBottom)));
    return geometry;
}

std::optional<int> IntervalAtPoint(const DayPictureGeometry& geometry, const DayCourse& course, QPoint point)
{
    // From the top of the bars to the bottom of the strip, and a little
    // beside the axis' ends, so that the first and last bars are easy to hit.
    if (point.y() < geometry.intensityPlot.top() || point.y() > geometry.strip.bottom()
        || point.x() < geometry.intensityPlot.left() - 4 || point.x() > geometry.intensityPlot.right() + 4)
        return std::nullopt;
    return IntervalAt(course, geometry.axis, point.x() + 0.5, 3);
}

QString DayPictureHint(const DayPictureContent& content)
{
    if (content.date.isEmpty())
        return QStringLiteral("Noch kein Tag gewählt.\n\nBitte im Hauptfenster mit „Datum auswählen“ einen Tag "
                              "wählen; der Tagesverlauf folgt ihm.");
    if (content.listed == 0) {
        const QDate day = QDate::fromString(content.date, QStringLiteral("yyyyMMdd"));
        return QStringLiteral("Für den %1 liegen keine Intervalle vor.").arg(day.toString(QStringLiteral("dd.MM.yyyy")));
    }
    return {};
}

DayPicture::DayPicture() : classes_(LayoutChart(ChartDesign{}, QLocale().decimalPoint().at(0)))
{
}

void DayPicture::paint(QPainter& painter, QSize size, const DayPictureGeometry& geometry,
                       const DayPictureContent& content) const
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    if (content.listed == 0 || content.date.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(0, 0), size).adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap,
                         DayPictureHint(content));
        return;
    }
    paintCourse(painter, geometry, content);
    paintSpectrum(painter, geometry, content);
    paintIntervalDrops(painter, geometry, content);
}

void SetCourse(DayPictureContent& content, const std::vector<DayInterval>& intervals,
               const std::vector<RefusedMember>& refused, const StationInfo& station, QDate firstDay)
{
    content.course = BuildDayCourse(intervals, refused, station.samplingArea, firstDay);
    content.station = station.name;
    content.spectrum = SumDaySpectrum(intervals);
    content.scale = LogColourScale(content.spectrum.largestSum);
}

QString ZoneName(const DayPictureContent& content)
{
    return content.utc ? QStringLiteral("UTC") : QStringLiteral("MEZ");
}

namespace {

// A minute of the course, counted from its first day's midnight in MEZ,
// as the day and the minute of that day in the zone shown.
struct ShownMoment {
    QDate day;
    int minute = 0;
};

ShownMoment ShownMomentOf(const DayPictureContent& content, int minute)
{
    const int shifted = minute - (content.utc ? 60 : 0);
    const int days = shifted >= 0 ? shifted / MinutesPerDay : -((MinutesPerDay - 1 - shifted) / MinutesPerDay);
    const QDate first = QDate::fromString(content.date, QStringLiteral("yyyyMMdd"));
    return {first.addDays(days), shifted - days * MinutesPerDay};
}

// "20.07.2009 23:55" in the zone shown.
QString MomentText(const DayPictureContent& content, int minute)
{
    const ShownMoment moment = ShownMomentOf(content, minute);
    return moment.day.toString(QStringLiteral("dd.MM.yyyy ")) + StartText(moment.minute);
}

// What the sum line adds up from: the day's midnight, or an event's start.
QString SumSince(const DayPictureContent& content)
{
    return content.span.wholeDay() ? QStringLiteral("Mitternacht") : QStringLiteral("Beginn");
}

} // namespace

QString DayCourseTitle(const DayPictureContent& content)
{
    const DayCourse& course = content.course;
    const QDate day = QDate::fromString(content.date, QStringLiteral("yyyyMMdd"));
    const qsizetype count = qsizetype(course.intervals.size());
    const QString intervals = count == 1 ? QStringLiteral("1 Intervall") : QStringLiteral("%1 Intervalle").arg(count);
    const bool event = !content.span.wholeDay();
    QString title = event ? QStringLiteral("Regenereignis %1 – %2 %3: %4")
                                .arg(MomentText(content, content.span.from), MomentText(content, content.span.to),
                                     ZoneName(content), intervals)
                          : QStringLiteral("Tagesverlauf %1: %2").arg(day.toString(QStringLiteral("dd.MM.yyyy")), intervals);
    if (course.unreadable > 0)
        title += QStringLiteral(", davon %1 nicht lesbar").arg(course.unreadable);
    title += QStringLiteral(", %1 %2 mm")
                 .arg(event ? QStringLiteral("Summe") : QStringLiteral("Tagessumme"),
                      QLocale().toString(double(course.totalMm), 'f', 1));
    if (course.implausible > 0)
        title += course.implausible == 1 ? QStringLiteral(" ohne 1 unplausibles")
                                         : QStringLiteral(" ohne %1 unplausible").arg(course.implausible);
    if (!content.station.isEmpty())
        title += QStringLiteral(" – Station %1").arg(content.station);
    return title;
}

namespace {

// The tops of the course's three axes, from the day's largest values.
struct CourseTops {
    double intensity; // mm/h
    double sum;       // mm
    double particles;
};

CourseTops TopsOf(const DayCourse& course)
{
    return {AxisCeiling(course.highestIntensity), AxisCeiling(course.totalMm), AxisCeiling(course.mostParticles)};
}

// The heading in bold; the font is plain again afterwards.
void PaintTitle(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content)
{
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    Text(painter, g.title, Qt::AlignLeft | Qt::AlignVCenter, DayCourseTitle(content));
    bold.setBold(false);
    painter.setFont(bold);
}

// The interval shown in the main window: a band over both plots, a pointer
// above them and a line under the strip. Painted first, so that the bar
// lies on it.
void PaintMark(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content)
{
    const CourseInterval* interval = ListedInterval(content.course, content.marked);
    if (!interval || interval->startMinute < 0)
        return;
    const QRect& plot = g.intensityPlot;
    const auto [from, to] = Columns(g.axis, interval->startMinute);
    const QRect band(QPoint(from - 3, plot.top()), QPoint(to + 3, g.particlePlot.bottom()));
    painter.fillRect(band, MarkColour);
    const double middle = (from + to + 1) / 2.0;
    QPainterPath pointer;
    pointer.moveTo(middle - 6, plot.top() - 9);
    pointer.lineTo(middle + 6, plot.top() - 9);
    pointer.lineTo(middle, plot.top() - 1);
    pointer.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(pointer, MarkPointer);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(QPoint(from - 3, g.strip.bottom() + 2), QPoint(to + 3, g.strip.bottom() + 3)), MarkPointer);
}

// Grid lines at the intensity ticks and every third hour, and the plots'
// frames.
void PaintGrid(QPainter& painter, const DayPictureGeometry& g, const std::vector<double>& intensityTicks,
               double intensityTop)
{
    const QRect& plot = g.intensityPlot;
    const QRect& particles = g.particlePlot;
    painter.setPen(GridColour);
    for (const double tick : intensityTicks) {
        const int y = qRound(ValueY(plot, tick, intensityTop));
        painter.drawLine(plot.left(), y, plot.right(), y);
    }
    for (const int hour : g.axis.gridLines()) {
        const int x = qRound(g.axis.xOfMinute(hour * 60));
        if (x <= plot.left() || x >= plot.right())
            continue; // the frame's
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.drawLine(x, particles.top(), x, particles.bottom());
    }
    painter.setPen(AxisColour);
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    painter.drawRect(particles.adjusted(0, 0, -1, -1));
}

// The row above the intensity plot that holds its axes' titles, above the
// mark's pointer.
QRect AxisTitleRow(const QRect& plot, const QFontMetrics& metrics)
{
    return QRect(plot.left(), plot.top() - 11 - metrics.height() - 2, plot.width(), metrics.height() + 2);
}

// Axis captions: intensity left, the day's sum right, particles left, and
// the titles above the plot.
void PaintAxisCaptions(QPainter& painter, const DayPictureGeometry& g, const QFontMetrics& metrics,
                       const DayPictureContent& content, const std::vector<double>& intensityTicks,
                       const CourseTops& tops)
{
    const QRect& plot = g.intensityPlot;
    const QRect& particles = g.particlePlot;
    painter.setPen(BarColour.darker(130));
    for (const double tick : intensityTicks) {
        const int y = qRound(ValueY(plot, tick, tops.intensity));
        Text(painter, QRect(0, y - metrics.height() / 2, plot.left() - 6, metrics.height()),
             Qt::AlignRight | Qt::AlignVCenter, Number(tick));
    }
    painter.setPen(SumColour);
    for (const double tick : AxisTicks(tops.sum)) {
        const int y = qRound(ValueY(plot, tick, tops.sum));
        painter.drawLine(plot.right(), y, plot.right() + 3, y);
        Text(painter, QRect(plot.right() + 6, y - metrics.height() / 2, SideMargin - 8, metrics.height()),
             Qt::AlignLeft | Qt::AlignVCenter, Number(tick));
    }
    const QRect titles = AxisTitleRow(plot, metrics);
    painter.setPen(BarColour.darker(130));
    Text(painter, QRect(plot.left() - SideMargin + 8, titles.top(), plot.width() / 2, titles.height()),
         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Intensität (mm/h): Balken"));
    painter.setPen(SumColour);
    Text(painter, QRect(plot.center().x(), titles.top(), plot.width() / 2 + SideMargin - 8, titles.height()),
         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Linie: Summe seit %1 (mm)").arg(SumSince(content)));
    painter.setPen(ParticleColour);
    Text(painter, QRect(0, particles.top() - 2, particles.left() - 6, metrics.height()), Qt::AlignRight | Qt::AlignTop,
         Number(tops.particles));
    Text(painter, QRect(0, particles.bottom() - metrics.height() / 2, particles.left() - 6, metrics.height()),
         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
    Text(painter, particles.adjusted(4, 1, -4, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Partikelzahl"));
}

// Hours: a tick for each, a caption where there is room, and the zone.
void PaintHourAxis(QPainter& painter, const DayPictureGeometry& g, const QFontMetrics& metrics,
                   const DayPictureContent& content)
{
    const TimeAxis& axis = g.axis;
    // Under the lowest panel: the particles', or the drops' last one.
    const int bottom = g.hourLabels.top() - 1;
    painter.setPen(AxisColour);
    const int grid = axis.gridHours();
    // A tick each hour while they stand apart, else one at each grid line.
    const int tickStep = axis.width() * 60 / (axis.span().to - axis.span().from) >= 4 ? 1 : grid;
    for (int hour = (axis.span().from + 59) / 60; hour * 60 <= axis.span().to; ++hour) {
        if (hour % tickStep != 0)
            continue;
        const int x = qRound(axis.xOfMinute(hour * 60));
        painter.drawLine(x, bottom, x, bottom + (hour % grid == 0 ? 5 : 3));
    }
    painter.setPen(Qt::black);
    const std::vector<int> hours = axis.labelledHours(metrics.horizontalAdvance(QStringLiteral("24 h")));
    for (const int hour : hours) {
        const int x = qRound(axis.xOfMinute(hour * 60));
        // The day is the files' MEZ day; in UTC its hours are one less. An
        // event's hours go on past midnight, where the new day's date
        // stands instead of its 0.
        QString shown;
        if (content.span.wholeDay()) {
            shown = QString::number(content.utc ? (hour + 23) % 24 : hour);
        } else {
            const ShownMoment moment = ShownMomentOf(content, hour * 60);
            shown = moment.minute == 0 ? moment.day.toString(QStringLiteral("dd.MM.")) : QString::number(moment.minute / 60);
        }
        Text(painter, QRect(x - 30, g.hourLabels.top() + 4, 60, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
             shown);
    }
    Text(painter, QRect(0, g.hourLabels.top() + 4, g.hourLabels.left() - 12, metrics.height()),
         Qt::AlignRight | Qt::AlignTop, QStringLiteral("h ") + ZoneName(content));
}

// The strip: the present weather of each interval; an unreadable one
// hatched in red, an implausible one marked above.
void PaintWeatherStrip(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content)
{
    painter.fillRect(g.strip, QColor(0xF4, 0xF4, 0xF4));
    for (const CourseInterval& interval : content.course.intervals) {
        if (interval.startMinute < 0)
            continue;
        const auto [from, to] = Columns(g.axis, interval.startMinute);
        const QRect box(QPoint(from, g.strip.top()), QPoint(to, g.strip.bottom()));
        const QRect above(QPoint(from, g.strip.top() - 3), QPoint(to, g.strip.top() - 1));
        if (!interval.readable) {
            DrawHatched(painter, box);
            painter.fillRect(above, UnreadableColour);
        } else {
            painter.fillRect(box, Rgb(WeatherClassColour(WeatherClassOf(interval.code))));
            if (!interval.implausible.isEmpty())
                painter.fillRect(above, ImplausibleColour);
        }
    }
}

// An unreadable or refused interval: red hatch over the plot's height,
// so that its gap is not taken for dry time.
void PaintUnreadableGaps(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content)
{
    const QRect& plot = g.intensityPlot;
    for (const CourseInterval& interval : content.course.intervals) {
        if (interval.startMinute < 0 || interval.readable)
            continue;
        const auto [from, to] = Columns(g.axis, interval.startMinute);
        painter.fillRect(QRect(QPoint(from, plot.top()), QPoint(to, plot.bottom() - 1)),
                         QBrush(UnreadableColour, Qt::BDiagPattern));
    }
}

// Bars: each interval's intensity at its start, five minutes wide;
// nothing over dry time.
void PaintIntensityBars(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content,
                        double intensityTop)
{
    const QRect& plot = g.intensityPlot;
    for (const CourseInterval& interval : content.course.intervals) {
        if (interval.startMinute < 0 || !interval.readable || !(interval.intensity > 0))
            continue;
        const auto [from, to] = Columns(g.axis, interval.startMinute);
        // A rate beyond the axis, which only plausible rates set, reaches
        // the plot's top and no further.
        const int top = std::clamp(qRound(ValueY(plot, interval.intensity, intensityTop)), plot.top(), plot.bottom() - 1);
        const QRect bar(QPoint(from, top), QPoint(to, plot.bottom() - 1));
        if (!interval.implausible.isEmpty() && (interval.number == 0 || interval.number != content.marked))
            DrawImplausible(painter, bar);
        else
            painter.fillRect(bar, interval.number == content.marked ? MarkedBarColour : BarColour);
    }
}

// A step for each interval from its start to its end at the height `yOf`
// gives it, broken where the day was dry or where `yOf` gives none.
template <class YOf>
void PaintSteps(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content, YOf yOf)
{
    QPolygonF run;
    int runEnd = -1;
    const auto flush = [&] {
        if (!run.isEmpty())
            painter.drawPolyline(run);
        run.clear();
    };
    for (const CourseInterval& interval : content.course.intervals) {
        const std::optional<double> y = interval.startMinute < 0 ? std::nullopt : yOf(interval);
        if (!y) {
            flush();
            continue;
        }
        if (interval.startMinute != runEnd)
            flush();
        run << QPointF(g.axis.xOfMinute(interval.startMinute), *y)
            << QPointF(g.axis.xOfMinute(interval.startMinute + IntervalMinutes), *y);
        runEnd = interval.startMinute + IntervalMinutes;
    }
    flush();
}

// Particles: a step for each interval, broken where the day was dry.
// An implausible interval's count may lie beyond the panel's top.
void PaintParticleSteps(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content,
                        double particleTop)
{
    const QRect& particles = g.particlePlot;
    painter.setPen(QPen(ParticleColour, 1));
    painter.setClipRect(particles);
    PaintSteps(painter, g, content, [&](const CourseInterval& interval) -> std::optional<double> {
        if (!interval.readable)
            return std::nullopt;
        return ValueY(particles.adjusted(0, 2, 0, -1), interval.particles, particleTop);
    });
    painter.setClipping(false);
}

// The day's sum: flat over dry time, rising over each interval.
void PaintSumLine(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content, double sumTop)
{
    const TimeAxis& axis = g.axis;
    const QRect& plot = g.intensityPlot;
    QPolygonF sum;
    float before = 0;
    sum << QPointF(axis.xOfMinute(axis.span().from), ValueY(plot, 0, sumTop));
    for (const CourseInterval& interval : content.course.intervals) {
        if (interval.startMinute < 0 || !interval.readable)
            continue;
        sum << QPointF(axis.xOfMinute(interval.startMinute), ValueY(plot, before, sumTop))
            << QPointF(axis.xOfMinute(interval.startMinute + IntervalMinutes), ValueY(plot, interval.cumulativeMm, sumTop));
        before = interval.cumulativeMm;
    }
    sum << QPointF(axis.xOfMinute(axis.span().to), ValueY(plot, before, sumTop));

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(SumColour, 2));
    painter.setClipRect(plot.adjusted(0, -1, 0, 1));
    painter.drawPolyline(sum);
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// The strip's legend, on as many rows as the layout gave it.
void PaintStripLegend(QPainter& painter, const DayPictureGeometry& g, const QFontMetrics& metrics)
{
    int x = g.legend.left();
    const int box = metrics.height() - 4;
    int textTop = g.legend.top() + 3;
    const QStringList names = LegendNames();
    for (int i = 0; i < names.size(); ++i) {
        const int entry = LegendEntryWidth(metrics, names[i]);
        if (x > g.legend.left() && x + entry - 14 > g.legend.right()) {
            x = g.legend.left();
            textTop += metrics.height() + 6;
        }
        const QRect square(x, textTop + 2, box, box);
        if (i < WeatherClassCount)
            painter.fillRect(square, Rgb(WeatherClassColour(WeatherClass(i))));
        else if (i == WeatherClassCount)
            DrawHatched(painter, square);
        else
            DrawImplausible(painter, square);
        painter.setPen(Qt::black);
        Text(painter, QRect(x + box + 4, textTop, entry, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, names[i]);
        x += entry;
    }
}

// A value of each interval with drops as a step, broken where there is
// none, within `plot` from 0 to `top` (or from `bottom` to `top`).
void PaintDropSteps(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content, const QRect& plot,
                    const QColor& colour, double bottom, double top, double (*value)(const DropSizeValues&))
{
    painter.setPen(QPen(colour, 2));
    painter.setClipRect(plot);
    PaintSteps(painter, g, content, [&](const CourseInterval& interval) -> std::optional<double> {
        if (!interval.drops)
            return std::nullopt;
        return ValueY(plot.adjusted(0, 2, 0, -1), value(*interval.drops) - bottom, top - bottom);
    });
    painter.setClipping(false);
}

// The rain rate from the drops over the intensity bars, on their axis:
// where the sensor drifts, the two part.
void PaintRainRateFromDrops(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content,
                            double intensityTop)
{
    PaintDropSteps(painter, g, content, g.intensityPlot, RainRateColour, 0, intensityTop,
                   [](const DropSizeValues& v) { return v.rainRate; });
}

// The drops' panels: dBZ from 0 up; Dm against the left axis and
// log₁₀ Nw against the right one; and the area they rest on.
void PaintDropPanels(QPainter& painter, const DayPictureGeometry& g, const QFontMetrics& metrics,
                     const DayPictureContent& content)
{
    double highestDbz = 0, largestDm = 0, largestLogNw = 0;
    for (const CourseInterval& interval : content.course.intervals)
        if (interval.drops) {
            highestDbz = std::max(highestDbz, interval.drops->reflectivityDbz);
            largestDm = std::max(largestDm, interval.drops->massWeightedDiameter);
            largestLogNw = std::max(largestLogNw, std::log10(interval.drops->normalizedIntercept));
        }
    const double dbzTop = AxisCeiling(highestDbz), dmTop = AxisCeiling(largestDm), nwTop = AxisCeiling(largestLogNw);
    for (const QRect* plot : {&g.reflectivityPlot, &g.diameterPlot}) {
        painter.setPen(GridColour);
        for (const int hour : g.axis.gridLines()) {
            const int x = qRound(g.axis.xOfMinute(hour * 60));
            if (x > plot->left() && x < plot->right())
                painter.drawLine(x, plot->top(), x, plot->bottom());
        }
        painter.setPen(AxisColour);
        painter.drawRect(plot->adjusted(0, 0, -1, -1));
    }
    const auto caption = [&](const QRect& plot, const QColor& colour, double top, bool right) {
        painter.setPen(colour);
        const QRect topBox = right ? QRect(plot.right() + 6, plot.top() - 2, SideMargin - 8, metrics.height())
                                   : QRect(0, plot.top() - 2, plot.left() - 6, metrics.height());
        const QRect zeroBox = right ? QRect(plot.right() + 6, plot.bottom() - metrics.height() / 2, SideMargin - 8,
                                            metrics.height())
                                    : QRect(0, plot.bottom() - metrics.height() / 2, plot.left() - 6, metrics.height());
        const int align = (right ? Qt::AlignLeft : Qt::AlignRight);
        Text(painter, topBox, align | Qt::AlignTop, Number(top));
        Text(painter, zeroBox, align | Qt::AlignVCenter, QStringLiteral("0"));
    };
    caption(g.reflectivityPlot, ReflectivityColour, dbzTop, false);
    caption(g.diameterPlot, DiameterColour, dmTop, false);
    caption(g.diameterPlot, InterceptColour, nwTop, true);
    PaintDropSteps(painter, g, content, g.reflectivityPlot, ReflectivityColour, 0, dbzTop,
                   [](const DropSizeValues& v) { return v.reflectivityDbz; });
    PaintDropSteps(painter, g, content, g.diameterPlot, DiameterColour, 0, dmTop,
                   [](const DropSizeValues& v) { return v.massWeightedDiameter; });
    PaintDropSteps(painter, g, content, g.diameterPlot, InterceptColour, 0, nwTop,
                   [](const DropSizeValues& v) { return std::log10(v.normalizedIntercept); });
    // The captions in their bands above the panels, and the rain rate's
    // between the intensity plot's axis titles: no step runs through them.
    painter.setPen(ReflectivityColour);
    Text(painter, g.reflectivityCaption.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignBottom,
         QStringLiteral("Reflektivität (dBZ), Messfläche %1").arg(content.course.area.text(QLocale().decimalPoint().at(0))));
    painter.setPen(DiameterColour);
    Text(painter, g.diameterCaption.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Dm (mm)"));
    painter.setPen(InterceptColour);
    Text(painter, g.diameterCaption.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignBottom,
         QStringLiteral("log₁₀ Nw (Nw in mm⁻¹ m⁻³)"));
    painter.setPen(RainRateColour);
    Text(painter, AxisTitleRow(g.intensityPlot, metrics), Qt::AlignHCenter | Qt::AlignVCenter,
         QStringLiteral("Stufen: Regenrate aus den Tropfen (mm/h)"));
}

} // namespace

// Back to front: the mark under the bars, the grid under everything drawn
// in the plots, the sum over the bars and particles.
void DayPicture::paintCourse(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content) const
{
    const QFontMetrics metrics = painter.fontMetrics();
    const CourseTops tops = TopsOf(content.course);
    const std::vector<double> intensityTicks = AxisTicks(tops.intensity);
    PaintTitle(painter, g, content);
    PaintMark(painter, g, content);
    PaintGrid(painter, g, intensityTicks, tops.intensity);
    PaintAxisCaptions(painter, g, metrics, content, intensityTicks, tops);
    PaintHourAxis(painter, g, metrics, content);
    PaintWeatherStrip(painter, g, content);
    PaintUnreadableGaps(painter, g, content);
    PaintIntensityBars(painter, g, content, tops.intensity);
    PaintParticleSteps(painter, g, content, tops.particles);
    PaintSumLine(painter, g, content, tops.sum);
    if (!g.reflectivityPlot.isNull()) {
        PaintRainRateFromDrops(painter, g, content, tops.intensity);
        PaintDropPanels(painter, g, metrics, content);
    }
    PaintStripLegend(painter, g, metrics);
}

void PaintSpectrum(QPainter& painter, const ChartLayout& classes, const SpectrumPlace& place, const DaySpectrum& spectrum,
                   const LogColourScale& scale, const QString& title, const QString& unit)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const MatrixMap map(classes, place.matrix);

    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    Text(painter, place.title, Qt::AlignLeft | Qt::AlignVCenter,
                     title);
    bold.setBold(false);
    painter.setFont(bold);

    // Cells: fill, then the outline that neighbours share.
    for (int n = 1; n <= ClassMatrix::Cells; ++n) {
        const CellPlacement& cell = classes.Klasse[n];
        if (!cell.Visible)
            continue;
        const QRect box = map.cell(cell);
        if (spectrum.noCount(n))
            DrawHatched(painter, box);
        else
            painter.fillRect(box, Rgb(scale.colourOf(spectrum.sum(n))));
    }
    // Rows stretched to fewer than five pixels would be all outline: they
    // keep only the column lines, and the velocity ticks tell the rows.
    painter.setPen(OutlineColour);
    for (int n = 1; n <= ClassMatrix::Cells; ++n) {
        const CellPlacement& cell = classes.Klasse[n];
        if (!cell.Visible)
            continue;
        const QRect box = map.cell(cell);
        if (box.height() >= 4) {
            painter.drawRect(box);
        } else {
            painter.drawLine(box.topLeft(), box.bottomLeft());
            painter.drawLine(box.topRight(), box.bottomRight());
        }
    }
    painter.drawLine(place.matrix.bottomLeft(), place.matrix.bottomRight());

    // The fall velocity of raindrops, as on the main chart.
    QPolygonF curve;
    for (const QPointF& point : FallVelocityCurve(classes))
        curve << QPointF(map.x(point.x()), map.y(point.y()));
    painter.save();
    painter.setClipRect(place.matrix);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawPolyline(curve);
    painter.restore();

    // Ticks and captions where the main chart has them.
    painter.setPen(Qt::black);
    for (int i = 1; i <= 13; ++i) {
        const LinePlacement& tick = classes.Line1[i];
        const int x = qRound(map.x(tick.X1));
        painter.drawLine(x, place.matrix.bottom(), x, place.matrix.bottom() + 5);
        Text(painter, QRect(x - 20, place.matrix.bottom() + 6, 40, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         classes.LabelX[i].Caption);
    }
    Text(painter, QRect(place.matrix.left(), place.matrix.bottom() + 8 + metrics.height(), place.matrix.width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Durchmesser (mm)"));
    for (int i = 1; i <= 12; ++i) {
        const LinePlacement& tick = classes.Line2[i];
        const int y = qRound(map.y(tick.Y1));
        painter.drawLine(place.matrix.left() - 5, y, place.matrix.left(), y);
        Text(painter, QRect(place.matrix.left() - 34, y - metrics.height() / 2, 26, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, classes.LabelY[i].Caption);
    }
    painter.save();
    painter.translate(place.matrix.left() - 40, place.matrix.center().y());
    painter.rotate(-90);
    Text(painter, QRect(-place.matrix.height() / 2, -metrics.height(), place.matrix.height(), metrics.height()),
                     Qt::AlignCenter, QStringLiteral("Fallgeschwindigkeit (m/s)"));
    painter.restore();

    // The colour scale: one box a decade, from the top down to one particle.
    const QRect& legend = place.legend;
    Text(painter, QRect(legend.left(), legend.top(), legend.width(), metrics.height()), Qt::AlignLeft,
                     unit);
    const int boxHeight = std::min(28, (legend.height() - 3 * metrics.height()) / (scale.decades() + 2));
    int y = legend.top() + metrics.height() + 6;
    for (int decade = scale.decades(); decade >= 0; --decade) {
        const QRect box(legend.left(), y, 22, boxHeight);
        painter.fillRect(box, Rgb(scale.classColour(decade)));
        painter.setPen(OutlineColour);
        painter.drawRect(box);
        painter.setPen(Qt::black);
        QString caption;
        if (decade == 0)
            caption = QStringLiteral("0");
        else if (decade == scale.decades())
            caption = QStringLiteral("ab %1").arg(QLocale().toString(LogColourScale::lowerBound(decade)));
        else
            caption = QStringLiteral("%1–%2").arg(QLocale().toString(LogColourScale::lowerBound(decade)),
                                                  QLocale().toString(LogColourScale::lowerBound(decade + 1) - 1));
        Text(painter, QRect(box.right() + 6, y, legend.right() - box.right() - 6, boxHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, caption);
        y += boxHeight;
    }
    y += 8;
    const QRect missing(legend.left(), y, 22, boxHeight);
    DrawHatched(painter, missing);
    painter.setPen(OutlineColour);
    painter.drawRect(missing);
    painter.setPen(Qt::black);
    Text(painter, QRect(missing.right() + 6, y, legend.right() - missing.right() - 6, boxHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("nie gezählt"));
}

void DayPicture::paintSpectrum(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content) const
{
    PaintSpectrum(painter, classes_, {g.spectrumTitle, g.matrix, g.spectrumLegend}, content.spectrum, content.scale,
                  QStringLiteral("%1: Partikel je Klasse, %2")
                      .arg(content.span.wholeDay() ? QStringLiteral("Tagesspektrum") : QStringLiteral("Spektrum des Ereignisses"),
                           DaySpectrumNote(content.spectrum)),
                  content.span.wholeDay() ? QStringLiteral("Partikel am Tag") : QStringLiteral("Partikel im Ereignis"));
}

namespace {

// The drops' lines of an interval's tool-tip, with the area they rest on;
// empty without an area.
QString DropsToolTip(const CourseInterval& interval, const DayPictureContent& content)
{
    if (!content.course.area.isSet())
        return {};
    const QChar decimal = QLocale().decimalPoint().at(0);
    const QString area = content.course.area.text(decimal);
    if (!interval.drops)
        return QStringLiteral("\n%1 (Messfläche %2)").arg(NoDropsText(), area);
    const auto text = [&](DropReading reading) { return DropReadingText(*interval.drops, reading, decimal); };
    return QStringLiteral("\nRegenrate aus den Tropfen: %1 (%2 × Intensität)\nReflektivität: %3\n"
                          "Dm: %4, σm: %5\nlog₁₀ Nw: %6 (Nw in mm⁻¹ m⁻³)\nNt: %7, LWC: %8\n"
                          "Messfläche %9")
        .arg(text(DropReading::RainRate), text(DropReading::RainRateRatio), text(DropReading::Reflectivity),
             text(DropReading::MassWeightedDiameter), text(DropReading::MassSpectrumDeviation),
             text(DropReading::LogIntercept), text(DropReading::TotalConcentration),
             text(DropReading::LiquidWaterContent), area);
}

// "12:00–12:05 MEZ", or in UTC; "??:??" for a time the file did not give.
QString IntervalTimeText(const CourseInterval& interval, const DayPictureContent& content)
{
    if (interval.startMinute < 0)
        return QStringLiteral("%1–%1 %2").arg(StartText(-1), ZoneName(content));
    const ShownMoment start = ShownMomentOf(content, interval.startMinute);
    // An event may last days: its intervals carry their date.
    const QString day = content.span.wholeDay() ? QString() : start.day.toString(QStringLiteral("dd.MM.yyyy "));
    return QStringLiteral("%1%2–%3 %4")
        .arg(day, StartText(start.minute), StartText((start.minute + IntervalMinutes) % MinutesPerDay), ZoneName(content));
}

} // namespace

QString DayPicture::toolTipAt(const DayPictureGeometry& g, const DayPictureContent& content, QPoint point) const
{
    if (content.course.intervals.empty())
        return {};
    const QChar decimal = QLocale().decimalPoint().at(0);
    if (g.matrix.contains(point)) {
        const MatrixMap map(classes_, g.matrix);
        if (const std::optional<int> cell = CellAt(classes_, map.toLayout(point)))
            return DayCellToolTip(content.spectrum, *cell, decimal);
        return {};
    }
    const std::optional<int> hit = IntervalAtPoint(g, content.course, point);
    if (!hit)
        return {};
    const CourseInterval& interval = content.course.intervals[*hit];
    const QString when = IntervalTimeText(interval, content);
    if (!interval.readable)
        return when + (interval.listed ? QStringLiteral(": nicht lesbar\n") : QStringLiteral(": nicht lesbar, nicht übernommen\n"))
            + interval.failure;
    const QString doubt = interval.implausible.isEmpty()
        ? QString()
        : QStringLiteral("\nunplausibel, nicht in der Summe: ") + interval.implausible;
    const QLocale locale;
    const WeatherCodeEntry code = WeatherCodeText(interval.code, interval.intensity);
    return QStringLiteral("%1\nIntensität: %2 mm/h\nMenge: %3 mm\nSumme seit %4: %5 mm\n"
                          "Wettercode %6: %7\nPartikelzahl: %8%9%10")
        .arg(when, locale.toString(double(interval.intensity), 'f', 3), locale.toString(double(interval.amount), 'f', 3),
             SumSince(content), locale.toString(double(interval.cumulativeMm), 'f', 2))
        .arg(interval.code)
        .arg(code.description.isEmpty() ? QStringLiteral("unbekannt") : code.description)
        .arg(interval.particles)
        .arg(doubt, DropsToolTip(interval, content));
}

IntervalDropTable IntervalDropTableOf(const DayPictureContent& content)
{
    IntervalDropTable table;
    const CourseInterval* interval = ListedInterval(content.course, content.marked);
    table.heading = interval ? QStringLiteral("Intervall ") + IntervalTimeText(*interval, content)
                             : QStringLiteral("Werte des markierten Intervalls");
    // The area first: without it no interval has values, marked or not.
    if (!content.course.area.isSet())
        table.note = NoAreaText();
    else if (!interval)
        table.note = QStringLiteral("Kein Intervall markiert");
    else if (!interval->readable)
        table.note = QStringLiteral("Intervall nicht lesbar");
    else if (!interval->drops)
        table.note = QStringLiteral("Keine Tropfen in diesem Intervall");
    if (!table.note.isEmpty())
        return table;
    const QChar decimal = QLocale().decimalPoint().at(0);
    for (int i = 0; i < DropReadingCount; ++i) {
        const DropReading reading = DropReading(i);
        table.rows.emplace_back(DropReadingLabel(reading), DropReadingText(*interval->drops, reading, decimal));
    }
    table.area = content.course.area.text(decimal);
    table.values = interval->drops;
    return table;
}

namespace {

// "10³", "10⁻²": a power of ten as an axis writes it.
QString PowerOfTen(int exponent)
{
    static const char16_t Digits[] = u"⁰¹²³⁴⁵⁶⁷⁸⁹";
    QString text = QStringLiteral("10");
    if (exponent < 0)
        text += QChar(u'⁻');
    for (const QChar digit : QString::number(std::abs(exponent)))
        text += QChar(Digits[digit.digitValue()]);
    return text;
}

// Heading in bold, then either the one line that says why there are no
// values or a line for each reading, its label in grey and its value in
// black, and the area, wrapped where it is long.
void PaintIntervalTable(QPainter& painter, const QRect& box, const QFontMetrics& metrics, const IntervalDropTable& table)
{
    const int line = metrics.height();
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    Text(painter, QRect(box.left(), box.top(), box.width(), line), Qt::AlignLeft | Qt::AlignTop, table.heading);
    font.setBold(false);
    painter.setFont(font);
    int y = box.top() + line + 4;
    if (!table.note.isEmpty()) {
        Text(painter, QRect(box.left(), y, box.width(), line), Qt::AlignLeft | Qt::AlignTop, table.note);
        return;
    }
    int labelWidth = 0;
    for (const auto& [label, value] : table.rows)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label));
    labelWidth += 12;
    for (const auto& [label, value] : table.rows) {
        painter.setPen(AxisColour);
        Text(painter, QRect(box.left(), y, labelWidth, line), Qt::AlignLeft | Qt::AlignTop, label);
        painter.setPen(Qt::black);
        Text(painter, QRect(box.left() + labelWidth, y, box.width() - labelWidth, line), Qt::AlignLeft | Qt::AlignTop,
             value);
        y += line;
    }
    // The area as the last row; a light sheet's is long, and goes on the
    // lines below, broken after its comma.
    painter.setPen(AxisColour);
    Text(painter, QRect(box.left(), y, labelWidth, line), Qt::AlignLeft | Qt::AlignTop, AreaName());
    painter.setPen(Qt::black);
    QStringList lines{table.area};
    int x = box.left() + labelWidth;
    if (metrics.horizontalAdvance(table.area) > box.right() + 1 - x) {
        y += line;
        x = box.left();
        if (const qsizetype comma = table.area.indexOf(QStringLiteral(", ")); comma > 0)
            lines = QStringList{table.area.left(comma + 1), table.area.mid(comma + 2)};
    }
    for (const QString& text : lines) {
        Text(painter, QRect(x, y, box.right() + 1 - x, line), Qt::AlignLeft | Qt::AlignTop,
             metrics.elidedText(text, Qt::ElideRight, box.right() + 1 - x));
        y += line;
    }
}

// N(D) of each diameter class at its centre, on a log axis of whole
// decades: a line through neighbouring classes with drops, broken where a
// class has none (no logarithm of 0), and a point on each class, so that a
// class alone shows too.
void PaintConcentration(QPainter& painter, const QRect& plot, const QFontMetrics& metrics, const DropSizeValues& values)
{
    const std::optional<DecadeRange> decades = LogAxisDecades(values.numberConcentration);
    if (!decades || plot.height() < metrics.height())
        return;
    const double largest = LargestShownDiameterMm();
    // Three pixels inside the frame, so that a point on a decade's line
    // shows whole.
    const QRect inner = plot.adjusted(3, 3, -3, -3);
    const auto xOf = [&](double mm) { return inner.left() + mm / largest * (inner.width() - 1); };
    const auto yOf = [&](double log) {
        return inner.bottom() - (log - decades->lowest) / (decades->highest - decades->lowest) * (inner.height() - 1);
    };
    const int line = metrics.height();
    const int labelLeft = plot.left() - ConcentrationLabelWidth;

    painter.setPen(Qt::black);
    Text(painter, QRect(labelLeft, plot.top() - line - 4, plot.right() - labelLeft, line), Qt::AlignLeft | Qt::AlignTop,
         QStringLiteral("N(D) in m⁻³ mm⁻¹"));
    // A line and a caption at each decade, every second or more where they
    // would crowd.
    const int count = decades->highest - decades->lowest;
    const int step = std::max(1, int(std::ceil(line * count / std::max(1.0, double(inner.height())))));
    for (int exponent = decades->lowest; exponent <= decades->highest; ++exponent) {
        const int y = qRound(yOf(exponent));
        painter.setPen(GridColour);
        painter.drawLine(plot.left() + 1, y, plot.right() - 1, y);
        if ((exponent - decades->lowest) % step != 0)
            continue;
        painter.setPen(Qt::black);
        Text(painter, QRect(labelLeft, y - line / 2, ConcentrationLabelWidth - 4, line), Qt::AlignRight | Qt::AlignVCenter,
             PowerOfTen(exponent));
    }
    painter.setPen(AxisColour);
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    for (int mm = 0; mm <= int(largest); ++mm) {
        const int x = qRound(xOf(mm));
        painter.drawLine(x, plot.bottom(), x, plot.bottom() + 3);
        if (mm % 2 == 0) {
            painter.setPen(Qt::black);
            const QString caption = mm == int(largest) ? QStringLiteral("%1 mm").arg(mm) : QString::number(mm);
            // The unit hangs to the right of the last number.
            const int numberWidth = metrics.horizontalAdvance(QString::number(mm));
            Text(painter, QRect(x - numberWidth / 2, plot.bottom() + 4, metrics.horizontalAdvance(caption) + 2, line),
                 Qt::AlignLeft | Qt::AlignTop, caption);
            painter.setPen(AxisColour);
        }
    }

    painter.save();
    painter.setClipRect(plot.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(ConcentrationColour, 2));
    QPolygonF run;
    for (int k = 1; k <= ShownDiameterClasses; ++k) {
        const double n = values.numberConcentration[k - 1];
        if (!(n > 0)) {
            if (run.size() > 1)
                painter.drawPolyline(run);
            run.clear();
            continue;
        }
        const ClassSpan span = DiameterSpan(k);
        const QPointF point(xOf((span.Lower + span.Upper) / 2), yOf(std::log10(n)));
        run << point;
        painter.fillRect(QRectF(point.x() - 2, point.y() - 2, 5, 5), ConcentrationColour);
    }
    if (run.size() > 1)
        painter.drawPolyline(run);
    painter.restore();
}

} // namespace

void DayPicture::paintIntervalDrops(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content) const
{
    if (g.intervalTable.isEmpty())
        return; // no sampling area, no column for the drops
    const QFontMetrics metrics = painter.fontMetrics();
    const IntervalDropTable table = IntervalDropTableOf(content);
    PaintIntervalTable(painter, g.intervalTable, metrics, table);
    if (table.values)
        PaintConcentration(painter, g.concentrationPlot, metrics, *table.values);
}

} // namespace tropolux
