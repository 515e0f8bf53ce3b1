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
//       the calendar as a user does: the time until the window's handler has
//       returned, and, in the same run, the time Info-ZIP unzip alone takes
//       to extract that day into an empty folder.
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
#include "app/Form1.h"
#include "data/Extractor.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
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

int Picker()
{
    FreshWindow window;
    DatePicker& picker = window->Calendar1();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = -1;
    qint64 longestGap = 0;
    qint64 clicked = -1;
    qint64 marked = -1;

    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        if (clicked >= 0)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        if (clicked >= 0 && marked < 0 && !picker.markedDays().isEmpty())
            marked = now;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();

    QTimer::singleShot(50, [&] {
        tick();
        clicked = clock.nsecsElapsed();
        QTest::mouseClick(&window->CmdCalendar(), Qt::LeftButton);
        // A window that marks the days before the click returns has them
        // marked now; the gap it froze for ends with the next tick.
        if (marked < 0 && !picker.markedDays().isEmpty())
            marked = clock.nsecsElapsed();
    });
    // Ticks go on a while after the marking, for a freeze that follows it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (marked >= 0 && now - marked > 300'000'000)
            QCoreApplication::quit();
        if (clicked >= 0 && now - clicked > MarkingLimitMs * 1'000'000LL)
            Fail(QStringLiteral("the archive's days were not marked within %1 ms").arg(MarkingLimitMs));
    });
    watch.start(20);
    QApplication::exec();

    std::printf("{\"longest_gap_ms\": %.3f, \"marked_ms\": %.3f, \"marked_days\": %lld}\n",
                Ms(longestGap), Ms(marked - clicked), static_cast<long long>(picker.markedDays().size()));
    return 0;
}

int Open(const QString& archive)
{
    FreshWindow window;
    DatePicker& picker = window->Calendar1();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = -1;
    qint64 longestGap = 0;
    qint64 opened = -1;
    qint64 openMs = -1;
    qint64 marked = -1;

    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        if (opened >= 0)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        if (opened >= 0 && marked < 0 && !picker.markedDays().isEmpty())
            marked = now;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();

    QTimer::singleShot(50, [&] {
        tick();
        opened = clock.nsecsElapsed();
        window->OpenArchive(archive);
        openMs = clock.nsecsElapsed() - opened;
        if (window->ArchiveName() != QFileInfo(archive).absoluteFilePath())
            Fail(QStringLiteral("the window did not take %1").arg(archive));
        QTest::mouseClick(&window->CmdCalendar(), Qt::LeftButton);
        if (marked < 0 && !picker.markedDays().isEmpty())
            marked = clock.nsecsElapsed();
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (marked >= 0 && now - marked > 300'000'000)
            QCoreApplication::quit();
        if (opened >= 0 && now - opened > MarkingLimitMs * 1'000'000LL)
            Fail(QStringLiteral("the archive's days were not marked within %1 ms").arg(MarkingLimitMs));
    });
    watch.start(20);
    QApplication::exec();

    std::printf("{\"longest_gap_ms\": %.3f, \"open_ms\": %.3f, \"marked_ms\": %.3f, \"marked_days\": %lld}\n",
                Ms(longestGap), Ms(openMs), Ms(marked - opened), static_cast<long long>(picker.markedDays().size()));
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

// Info-ZIP unzip alone, with the window's own call, into an empty folder.
double ExtractionMs(const QString& selectedDate)
{
    QTemporaryDir target;
    const ExtractorCall call =
        ExtractorCommand(QStringLiteral("Tropolux.zip"), selectedDate, target.path() + QLatin1Char('/'));
    QProcess unzip;
    unzip.setStandardInputFile(QProcess::nullDevice());
    unzip.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    unzip.start(call.program, call.arguments);
    if (!unzip.waitForFinished(MarkingLimitMs) || unzip.exitCode() != 0)
        Fail(QStringLiteral("unzip failed: %1").arg(QString::fromLocal8Bit(unzip.readAll())));
    return Ms(clock.nsecsElapsed());
}

int Pick(const QString& selectedDate)
{
    const QDate day = QDate::fromString(selectedDate, u"yyyyMMdd");
    if (!day.isValid())
        Fail(QStringLiteral("not a day: %1").arg(selectedDate));
    FreshWindow window;
    DatePicker& picker = window->Calendar1();
    if (picker.Value() == day)
        Fail(QStringLiteral("%1 is picked already; a click on it is no pick").arg(selectedDate));

    QTest::mouseClick(&window->CmdCalendar(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return !picker.markedDays().isEmpty(); }, MarkingLimitMs))
        Fail(QStringLiteral("the archive's days were not marked"));
    QTest::qWait(200);

    // Connected after the window's own handler, so this runs once it has returned.
    QElapsedTimer clock;
    qint64 returned = -1;
    QObject::connect(&picker, &DatePicker::AfterUpdate, [&] { returned = clock.nsecsElapsed(); });
    clock.start();
    ClickDay(picker, day);
    if (!QTest::qWaitFor([&] { return returned >= 0; }, MarkingLimitMs))
        Fail(QStringLiteral("the pick did not end"));
    const double pickMs = Ms(returned);
    const int intervals = window->IntervalCount();

    const double unzipMs = ExtractionMs(selectedDate);
    std::printf("{\"pick_ms\": %.3f, \"beyond_pause_ms\": %.3f, \"intervals\": %d, \"unzip_ms\": %.3f}\n",
                pickMs, pickMs - PauseMs, intervals, unzipMs);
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
    if (mode == QLatin1String("open") && arguments.size() == 3)
        return Open(arguments.at(2));
    QTextStream(stderr) << "usage: bench_window startup | picker | pick YYYYMMDD | open ARCHIVE\n";
    return 2;
}
