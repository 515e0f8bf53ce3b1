#pragma once

// The day course's picture apart from its window: where its parts go at a
// given size, how it is painted (on the screen, into an image, as SVG), and
// what lies under a point of it. The window holds what it shows and hands
// it over; geometry, painting and hit-testing read the same numbers.

#include "chart/ChartLayout.h"
#include "chart/DayCourse.h"
#include "chart/DaySpectrum.h"
#include "data/Station.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QFontMetrics;
class QPainter;

namespace tropolux {

// The smallest picture whose captions and cells still have room; with the
// drops' values, their panels and the plot of an interval's N(D) need more
// height.
inline constexpr int DayPictureMinimumWidth = 760;
inline constexpr int DayPictureMinimumHeight = 520;
inline constexpr int DayPictureMinimumHeightWithDrops = 640;

// Where the parts of the picture go, in pixels of a picture of a given size.
struct DayPictureGeometry {
    QRect title;
    QRect intensityPlot; // bars against the left axis, the sum against the right
    QRect particlePlot;
    // With the drops' values only (else empty): dBZ, and Dm with log₁₀ Nw,
    // each under a band of its own for its captions.
    QRect reflectivityCaption;
    QRect reflectivityPlot;
    QRect diameterCaption;
    QRect diameterPlot;
    QRect hourLabels;
    QRect strip; // the present weather of each interval
    QRect legend;
    TimeAxis axis;
    QRect spectrumTitle;
    QRect matrix; // the shown cells of the day's spectrum
    QRect spectrumLegend;
    // Beside the spectrum, the marked interval: the table of its drops'
    // values, and the plot of its N(D) over the diameter on a log axis (the
    // plot's area; its captions lie around it).
    QRect intervalTable;
    QRect concentrationPlot;
};

// `dropPanels`: room for the panels of the drops' values below the
// particles.
// `span`: the stretch of time the course shows, a day's unless a rain
// event's, whose axis then runs over its whole hours.
DayPictureGeometry LayOutDayPicture(QSize size, const QFontMetrics& metrics, bool dropPanels = false,
                                    CourseSpan span = {});

// What the picture shows.
struct DayPictureContent {
    QString date; // "YYYYMMDD" of the day, or of a rain event's first; empty before a pick
    // A rain event's start and end, in minutes after that first day's
    // midnight; the whole day otherwise.
    CourseSpan span;
    int listed = 0; // the day's entries in the main window's list
    DayCourse course;
    DaySpectrum spectrum;
    LogColourScale scale{0};
    int marked = 0; // the interval shown in the main window, 1-based; 0 for none
    QString station; // where the data come from, as the user named it; may be empty
    // Times shown in UTC (the files' MEZ less an hour) instead of MEZ; the
    // axis and every tool-tip say which.
    bool utc = false;
};

// Sets the course, spectrum and colour scale of `intervals` (a day's, or
// a rain event's counted from `firstDay`'s midnight) and the station's
// name; with the station's sampling area, the drops' values too.
void SetCourse(DayPictureContent& content, const std::vector<DayInterval>& intervals,
               const std::vector<RefusedMember>& refused, const StationInfo& station, QDate firstDay = {});

// The zone's name as the picture writes it: "MEZ" or "UTC".
QString ZoneName(const DayPictureContent& content);

// The German hint shown instead of the picture before a pick and for a day
// without intervals; empty otherwise.
QString DayPictureHint(const DayPictureContent& content);

// The course's heading: the day, its intervals with the unreadable and
// refused among them, and the sum, saying how many implausible intervals
// it leaves out: "Tagesverlauf 01.07.2009: 30 Intervalle, davon 2 nicht
// lesbar, Tagessumme 19,9 mm ohne 1 unplausibles"; for a rain event
// "Regenereignis 20.07.2009 23:55 – 21.07.2009 00:15 MEZ: 3 Intervalle,
// Summe 1,6 mm".
QString DayCourseTitle(const DayPictureContent& content);

// The marked interval's drops as the table beside the day's spectrum shows
// them. The values are the course's (DropSizes, worked out once as the day
// is read), as the tool-tip and the table for a screen reader give them.
struct IntervalDropTable {
    // "Intervall 12:00–12:05 MEZ"; "Werte des markierten Intervalls" while
    // none is.
    QString heading;
    // Why there are no values, in one short line: "Messfläche nicht
    // gesetzt", "Kein Intervall markiert", "Intervall nicht lesbar",
    // "Keine Tropfen in diesem Intervall"; empty where there are values.
    QString note;
    // Label and value of each of the drops' readings, in DropReading's order.
    std::vector<std::pair<QString, QString>> rows;
    QString area; // "54 cm²", the area the values rest on; with the values only
    // The values, for the line of N(D); only where there is no note.
    std::optional<DropSizeValues> values;
};
IntervalDropTable IntervalDropTableOf(const DayPictureContent& content);

// The interval (index into course.intervals) whose bar, particle step or
// strip lies under a point, with a little slack for thin bars.
std::optional<int> IntervalAtPoint(const DayPictureGeometry& geometry, const DayCourse& course, QPoint point);

// Where a summed spectrum goes: its title line, its cells, its colour scale.
struct SpectrumPlace {
    QRect title;
    QRect matrix;
    QRect legend;
};

// Paints a summed spectrum as the day course paints the day's: the shown
// cells coloured by decades of `scale`, the fall velocity curve, the axes,
// and the scale under its heading `unit` ("Partikel am Tag").
void PaintSpectrum(QPainter& painter, const ChartLayout& classes, const SpectrumPlace& place, const DaySpectrum& spectrum,
                   const LogColourScale& scale, const QString& title, const QString& unit);

class DayPicture {
public:
    // The class geometry of the main chart, as designed.
    DayPicture();

    void paint(QPainter& painter, QSize size, const DayPictureGeometry& geometry, const DayPictureContent& content) const;
    // The tool-tip at a point: an interval's readings or why it could not
    // be read, a cell's classes and sum; empty elsewhere.
    QString toolTipAt(const DayPictureGeometry& geometry, const DayPictureContent& content, QPoint point) const;

private:
    void paintCourse(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content) const;
    void paintSpectrum(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content) const;
    void paintIntervalDrops(QPainter& painter, const DayPictureGeometry& g, const DayPictureContent& content) const;

    ChartLayout classes_;
};

} // namespace tropolux
