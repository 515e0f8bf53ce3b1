// How the real window fares, one measurement per run, in a real X window:
//
//   bench_window startup
//       Builds the window as the viewer's main does, shows it and ends once
//       its first paint has gone to the screen; timed from outside.
//   bench_window picker
//       Opens the date picker for the first time with Tropolux.zip in the
//       working folder, while a timer ticks every 5 ms: the longest gap
//       between ticks is the longest time the window could neither redraw
//       nor take input; also the time until the archive's days are marked.
//   bench_window pick YYYYMMDD
//       Opens the picker, waits for the marked days, then clicks the day in
//       the calendar as a user does, while a timer ticks every 2 ms: the
//       time from the end of the fixed pause until the day's list and labels
//       have gone to the screen, the longest gap between ticks from the end
//       of the pause until 300 ms after that, and as its floor, in the same
//       window, one paint of that list and those labels.
//   bench_window click YYYYMMDD
//       After a pick of the day, clicks its list entries in turn: the time
//       from each click until its matrix has gone to the screen, and as the
//       yardstick, in the same run and alternating with it, one repaint of a
//       bare grid of the chart's 1024 cells of the same size.
//   bench_window exit YYYYMMDD [OLD_FILES]
//       After a pick of the day, with OLD_FILES more interval files of other
//       days in the folder, presses "Abbruch": the time until the window is
//       gone, and until the clean-up has ended; as the yardstick, in the
//       same run, the close of a bare window of the same size.
//   bench_window daycourse YYYYMMDD
//       With the day course window open, clicks the day in the calendar:
//       the time from the end of the fixed pause, and from the moment the
//       main window has shown the day, until the day course's picture of
//       it has gone to the screen; then, closed while the day before and
//       the day are picked again, the time from opening it until its
//       picture of the day, read as it opens, is on the screen. The day
//       before must hold intervals too.
//   bench_window open ARCHIVE
//       With Tropolux.zip of the working folder in the window, opens ARCHIVE
//       as Ctrl+O does, then opens the date picker, while a timer ticks
//       every 5 ms: the longest gap between ticks from the opening until
//       300 ms after the new archive's days are marked, and how long the
//       opening itself held the window. Peak memory is measured from
//       outside.
//
// The last three print one line of JSON. Every run has a program folder of its
// own, so that no interval files of an earlier run are found.

#include "app/DatePicker.h"
#include "app/DayCourseWindow.h"
#include "app/Form1.h"
#include "app/Panels.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace tropolux;

namespace {

// The pause after the extractor's start, which the window waits in full.
constexpr double PauseMs = 1000.0;
// How long the archive's days may take before the run gives up.
constexpr int MarkingLimitMs = 60'000;

double Ms(qint64 nanoseconds)
{
    return nanoseconds / 1e6;
}

[[noreturn]] void Fail(const QString& message)
{
    QTextStream(stderr) << "bench_window: " << message << '\n';
    std::exit(1);
}

// Ends the event loop once the watched window's first paint is done: the
// backing store goes to the screen when the paint event has returned, and
// the zero timer fires after that.
class QuitAfterFirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

int Startup()
{
    Form1 window;
    QuitAfterFirstPaint quit;
    window.installEventFilter(&quit);
    window.show();
    return QApplication::exec();
}

// The window in a program folder of its own, shown and painted.
class FreshWindow {
public:
    FreshWindow()
    {
        if (!folder_.isValid())
            Fail(QStringLiteral("no temporary folder"));
        // No window place or archive from the user's own runs.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.filePath(QStringLiteral("settings")));
        if (!QFile::exists(QStringLiteral("Tropolux.zip")))
            Fail(QStringLiteral("no Tropolux.zip in %1").arg(QDir::currentPath()));
        window_.emplace(folder_.filePath(QStringLiteral("tropolux")));
        window_->show();
        if (!QTest::qWaitForWindowExposed(&*window_))
            Fail(QStringLiteral("the window did not come on the screen"));
        // Let the start-up settle: first paints, fonts, the X server's replies.
        QTest::qWait(200);
    }

    Form1& operator*() { return *window_; }
    Form1* operator->() { return &*window_; }

private:
    QTemporaryDir folder_;
    std::optional<Form1> window_;
};

// What the window did from the moment `act` ran until 300 ms after the
// archive's days were marked, while a timer ticked every 5 ms: the longest
// gap between ticks (the longest time the window could neither redraw nor
// take input) and the time until the days were marked.
struct Freeze {
    qint64 longestGap = 0;
    qint64 marked = -1; // from the act on
};

Freeze WatchFreeze(DatePicker& picker, const std::function<void()>& act)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = -1;
    qint64 acted = -1;
    Freeze freeze;

    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        if (acted >= 0)
            freeze.longestGap = std::max(freeze.longestGap, now - lastTick);
        lastTick = now;
        if (acted >= 0 && freeze.marked < 0 && !picker.markedDays().isEmpty())
            freeze.marked = now - acted;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();

    QTimer::singleShot(50, [&] {
        tick();
        acted = clock.nsecsElapsed();
        act();
        // A window that marks the days before the act returns has them
        // marked now; the gap it froze for ends with the next tick.
        if (freeze.marked < 0 && !picker.markedDays().isEmpty())
            freeze.marked = clock.nsecsElapsed() - acted;
    });
    // Ticks go on a while after the marking, for a freeze that follows it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (freeze.marked >= 0 && now - acted - freeze.marked > 300'000'000)
            QCoreApplication::quit();
        if (acted >= 0 && now - acted > MarkingLimitMs * 1'000'000LL)
            Fail(QStringLiteral("the archive's days were not marked within %1 ms").arg(MarkingLimitMs));
    });
    watch.start(20);
    QApplication::exec();
    return freeze;
}

int Picker()
{
    FreshWindow window;
    DatePicker& picker = window->Calendar1();
    const Freeze freeze = WatchFreeze(picker, [&] { QTest::mouseClick(&window->CmdCalendar(), Qt::LeftButton); });
    std::printf("{\"longest_gap_ms\": %.3f, \"marked_ms\": %.3f, \"marked_days\": %lld}\n",
                Ms(freeze.longestGap), Ms(freeze.marked), static_cast<long long>(picker.markedDays().size()));
    return 0;
}

int Open(const QString& archive)
{
    FreshWindow window;
    DatePicker& picker = window->Calendar1();
    qint64 openNs = -1;
    const Freeze freeze = WatchFreeze(picker, [&] {
        QElapsedTimer opening;
        opening.start();
        window->OpenArchive(archive);
        openNs = opening.nsecsElapsed();
        if (window->ArchiveName() != QFileInfo(archive).absoluteFilePath())
            Fail(QStringLiteral("the window did not take %1").arg(archive));
        QTest::mouseClick(&window->CmdCalendar(), Qt::LeftButton);
    });
    std::printf("{\"longest_gap_ms\": %.3f, \"open_ms\": %.3f, \"marked_ms\": %.3f, \"marked_days\": %lld}\n",
                Ms(freeze.longestGap), Ms(openNs), Ms(freeze.marked), static_cast<long long>(picker.markedDays().size()));
    return 0;
}

// A user's click on the day in the calendar's view, turning its page first.
void ClickDay(DatePicker& picker, QDate day)
{
    picker.setCurrentPage(day.year(), day.month());
    auto* view = picker.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        Fail(QStringLiteral("the calendar has no day view"));
    const QAbstractItemModel* model = view->model();
    // The page starts with the last days of the month before; the month
    // itself begins at the first cell that reads 1.
    bool inMonth = false;
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const int shown = model->data(index).toInt();
            if (shown == 1)
                inMonth = true;
            if (inMonth && shown == day.day()) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                return;
            }
        }
    }
    Fail(QStringLiteral("%1 is not on the calendar's page").arg(day.toString(Qt::ISODate)));
}

// Opens the picker of a fresh window and waits for the archive's days, so
// that a click on `day` picks it.
void PickDay(FreshWindow& window, QDate day)
{
    DatePicker& picker = window->Calendar1();
    if (picker.Value() == day)
        Fail(QStringLiteral("%1 is picked already; a click on it is no pick").arg(day.toString(Qt::ISODate)));
    QTest::mouseClick(&window->CmdCalendar(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return !picker.markedDays().isEmpty(); }, MarkingLimitMs))
        Fail(QStringLiteral("the archive's days were not marked"));
    QTest::qWait(200);
}

// Handles events until `done` holds, as the event loop of a running
// program would: without the naps that QTest::qWaitFor takes between its
// looks, which would show up in every figure.
template <typename Condition>
bool Spin(Condition done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

QDate DayOf(const QString& selectedDate)
{
    const QDate day = QDate::fromString(selectedDate, u"yyyyMMdd");
    if (!day.isValid())
        Fail(QStringLiteral("not a day: %1").arg(selectedDate));
    return day;
}

// Picks `day` in a fresh window and waits until its list is there.
void PickAndList(FreshWindow& window, QDate day)
{
    PickDay(window, day);
    ClickDay(window->Calendar1(), day);
    if (!QTest::qWaitFor([&] { return window->IntervalCount() > 0 && window->Calendar1().isVisible(); }, MarkingLimitMs))
        Fail(QStringLiteral("the pick listed nothing"));
}

// Notes when a widget's paint has gone to the screen: the backing store is
// flushed once the paint event has returned, and a zero timer fires after.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, const QElapsedTimer& clock) : clock_(clock) { widget->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && armed_) {
            armed_ = false;
            QTimer::singleShot(0, [this] { flushed_ = clock_.nsecsElapsed(); });
        }
        return QObject::eventFilter(watched, event);
    }
    void arm() { armed_ = true, flushed_ = -1; }
    qint64 flushed() const { return flushed_; }

private:
    const QElapsedTimer& clock_;
    bool armed_ = false;
    qint64 flushed_ = -1;
};

int Pick(const QString& selectedDate)
{
    const QDate day = DayOf(selectedDate);
    FreshWindow window;
    PickDay(window, day);
    DatePicker& picker = window->Calendar1();

    QElapsedTimer clock;
    clock.start();
    qint64 pauseOver = -1;
    qint64 returned = -1;
    qint64 lastTick = -1;
    qint64 longestGap = 0;
    PaintWatch shown(window->List1().viewport(), clock);
    QObject::connect(&*window, &Form1::PauseOver, [&] {
        pauseOver = clock.nsecsElapsed();
        lastTick = pauseOver;
        shown.arm();
    });
    // Connected after the window's own handler, so this runs once it has returned.
    QObject::connect(&picker, &DatePicker::AfterUpdate, [&] { returned = clock.nsecsElapsed(); });
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (pauseOver >= 0 && lastTick >= 0)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start();
    const qint64 clicked = clock.nsecsElapsed();
    ClickDay(picker, day);
    if (!Spin([&] { return returned >= 0 && shown.flushed() >= 0; }, MarkingLimitMs))
        Fail(QStringLiteral("the pick did not end"));
    const qint64 onScreen = shown.flushed();
    // Ticks go on a while, for a freeze that follows the paint.
    QTest::qWait(300);
    ticker.stop();
    const int intervals = window->IntervalCount();

    // The floor, in the same window: one paint of what a pick changes (the
    // list, the labels above the chart and the list, the calendar that
    // returns), gone to the screen.
    const QRegion changed = QRegion(QRect(window->Klassen().mapTo(&*window, QPoint(0, 0)), QSize(801, 90)))
                                .united(QRect(840, 48, 57, 61))
                                .united(window->List1().geometry())
                                .united(window->CalFrame().geometry());
    std::vector<qint64> floors;
    for (int i = 0; i < 5; ++i) {
        const qint64 started = clock.nsecsElapsed();
        window->repaint(changed);
        QCoreApplication::processEvents();
        floors.push_back(clock.nsecsElapsed() - started);
    }
    std::sort(floors.begin(), floors.end());

    std::printf("{\"pick_ms\": %.3f, \"after_pause_ms\": %.3f, \"after_pause_gap_ms\": %.3f, "
                "\"floor_ms\": %.3f, \"intervals\": %d}\n",
                Ms(onScreen - clicked), Ms(onScreen - pauseOver), Ms(longestGap), Ms(floors[floors.size() / 2]),
                intervals);
    return 0;
}

// A bare grid of 1024 cells of the chart's size, painted in one go.
class BareGrid : public QWidget {
public:
    explicit BareGrid(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int cellWidth = width() / 32, cellHeight = height() / 32;
        for (int n = 0; n < 1024; ++n) {
            const QRect cell(n % 32 * cellWidth, n / 32 * cellHeight, cellWidth, cellHeight);
            painter.fillRect(cell, QColor::fromHsv((n * 37 + round_ * 11) % 360, 200, 255));
            painter.setPen(Qt::black);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }
    int round_ = 0;
};

int Click(const QString& selectedDate)
{
    FreshWindow window;
    PickAndList(window, DayOf(selectedDate));
    QTest::qWait(200);

    // The bare grid lies where the chart lies, over it, and is shown only
    // for its own turns.
    BareGrid grid(&*window);
    grid.setGeometry(window->Klassen().geometry());
    grid.hide();

    QElapsedTimer clock;
    clock.start();
    PaintWatch chartShown(&window->Klassen(), clock);
    PaintWatch gridShown(&grid, clock);
    std::vector<double> clicks, grids, ratios;
    QListWidget& list = window->List1();
    const int entries = std::min(list.count(), 12);
    for (int turn = 0; turn < 2 * entries; ++turn) {
        const int row = turn % entries;
        // The viewer: a click on an entry, then its matrix on the screen.
        chartShown.arm();
        const QRect entry = list.visualItemRect(list.item(row));
        const qint64 clicked = clock.nsecsElapsed();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, entry.center());
        if (!Spin([&] { return chartShown.flushed() >= 0; }, 5000))
            Fail(QStringLiteral("the chart was not painted after a click"));
        const double clickMs = Ms(chartShown.flushed() - clicked);
        // The yardstick: the bare grid repainted, to the screen.
        grid.show();
        QTest::qWait(20);
        grid.round_ = turn;
        gridShown.arm();
        // Painted at once, as the window paints a shown interval's cells.
        const qint64 asked = clock.nsecsElapsed();
        grid.repaint();
        if (!Spin([&] { return gridShown.flushed() >= 0; }, 5000))
            Fail(QStringLiteral("the bare grid was not painted"));
        const double gridMs = Ms(gridShown.flushed() - asked);
        grid.hide();
        QTest::qWait(20);
        clicks.push_back(clickMs), grids.push_back(gridMs), ratios.push_back(clickMs / gridMs);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("{\"click_ms\": %.3f, \"grid_ms\": %.3f, \"ratio\": %.3f}\n", median(clicks), median(grids),
                median(ratios));
    return 0;
}

// Watches a window for the moment it is hidden.
class HideWatch : public QObject {
public:
    explicit HideWatch(const QElapsedTimer& clock) : clock_(clock) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && hidden < 0)
            hidden = clock_.nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }
    qint64 hidden = -1;

private:
    const QElapsedTimer& clock_;
};

int Exit(const QString& selectedDate, int oldFiles)
{
    FreshWindow window;
    PickAndList(window, DayOf(selectedDate));
    for (int i = 0; i < oldFiles; ++i) {
        QFile file(window->DataDir() + QStringLiteral("Tropolux_19990101%1.csv").arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            Fail(QStringLiteral("cannot write %1").arg(file.fileName()));
        file.write("x");
    }
    QTest::qWait(200);

    QElapsedTimer clock;
    clock.start();
    HideWatch viewerGone(clock);
    window->installEventFilter(&viewerGone);
    const qint64 pressed = clock.nsecsElapsed();
    // What Alt+A does: the exit button's click.
    QTest::mouseClick(&window->CmdExit(), Qt::LeftButton);
    const qint64 cleanedUp = clock.nsecsElapsed();
    if (viewerGone.hidden < 0 || !window->Ended())
        Fail(QStringLiteral("\"Abbruch\" did not end the window"));

    // The yardstick: a bare window of the same size, shown, then closed.
    QWidget bare;
    bare.resize(window->size());
    bare.show();
    if (!QTest::qWaitForWindowExposed(&bare))
        Fail(QStringLiteral("the bare window did not come on the screen"));
    QTest::qWait(200);
    HideWatch bareGone(clock);
    bare.installEventFilter(&bareGone);
    const qint64 closing = clock.nsecsElapsed();
    bare.close();
    QCoreApplication::processEvents();
    const qint64 bareEnded = clock.nsecsElapsed();

    std::printf("{\"gone_ms\": %.3f, \"cleaned_up_ms\": %.3f, \"bare_gone_ms\": %.3f, \"bare_ended_ms\": %.3f}\n",
                Ms(viewerGone.hidden - pressed), Ms(cleanedUp - pressed), Ms(bareGone.hidden - closing),
                Ms(bareEnded - closing));
    return 0;
}

int DayCoursePick(const QString& selectedDate)
{
    const QDate day = DayOf(selectedDate);
    FreshWindow window;
    QAction* open = nullptr;
    for (QAction* action : window->actions())
        if (action->text() == QStringLiteral("Tagesverlauf …"))
            open = action;
    if (!open)
        Fail(QStringLiteral("the window offers no day course"));
    open->trigger();
    auto* course = window->findChild<DayCourseWindow*>();
    if (!course || !QTest::qWaitForWindowExposed(course))
        Fail(QStringLiteral("the day course did not come on the screen"));
    PickDay(window, day);

    QElapsedTimer clock;
    clock.start();
    qint64 pauseOver = -1;
    qint64 dayShown = -1;
    PaintWatch shown(course, clock);
    QObject::connect(&*window, &Form1::PauseOver, [&] { pauseOver = clock.nsecsElapsed(); });
    // Connected after the day course's own handler: what it paints from now
    // on is the new day.
    QObject::connect(&*window, &Form1::DayShown, [&] {
        dayShown = clock.nsecsElapsed();
        shown.arm();
    });
    ClickDay(window->Calendar1(), day);
    if (!Spin([&] { return dayShown >= 0 && shown.flushed() >= 0; }, MarkingLimitMs))
        Fail(QStringLiteral("the day course did not follow the pick"));
    if (int(course->course().intervals.size()) != window->IntervalCount() || window->IntervalCount() == 0)
        Fail(QStringLiteral("the day course shows %1 intervals, the list %2")
                 .arg(course->course().intervals.size())
                 .arg(window->IntervalCount()));
    const qint64 followed = shown.flushed() - pauseOver;
    const qint64 afterShown = shown.flushed() - dayShown;

    // Closed, the day before picked and then the day again: opened now,
    // it reads the day as it opens.
    course->close();
    const auto pickListed = [&](QDate other) {
        const QString before = window->SelectedDate();
        ClickDay(window->Calendar1(), other);
        if (!QTest::qWaitFor([&] { return window->SelectedDate() != before && window->IntervalCount() > 0
                                          && window->Calendar1().isVisible(); }, MarkingLimitMs))
            Fail(QStringLiteral("%1 listed nothing").arg(other.toString(Qt::ISODate)));
    };
    pickListed(day.addDays(-1));
    pickListed(day);
    QTest::qWait(200);
    shown.arm();
    const qint64 opening = clock.nsecsElapsed();
    open->trigger();
    if (!Spin([&] { return shown.flushed() >= 0; }, MarkingLimitMs))
        Fail(QStringLiteral("the day course did not open again"));
    std::printf("{\"after_pause_ms\": %.3f, \"after_day_shown_ms\": %.3f, \"open_ms\": %.3f, \"intervals\": %d}\n",
                Ms(followed), Ms(afterShown), Ms(shown.flushed() - opening), int(window->IntervalCount()));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    if (mode == QLatin1String("startup") && arguments.size() == 2)
        return Startup();
    if (mode == QLatin1String("picker") && arguments.size() == 2)
        return Picker();
    if (mode == QLatin1String("pick") && arguments.size() == 3)
        return Pick(arguments.at(2));
    if (mode == QLatin1String("click") && arguments.size() == 3)
        return Click(arguments.at(2));
    if (mode == QLatin1String("exit") && (arguments.size() == 3 || arguments.size() == 4))
        return Exit(arguments.at(2), arguments.value(3, QStringLiteral("0")).toInt());
    if (mode == QLatin1String("open") && arguments.size() == 3)
        return Open(arguments.at(2));
    if (mode == QLatin1String("daycourse") && arguments.size() == 3)
        return DayCoursePick(arguments.at(2));
    QTextStream(stderr) << "usage: bench_window startup | picker | pick YYYYMMDD | click YYYYMMDD | exit YYYYMMDD [OLD_FILES] | "
                           "open ARCHIVE | daycourse YYYYMMDD\n";
    return 2;
}
