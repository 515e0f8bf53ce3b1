// The overview beside the real main window: Ctrl+U opens it, the figures
// of the archive are read beside the window, the months' figures and a
// day's tool-tip are those of the archive's interval files, the arrows move
// between its years, and a click on a day picks it in the main window.

#include "ViewerFixture.h"

#include "app/EventCourseWindow.h"
#include "app/OverviewWindow.h"
#include "export/ArchiveFigures.h"
#include "data/FiguresCache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPaintEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTableView>
#include <QTableWidget>

#include <array>
#include <QTest>
#include <QToolButton>

using namespace tropolux;
using namespace tropolux::testing;

namespace {

struct Planned {
    QDate day;
    const char* time;
    float intensity;
    float amount;
};

// Two years: three days of July 2009, one of August 2009, one of May 2010.
// Amounts that a float holds exactly, so that the test's own sum is the
// file's.
const Planned Intervals[] = {
    {QDate(2009, 7, 3), "03:00", 2.0f, 0.25f}, {QDate(2009, 7, 3), "03:05", 6.0f, 0.5f},
    {QDate(2009, 7, 3), "12:00", 1.0f, 0.125f}, {QDate(2009, 7, 3), "18:00", 3.0f, 0.25f},
    {QDate(2009, 7, 4), "08:00", 1.5f, 0.125f}, {QDate(2009, 7, 20), "23:55", 1.0f, 1.0f},
    {QDate(2009, 7, 21), "00:10", 3.0f, 0.5f},  {QDate(2009, 8, 1), "00:00", 4.0f, 2.5f},
    {QDate(2010, 5, 17), "14:30", 0.5f, 0.0625f},
};

// Counts of the planned interval `i`: a few cells of the drops' usual
// classes, and one cell never counted (-1).
ClassMatrix CountsOf(int i)
{
    ClassMatrix counts;
    counts.set(3, 4, 10 + i);
    counts.set(5, 6, 100 * (i + 1));
    counts.set(8, 9 + i % 3, 7);
    counts.set(10, 12, -1);
    return counts;
}

QList<IntervalSpec> Specs()
{
    QList<IntervalSpec> specs;
    int i = 0;
    for (const Planned& planned : Intervals) {
        const QString time = QString::fromLatin1(planned.time);
        IntervalRecord record = RecordOf(time + QStringLiteral(":00"), planned.intensity, planned.amount, 61);
        record.date = planned.day.toString(QStringLiteral("dd.MM.yyyy"));
        specs << IntervalSpec{QStringLiteral("Tropolux_%1%2%300.csv")
                                  .arg(planned.day.toString(QStringLiteral("yyyyMMdd")), time.left(2), time.mid(3, 2)),
                              record, CountsOf(i++)};
    }
    return specs;
}

struct Expected {
    int intervals = 0;
    float totalMm = 0.0f;
    QSet<QDate> days;
};

// The test's own figures of the planned intervals in a month (0: the year).
Expected ExpectedFor(int year, int month)
{
    Expected expected;
    for (const Planned& planned : Intervals)
        if (planned.day.year() == year && (month == 0 || planned.day.month() == month)) {
            ++expected.intervals;
            expected.totalMm += planned.amount;
            expected.days.insert(planned.day);
        }
    return expected;
}

// "0,9 mm", "0h20min": as the German window writes them.
QString MmText(float mm)
{
    return QLocale().toString(double(mm), 'f', 1) + QStringLiteral(" mm");
}

QString DurationText(int intervals)
{
    return QStringLiteral("%1h%2min").arg(intervals * 5 / 60).arg(intervals * 5 % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

class OverviewWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewerFolders> folders_;
    std::unique_ptr<Form1> form_;
    std::unique_ptr<QTemporaryDir> cache_;

    OverviewWindow* openOverview()
    {
        form_->activateWindow();
        if (!WaitUntilActive(form_.get()))
            return nullptr;
        QTest::keyClick(form_.get(), Qt::Key_U, Qt::ControlModifier);
        // Made at once, shown in the next turn.
        auto* window = form_->findChild<OverviewWindow*>();
        if (!window || !QTest::qWaitFor([window] { return window->isVisible(); })
            || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        if (!QTest::qWaitFor([window] { return window->ready(); }, 20000))
            return nullptr;
        return window;
    }

    static QString Cell(OverviewWindow& window, int row, int column)
    {
        auto* table = window.findChild<QTableWidget*>(QStringLiteral("OverviewFigures"));
        return table && table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("(none)");
    }

    // The cells whose text is wider than their column, and would show cut
    // off; as "row,column: text".
    static QStringList CutOff(OverviewWindow& window, const QString& tableName)
    {
        QStringList cut;
        auto* table = window.findChild<QTableView*>(tableName);
        if (!table)
            return {QStringLiteral("no table %1").arg(tableName)};
        const QAbstractItemModel* model = table->model();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                if (const QString text = model->index(row, column).data().toString();
                    table->fontMetrics().horizontalAdvance(text) > table->columnWidth(column))
                    cut << QStringLiteral("%1,%2: %3").arg(row).arg(column).arg(text);
        return cut;
    }

    // Adds a member to the test's archive with zip, and opens the viewer
    // on the archive anew.
    void addToArchive(const QString& name, const QByteArray& contents)
    {
        const QString path = QDir(folders_->workDir()).filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        QProcess zip;
        zip.setWorkingDirectory(folders_->workDir());
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("Tropolux.zip"), name});
        QVERIFY(zip.waitForFinished(10000) && zip.exitCode() == 0);
        QVERIFY(QFile::remove(path));
        form_ = std::make_unique<Form1>(folders_->programFile());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    static QPoint CellMiddle(OverviewWindow& window, QDate day)
    {
        return window.calendar().geometryShown().cell(day.year(), day.month(), day.day()).center();
    }

private slots:
    void init()
    {
        // Each test with a cache of its own, never the user's.
        cache_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_->path()));
        folders_ = std::make_unique<ViewerFolders>();
        folders_->makeArchive(Specs());
        form_ = std::make_unique<Form1>(folders_->programFile());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void cleanup()
    {
        form_.reset();
        folders_.reset();
        cache_.reset();
    }

    void monthsAndYearAreThoseOfTheFiles_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("row"); // 0-11 the months, 12 the year
        QTest::newRow("July 2009, three days") << 2009 << 6;
        QTest::newRow("August 2009, its first minute") << 2009 << 7;
        QTest::newRow("June 2009, dry") << 2009 << 5;
        QTest::newRow("January 2009, dry") << 2009 << 0;
        QTest::newRow("the year 2009") << 2009 << 12;
        QTest::newRow("May 2010") << 2010 << 4;
        QTest::newRow("the year 2010") << 2010 << 12;
    }

    void monthsAndYearAreThoseOfTheFiles()
    {
        QFETCH(int, year);
        QFETCH(int, row);
        OverviewWindow* window = openOverview();
        QVERIFY(window);
        window->showYear(year);
        const Expected expected = ExpectedFor(year, row == 12 ? 0 : row + 1);
        if (expected.intervals == 0) {
            for (int column = 0; column < 3; ++column)
                QCOMPARE(Cell(*window, row, column), QString());
            return;
        }
        QCOMPARE(Cell(*window, row, 0), MmText(expected.totalMm));
        QCOMPARE(Cell(*window, row, 1), DurationText(expected.intervals));
        QCOMPARE(Cell(*window, row, 2), QString::number(expected.days.size()));
    }

    void theArrowsMoveBetweenTheArchivesYears()
    {
        OverviewWindow* window = openOverview();
        QVERIFY(window);
        auto* previous = window->findChild<QToolButton*>(QStringLiteral("OverviewPreviousYear"));
        auto* next = window->findChild<QToolButton*>(QStringLiteral("OverviewNextYear"));
        QVERIFY(previous && next);
        QCOMPARE(window->year(), 2010); // before any pick: the archive's last year
        QVERIFY(!next->isEnabled());
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(window->year(), 2009);
        QVERIFY(!previous->isEnabled());
        QCOMPARE(Cell(*window, 6, 0), MmText(ExpectedFor(2009, 7).totalMm));
    }

    // Filled anew for another year, the tables fit their columns to texts
    // wider than those of the year shown first.
    void theTablesFitTheirTextsAsTheYearChanges()
    {
        // 2010 (shown first, the archive's last year): one small interval.
        // July 2009: a small interval, then twelve of 80 mm each, 960 mm in
        // all; the second event's texts are the longest.
        QList<IntervalSpec> specs;
        const auto add = [&specs](QDate day, const QString& time, float intensity, float amount) {
            IntervalRecord record = RecordOf(time + QStringLiteral(":00"), intensity, amount, 61);
            record.date = day.toString(QStringLiteral("dd.MM.yyyy"));
            specs << IntervalSpec{QStringLiteral("Tropolux_%1%2%300.csv")
                                      .arg(day.toString(QStringLiteral("yyyyMMdd")), time.left(2), time.mid(3, 2)),
                                  record, CountsOf(int(specs.size()))};
        };
        for (int i = 0; i < 12; ++i)
            add(QDate(2009, 7, 3), QStringLiteral("%1:00").arg(10 + i, 2, 10, QLatin1Char('0')), 960.0f, 80.0f);
        add(QDate(2009, 7, 1), QStringLiteral("08:00"), 1.2f, 0.1f);
        add(QDate(2010, 5, 17), QStringLiteral("14:30"), 1.2f, 0.1f);
        form_.reset();
        folders_->makeArchive(specs);
        form_ = std::make_unique<Form1>(folders_->programFile());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        OverviewWindow* window = openOverview();
        QVERIFY(window);
        QCOMPARE(window->year(), 2010);
        window->showYear(2009);
        QCOMPARE(Cell(*window, 6, 0), MmText(960.0f + 0.1f));
        QCOMPARE(CutOff(*window, QStringLiteral("OverviewFigures")), QStringList());
        QCOMPARE(CutOff(*window, QStringLiteral("OverviewEvents")), QStringList());
    }

    void aDaysToolTipTellsItsFigures()
    {
        OverviewWindow* window = openOverview();
        QVERIFY(window);
        window->showYear(2009);
        const QDate day(2009, 7, 3);
        const Expected expected = ExpectedFor(2009, 7);
        float total = 0.0f;
        int intervals = 0;
        for (const Planned& planned : Intervals)
            if (planned.day == day) {
                total += planned.amount;
                ++intervals;
            }
        QVERIFY(expected.intervals > intervals);
        const QString tip = window->calendar().toolTipAt(CellMiddle(*window, day));
        QVERIFY2(tip.contains(QStringLiteral("03.07.2009")), qPrintable(tip));
        QVERIFY2(tip.contains(MmText(total)), qPrintable(tip));
        QVERIFY2(tip.contains(DurationText(intervals)), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("%1 Intervalle").arg(intervals)), qPrintable(tip));
        const QString dry = window->calendar().toolTipAt(CellMiddle(*window, QDate(2009, 7, 5)));
        QVERIFY2(dry.contains(QStringLiteral("keine Daten")), qPrintable(dry));
    }

    void aClickOnADayPicksItInTheMainWindow()
    {
        OverviewWindow* window = openOverview();
        QVERIFY(window);
        window->showYear(2009);
        const QDate day(2009, 7, 3);
        QTest::mouseClick(&window->calendar(), Qt::LeftButton, {}, CellMiddle(*window, day));
        QTRY_COMPARE(form_->SelectedDate(), QStringLiteral("20090703"));
        QTRY_VERIFY(!form_->Picking());
        int intervals = 0;
        float total = 0.0f;
        for (const Planned& planned : Intervals)
            if (planned.day == day) {
                ++intervals;
                total += planned.amount;
            }
        QCOMPARE(int(form_->IntervalCount()), intervals);
        // The main window and the overview tell the same day total.
        QCOMPARE(form_->LabelReadings(8).caption(), MmText(total));
        QCOMPARE(window->dayFigures(day)->figures().totalMm(), total);
    }

    void aDragOrShiftClickSelectsDaysAndTellsTheirFigures()
    {
        OverviewWindow* window = openOverview();
        QVERIFY(window);
        window->showYear(2009);
        auto* range = window->findChild<QLabel*>(QStringLiteral("OverviewRange"));
        QVERIFY(range);
        const auto expectedText = [](QDate from, QDate to) {
            float total = 0.0f;
            int intervals = 0;
            QSet<QDate> days;
            for (const Planned& planned : Intervals)
                if (planned.day >= from && planned.day <= to) {
                    total += planned.amount;
                    ++intervals;
                    days.insert(planned.day);
                }
            return QStringLiteral("%1 – %2: %3, %4, %5 Intervalle, %6 Regentage")
                .arg(from.toString(QStringLiteral("dd.MM.yyyy")), to.toString(QStringLiteral("dd.MM.yyyy")),
                     MmText(total), DurationText(intervals))
                .arg(intervals)
                .arg(days.size());
        };
        YearCalendarView& calendar = window->calendar();
        // A click picks 3 July; Shift+click on 20 July selects from there.
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, CellMiddle(*window, QDate(2009, 7, 3)));
        QTRY_COMPARE(form_->SelectedDate(), QStringLiteral("20090703"));
        QTRY_VERIFY(!form_->Picking());
        QTest::mouseClick(&calendar, Qt::LeftButton, Qt::ShiftModifier, CellMiddle(*window, QDate(2009, 7, 20)));
        QCOMPARE(range->text(), expectedText(QDate(2009, 7, 3), QDate(2009, 7, 20)));
        QCOMPARE(form_->SelectedDate(), QStringLiteral("20090703")); // a selection picks nothing
        // A drag from 1 August back to 4 July.
        QTest::mousePress(&calendar, Qt::LeftButton, {}, CellMiddle(*window, QDate(2009, 8, 1)));
        QTest::mouseMove(&calendar, CellMiddle(*window, QDate(2009, 7, 25)));
        QTest::mouseMove(&calendar, CellMiddle(*window, QDate(2009, 7, 4)));
        QTest::mouseRelease(&calendar, Qt::LeftButton, {}, CellMiddle(*window, QDate(2009, 7, 4)));
        QCOMPARE(calendar.selectedFrom(), QDate(2009, 7, 4));
        QCOMPARE(calendar.selectedTo(), QDate(2009, 8, 1));
        QCOMPARE(range->text(), expectedText(QDate(2009, 7, 4), QDate(2009, 8, 1)));
        QCOMPARE(form_->SelectedDate(), QStringLiteral("20090703"));
    }

    void theSelectedDaysSpectrumIsTheirCountsSummed()
    {
        OverviewWindow* window = openOverview();
        QVERIFY(window);
        window->showYear(2009);
        YearCalendarView& calendar = window->calendar();
        QTest::mousePress(&calendar, Qt::LeftButton, {}, CellMiddle(*window, QDate(2009, 7, 4)));
        QTest::mouseMove(&calendar, CellMiddle(*window, QDate(2009, 7, 25)));
        QTest::mouseRelease(&calendar, Qt::LeftButton, {}, CellMiddle(*window, QDate(2009, 7, 25)));
        auto* button = window->findChild<QPushButton*>(QStringLiteral("OverviewSpectrum"));
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        auto* spectrum = window->findChild<RangeSpectrumWindow*>();
        QVERIFY(spectrum);
        QTRY_VERIFY_WITH_TIMEOUT(spectrum->ready(), 20000);
        // The test's own sums of the planned counts of 4 to 25 July.
        std::array<std::int64_t, ClassMatrix::Cells> sums{};
        std::array<int, ClassMatrix::Cells> missing{};
        int intervals = 0;
        for (int i = 0; i < int(std::size(Intervals)); ++i) {
            if (Intervals[i].day < QDate(2009, 7, 4) || Intervals[i].day > QDate(2009, 7, 25))
                continue;
            ++intervals;
            const ClassMatrix counts = CountsOf(i);
            for (int n = 1; n <= ClassMatrix::Cells; ++n) {
                if (counts.cell(n) < 0)
                    ++missing[std::size_t(n - 1)];
                else
                    sums[std::size_t(n - 1)] += counts.cell(n);
            }
        }
        QCOMPARE(intervals, 3);
        QCOMPARE(spectrum->spectrum().summedIntervals, intervals);
        for (int n = 1; n <= ClassMatrix::Cells; ++n) {
            QCOMPARE(spectrum->spectrum().sum(n), sums[std::size_t(n - 1)]);
            QCOMPARE(spectrum->spectrum().missingIn(n), missing[std::size_t(n - 1)]);
        }
        spectrum->close();
    }

    void theYearsRainEventsAreListed()
    {
        OverviewWindow* window = openOverview();
        QVERIFY(window);
        window->showYear(2009);
        auto* events = window->findChild<QTableView*>(QStringLiteral("OverviewEvents"));
        QVERIFY(events);
        // The planned intervals of 2009, apart by an hour or more but for
        // 03:00 and 03:05 on 3 July: six events.
        QCOMPARE(events->model()->rowCount(), 6);
        const auto text = [events](int row, int column) {
            const QModelIndex cell = events->model()->index(row, column);
            return cell.isValid() ? cell.data().toString() : QStringLiteral("(none)");
        };
        QCOMPARE(text(0, 0), QStringLiteral("03.07.2009 03:00"));
        QCOMPARE(text(0, 1), QStringLiteral("03.07.2009 03:10"));
        QCOMPARE(text(0, 2), DurationText(2));
        QCOMPARE(text(0, 3), MmText(0.25f + 0.5f));
        QCOMPARE(text(0, 4), QLocale().toString(6.0, 'f', 1) + QStringLiteral(" mm/h"));
        // 23:55 on 20 July rains on past midnight, to 00:15.
        QCOMPARE(text(4, 0), QStringLiteral("20.07.2009 23:55"));
        QCOMPARE(text(4, 1), QStringLiteral("21.07.2009 00:15"));
        QCOMPARE(text(4, 2), DurationText(2));
        QCOMPARE(text(4, 3), MmText(1.0f + 0.5f));
        // Enter on an event shows its course, as a click does: the first
        // event's two intervals, 03:00 and 03:05.
        events->setFocus();
        events->setCurrentIndex(events->model()->index(0, 0));
        QTest::keyClick(events, Qt::Key_Return);
        auto* course = window->findChild<EventCourseWindow*>();
        QVERIFY(course);
        QTRY_VERIFY_WITH_TIMEOUT(course->ready(), 20000);
        QCOMPARE(course->course().intervals.size(), std::size_t(2));
        QCOMPARE(course->course().intervals[0].startMinute, 3 * 60);
        course->close();
        window->showYear(2010);
        QCOMPARE(events->model()->rowCount(), 1);
        QCOMPARE(text(0, 0), QStringLiteral("17.05.2010 14:30"));
    }

    // A click on the event that rains on past midnight shows its course:
    // the intervals of both days on one axis, in order, summed from the
    // event's start; a member between them that does not read is marked
    // where it lies; the spectrum is summed over the event. The user sees
    // the bars on either side of midnight.
    void anEventsCourseRunsOnPastMidnight()
    {
        // 21 July 00:05: its amount reads, a count does not.
        QByteArray damaged = "\"21.07.2009\",\"00:05:00\",2.0,0.25,61,'RA','RA',17\r\n";
        for (int row = 0; row < 32; ++row)
            damaged += (row == 3 ? QByteArray("x") : QByteArray("0")) + QByteArray(",0").repeated(31) + "\r\n";
        addToArchive(QStringLiteral("Tropolux_20090721000500.csv"), damaged);
        OverviewWindow* window = openOverview();
        QVERIFY(window);
        window->showYear(2009);
        auto* events = window->findChild<QTableView*>(QStringLiteral("OverviewEvents"));
        QVERIFY(events);
        QCOMPARE(events->model()->index(4, 0).data().toString(), QStringLiteral("20.07.2009 23:55"));
        QTest::mouseClick(events->viewport(), Qt::LeftButton, {}, events->visualRect(events->model()->index(4, 2)).center());
        auto* course = window->findChild<EventCourseWindow*>();
        QVERIFY(course);
        QVERIFY(QTest::qWaitForWindowExposed(course));
        QTRY_VERIFY_WITH_TIMEOUT(course->ready(), 20000);
        QCOMPARE(course->failure(), QString());

        // From the plan: 23:55 and 00:10, counted from 20 July's midnight,
        // and the damaged 00:05 between them.
        int first = -1, second = -1;
        for (int i = 0; i < int(std::size(Intervals)); ++i) {
            if (Intervals[i].day == QDate(2009, 7, 20))
                first = i;
            if (Intervals[i].day == QDate(2009, 7, 21))
                second = i;
        }
        const std::vector<CourseInterval>& intervals = course->course().intervals;
        QCOMPARE(intervals.size(), std::size_t(3));
        QCOMPARE(intervals[0].startMinute, 23 * 60 + 55);
        QCOMPARE(intervals[1].startMinute, 24 * 60 + 5);
        QVERIFY(!intervals[1].readable);
        QVERIFY2(intervals[1].failure.contains(QStringLiteral("Tropolux_20090721000500.csv")), qPrintable(intervals[1].failure));
        QCOMPARE(intervals[2].startMinute, 24 * 60 + 10);
        QCOMPARE(intervals[2].cumulativeMm, Intervals[first].amount + Intervals[second].amount);
        QCOMPARE(course->course().totalMm, Intervals[first].amount + Intervals[second].amount);
        QCOMPARE(DayCourseTitle(course->content()),
                 QStringLiteral("Regenereignis 20.07.2009 23:55 – 21.07.2009 00:15 MEZ: 3 Intervalle, davon 1 nicht "
                                "lesbar, Summe %1 mm")
                     .arg(QLocale().toString(double(Intervals[first].amount + Intervals[second].amount), 'f', 1)));
        const DaySpectrum& spectrum = course->spectrum();
        QCOMPARE(spectrum.summedIntervals, 2);
        const ClassMatrix a = CountsOf(first), b = CountsOf(second);
        for (int n = 1; n <= ClassMatrix::Cells; ++n)
            if (a.cell(n) >= 0)
                QCOMPARE(spectrum.sum(n), qint64(a.cell(n)) + b.cell(n));

        // On the screen: the 23:55 bar left of midnight, the 00:10 bar
        // right of it and three times as high (1 and 3 mm/h).
        const QImage shot = Shown(*course);
        const DayPictureGeometry& g = course->geometryShown();
        const int midnight = qRound(g.axis.xOfMinute(24 * 60));
        const int row = g.intensityPlot.bottom() - 2;
        QList<std::pair<int, int>> bars;
        for (int x = g.intensityPlot.left(); x <= g.intensityPlot.right(); ++x) {
            if (shot.pixelColor(x, row) != QColor(0x3A, 0x78, 0xC3))
                continue;
            if (!bars.isEmpty() && bars.last().second == x - 1)
                bars.last().second = x;
            else
                bars.append({x, x});
        }
        QCOMPARE(bars.size(), 2);
        QVERIFY2(bars[0].second < midnight && bars[1].first > midnight,
                 qPrintable(QStringLiteral("bars %1-%2 and %3-%4, midnight at %5")
                                .arg(bars[0].first).arg(bars[0].second).arg(bars[1].first).arg(bars[1].second).arg(midnight)));
        // A bar's top: its highest pixel of any column, since the sum's
        // line crosses it.
        const auto height = [&](std::pair<int, int> bar) {
            int top = row;
            for (int x = bar.first; x <= bar.second; ++x)
                for (int y = g.intensityPlot.top(); y < top; ++y)
                    if (shot.pixelColor(x, y) == QColor(0x3A, 0x78, 0xC3)) {
                        top = y;
                        break;
                    }
            return g.intensityPlot.bottom() - top;
        };
        const double ratio = double(height(bars[1])) / height(bars[0]);
        QVERIFY2(std::abs(ratio - Intervals[second].intensity / Intervals[first].intensity) < 0.1,
                 qPrintable(QString::number(ratio)));
        // The tool-tip of the second bar gives its day and the sum since the event began.
        const QString tip = course->toolTipAt(QPoint(bars[1].first, row));
        QVERIFY2(tip.startsWith(QStringLiteral("21.07.2009 00:10–00:15 MEZ")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("Summe seit Beginn: %1 mm")
                                  .arg(QLocale().toString(double(Intervals[first].amount + Intervals[second].amount), 'f', 2))),
                 qPrintable(tip));
        // The hours run on past midnight, where the new day's date stands.
        const std::vector<int> hours = g.axis.labelledHours(course->fontMetrics().horizontalAdvance(QStringLiteral("24 h")));
        QCOMPARE(QList<int>(hours.begin(), hours.end()), (QList<int>{23, 24, 25}));
        QTest::keyClick(course, Qt::Key_Escape);
        QTRY_VERIFY(!course->isVisible());

        // An archive may rain for years without a dry hour: a course of
        // more than a month is not read, and says why.
        const SpanIntervals long_ = ReadSpanIntervals(form_->ArchiveReading().result(), MezTime{QDate(2009, 7, 3), 0},
                                                      MezTime{QDate(2009, 8, 4), 0});
        QVERIFY(long_.intervals.empty());
        QCOMPARE(long_.failure, QStringLiteral("Das Ereignis dauert 33 Tage; sein Verlauf wird nur bis zu 31 Tagen gezeigt."));
        // A month is read: the planned intervals of 3 July to 1 August.
        const SpanIntervals month = ReadSpanIntervals(form_->ArchiveReading().result(), MezTime{QDate(2009, 7, 3), 0},
                                                      MezTime{QDate(2009, 8, 3), 0});
        QCOMPARE(month.failure, QString());
        int planned = 0;
        for (const Planned& p : Intervals)
            planned += p.day >= QDate(2009, 7, 3) && p.day <= QDate(2009, 8, 2);
        QCOMPARE(int(month.intervals.size()), planned);
    }

    // A file of 3 July whose first four items read but a count does not:
    // the main window lists it and sums its amount, and so does the
    // overview; the day total and the rain duration are the same in both.
    void aFileDamagedBeyondItsAmountCountsAsInTheMainWindow()
    {
        QByteArray damaged = "\"03.07.2009\",\"20:00:00\",3.5,0.5,61,'RA','RA',17\r\n";
        for (int row = 0; row < 32; ++row)
            damaged += (row == 7 ? QByteArray("x") : QByteArray("0")) + QByteArray(",0").repeated(31) + "\r\n";
        addToArchive(QStringLiteral("Tropolux_20090703200000.csv"), damaged);

        OverviewWindow* window = openOverview();
        QVERIFY(window);
        window->showYear(2009);
        const QDate day(2009, 7, 3);
        float total = 0.0f;
        int intervals = 0;
        for (const Planned& planned : Intervals)
            if (planned.day == day) {
                total += planned.amount;
                ++intervals;
            }
        total += 0.5f; // 20:00, the last of the day
        ++intervals;
        QCOMPARE(window->dayFigures(day)->figures().intervals(), intervals);
        QCOMPARE(window->dayFigures(day)->figures().totalMm(), total);
        QCOMPARE(window->dayFigures(day)->leftOut, qsizetype(0));

        QTest::mouseClick(&window->calendar(), Qt::LeftButton, {}, CellMiddle(*window, day));
        QTRY_COMPARE(form_->SelectedDate(), QStringLiteral("20090703"));
        QTRY_VERIFY(!form_->Picking());
        QCOMPARE(int(form_->IntervalCount()), intervals);
        QCOMPARE(form_->LabelReadings(8).caption(), MmText(total));
        QCOMPARE(form_->LabelReadings(16).caption(), DurationText(intervals));
    }

    // Each child of a new window asks to be painted as it is shown. Those
    // requests were taken after the first exposure had painted the whole
    // overview, and had it painted whole a second time.
    void theOverviewIsPaintedWholeOnce()
    {
        struct WholePaints : QObject {
            int count = 0;
            bool eventFilter(QObject* target, QEvent* event) override
            {
                if (event->type() == QEvent::Paint && qobject_cast<OverviewWindow*>(target)) {
                    const auto* window = static_cast<QWidget*>(target);
                    // Opaque children are left out of the region.
                    if (static_cast<QPaintEvent*>(event)->region().boundingRect() == window->rect())
                        ++count;
                }
                return false;
            }
        } paints;
        qApp->installEventFilter(&paints);
        OverviewWindow* window = openOverview();
        QVERIFY(window);
        UntilPaintsEnd(*window);
        qApp->removeEventFilter(&paints);
        QCOMPARE(paints.count, 1);
        // And what shows is the whole window, painted.
        const QImage shown = ShownNow(*window);
        window->repaint();
        QCOMPARE(ShownNow(*window), shown);
    }

    // A table repaints for its window's activation, in case the selection
    // looks different in an inactive window. While it looks the same, the
    // overview's tables are spared that: with a year's figures in them, it
    // held the window some 5 ms right after its first picture.
    void switchingWindowsRepaintsTheTablesWhereTheirLookChanges()
    {
        OverviewWindow* window = openOverview();
        QVERIFY(window);
        auto* events = window->findChild<QTableView*>(QStringLiteral("OverviewEvents"));
        QVERIFY(events && events->model()->rowCount() > 0);
        events->selectRow(0);
        QVERIFY(WaitUntilActive(window));
        UntilPaintsEnd(*window);

        struct TablePaints : QObject {
            QWidget* window = nullptr;
            int count = 0;
            bool eventFilter(QObject* target, QEvent* event) override
            {
                if (event->type() == QEvent::Paint && target->isWidgetType()
                    && qobject_cast<QAbstractItemView*>(target->parent())
                    && static_cast<QWidget*>(target)->window() == window)
                    ++count;
                return false;
            }
        } paints;
        paints.window = window;
        qApp->installEventFilter(&paints);
        const auto switchTo = [&](QWidget* active) {
            paints.count = 0;
            active->activateWindow();
            return WaitUntilActive(active);
        };
        // Both windows alike active and inactive: no table repaints, and
        // what shows is what a whole repaint gives.
        QVERIFY(window->palette().isEqual(QPalette::Active, QPalette::Inactive));
        QVERIFY(switchTo(form_.get()));
        UntilPaintsEnd(*window);
        QCOMPARE(paints.count, 0);
        QImage shown = ShownNow(*window);
        window->repaint();
        QCOMPARE(ShownNow(*window), shown);

        // A selection of another colour in an inactive window: the tables
        // repaint, and what shows is again what a whole repaint gives.
        QPalette palette = window->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xC0, 0x40, 0x40));
        window->setPalette(palette);
        QVERIFY(switchTo(window));
        QVERIFY(switchTo(form_.get()));
        UntilPaintsEnd(*window);
        QVERIFY(paints.count > 0);
        shown = ShownNow(*window);
        QVERIFY(shown.pixelColor(events->viewport()->mapTo(window, events->visualRect(events->model()->index(0, 2)).center()))
                == QColor(0xC0, 0x40, 0x40));
        window->repaint();
        QCOMPARE(ShownNow(*window), shown);
        qApp->removeEventFilter(&paints);
    }

    void aSecondOpeningTakesTheKeptFiguresOfTheSameFileOnly()
    {
        OverviewWindow* window = openOverview();
        QVERIFY(window);
        const QString archive = QDir(folders_->workDir()).filePath(QStringLiteral("Tropolux.zip"));
        const std::optional<FileIdentity> identity = FileIdentity::Of(archive);
        QVERIFY(identity);
        // The first opening kept what it read.
        std::optional<CachedFigures> kept = LoadCachedFigures(FiguresCacheFolder(), archive, *identity);
        QVERIFY(kept);
        QSet<QDate> days;
        for (const Planned& planned : Intervals)
            days.insert(planned.day);
        QCOMPARE(kept->days.size(), std::size_t(days.size()));
        QCOMPARE(kept->days.front().day, QDate(2009, 7, 3));
        QCOMPARE(kept->days.front().intervals.size(), std::size_t(4));

        // Kept figures that differ from the file's show that the next
        // opening takes them without reading the archive...
        kept->days.front().intervals.front().amountMm = 40.0f;
        QVERIFY(StoreCachedFigures(FiguresCacheFolder(), archive, *identity, *kept));
        const auto reopen = [this] {
            form_ = std::make_unique<Form1>(folders_->programFile());
            form_->show();
            return QTest::qWaitForWindowExposed(form_.get()) ? openOverview() : nullptr;
        };
        window = reopen();
        QVERIFY(window);
        const QDate day(2009, 7, 3);
        QCOMPARE(window->dayFigures(day)->figures().totalMm(), 40.0f + 0.5f + 0.125f + 0.25f);
        // Nothing is read, so no progress shows.
        QVERIFY(!window->findChild<QProgressBar*>(QStringLiteral("OverviewProgress"))->isVisible());

        // ... and once the archive is written again, they are not taken.
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        file.close();
        window = reopen();
        QVERIFY(window);
        QCOMPARE(window->dayFigures(day)->figures().totalMm(), 0.25f + 0.5f + 0.125f + 0.25f);
    }
};

TROPOLUX_WINDOW_TEST_MAIN(OverviewWindowTest)
#include "tst_overviewwindow.moc"
