// The window driven as a user drives it: real clicks and keys, a real
// archive and the real extractor, and what the window then draws.

#include "ViewerFixture.h"

#include "app/ChartSurface.h"
#include "app/Panels.h"
#include "app/Settings.h"
#include "chart/CountColours.h"
#include "data/DayIndex.h"
#include "data/IntervalReader.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/RawZipArchive.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <csignal>
#include <fstream>
#include <sys/types.h>
#include <unistd.h>

using namespace tropolux;
using namespace tropolux::testing;

namespace {

const QDate July3(2009, 7, 3);
const QDate July4(2009, 7, 4);

ClassMatrix SampleCounts()
{
    // Right of column 16, where the open date picker does not cover them.
    ClassMatrix counts;
    counts.set(1, 18, 1);    // #FFC080
    counts.set(2, 17, 250);  // #FF0000
    counts.set(5, 20, 60);   // #0000FF
    counts.set(27, 21, 15);  // #00C000, top right of the shown matrix
    counts.set(30, 30, 500); // hidden
    return counts;
}

// Three intervals on 3 July, written out of order, and one on 4 July.
QList<IntervalSpec> SampleDays()
{
    return {
        {QStringLiteral("Tropolux_20090703123500.csv"), RecordOf(QStringLiteral("12:35:00"), 1.5f, 0.25f, 62), SampleCounts()},
        {QStringLiteral("Tropolux_20090703235500.csv"), RecordOf(QStringLiteral("23:55:00"), 0.4f, 0.3f, 61), ClassMatrix()},
        {QStringLiteral("TROPOLUX_20090703044000.CSV"), RecordOf(QStringLiteral("04:40:00"), 12345.6f, 0.25f, 0), ClassMatrix()},
        {QStringLiteral("Tropolux_20090704101000.csv"), RecordOf(QStringLiteral("10:10:00"), 3.0f, 0.5f, 71), ClassMatrix()},
    };
}

// A child process of this one by its command name, or 0.
pid_t ChildNamed(const std::string& name)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        // "pid (comm) state ppid …"; comm may hold blanks, so read from its end.
        std::ifstream stat("/proc/" + entry.toStdString() + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || line.size() < close + 4)
            continue;
        const int parent = std::atoi(line.c_str() + line.find(' ', close + 2) + 1);
        if (parent == ::getpid() && line.substr(open + 1, close - open - 1) == name)
            return pid;
    }
    return 0;
}

// Opens the picker by its button, waits until the archive's days are
// marked and gives the keyboard to its days; null when they never are.
QTableView* OpenPickerOnItsDays(Form1& form)
{
    QSignalSpy marks(&form.Calendar1(), &DatePicker::ArchiveDaysMarked);
    QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
    if (marks.isEmpty() && !marks.wait(10'000))
        return nullptr;
    auto* view = form.Calendar1().findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (view)
        view->setFocus();
    return view;
}

QColor Rgb(std::uint32_t rgb)
{
    return QColor::fromRgb(rgb);
}

bool IntervalFilesIn(const QStringList& entries)
{
    for (const QString& name : entries)
        if (QDir::match(AllIntervalFilesPattern(), name))
            return true;
    return false;
}

// The darkness of the cell that shows `day` on the calendar's page, on the
// screen: bold digits carry more ink than plain ones. -1 when the page does
// not show the day.
int InkOfDay(Form1& form, QDate day)
{
    auto* view = form.Calendar1().findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    const QAbstractItemModel* model = view->model();
    const bool previousMonth = day.month() != form.Calendar1().monthShown();
    QRect cell;
    for (int row = 1; row < model->rowCount() && cell.isNull(); ++row) {
        for (int column = 0; column < model->columnCount() && cell.isNull(); ++column) {
            const QModelIndex index = model->index(row, column);
            // Days of the month before stand in the first row alone.
            if (model->data(index).toInt() == day.day() && (row == 1) == (previousMonth || day.day() < 7))
                cell = view->visualRect(index);
        }
    }
    if (cell.isNull())
        return -1;
    const QImage shown = Shown(form);
    const QRect onWindow(view->viewport()->mapTo(&form, cell.topLeft()), cell.size());
    int ink = 0;
    for (int y = onWindow.top(); y <= onWindow.bottom(); ++y)
        for (int x = onWindow.left(); x <= onWindow.right(); ++x)
            ink += 255 - qGray(shown.pixel(x, y));
    return ink;
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void startUpShowsTheDesign()
    {
        ViewerFolders folders;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QCOMPARE(form.windowTitle(), QStringLiteral("Tropolux Wettersensor"));
        QCOMPARE(form.size(), QSize(917, 669));
        QCOMPARE(form.ProgramDir(), folders.programDir());
        QCOMPARE(form.DataDir(), form.ProgramDir());
        QCOMPARE(form.ArchiveName(), QStringLiteral("Tropolux.zip"));
        QVERIFY(!form.CalFrame().isVisible());
        QCOMPARE(VisiblePictures(form), QList<int>{0});
        QCOMPARE(form.List1().count(), 0);
        QVERIFY(form.Label1().caption().isEmpty());
        for (int i = 0; i <= 7; ++i)
            QVERIFY(form.LabelReadings(i).caption().isEmpty());
        QCOMPARE(form.Calendar1().toolTip(), QStringLiteral("Nach Auswahl des Datums bitte ein Zeitintervall aus der Liste anklicken"));
        QCOMPARE(form.Calendar1().Value(), QDate(2009, 6, 30));

        // The first focus, and where the tab key takes it: with no archive
        // at hand, to the way to one first.
        QVERIFY(WaitUntilActive(&form));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&form.Klassen()));
        auto* openArchive = form.findChild<QPushButton*>(QStringLiteral("OpenArchiveButton"));
        QVERIFY(openArchive && openArchive->isVisible());
        QVERIFY(form.accessibleDescription().startsWith(QStringLiteral("Kein Archiv geöffnet: „Tropolux.zip“ gibt es hier nicht.")));
        for (QWidget* next :
             std::initializer_list<QWidget*>{openArchive, &form.CmdExit(), &form.CmdCalendar(), &form.List1()}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }

        // Every cell white with a light grey outline, the legend in class order.
        const QImage shot = Shown(form);
        QCOMPARE(shot.pixelColor(CellMiddle(form, 1)), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(CellTopLeft(form, 33)), SystemColour::ScrollBars());
        for (int i = 1; i <= 8; ++i) {
            const QPoint box = form.ColorScale(i).geometry().center();
            QCOMPARE(shot.pixelColor(box), Rgb(LegendColour(i)));
        }

        // Fractional places reach the controls unrounded and read back as written.
        QCOMPARE(form.LabelX(1).left(), 61.5f);
        QCOMPARE(form.LabelY(4).top(), 421.0f);
        QCOMPARE(form.Line2(4).y1(), 427.5f);
        QCOMPARE(form.LabelYax().top(), 240.75f);
        QCOMPARE(form.ColorValues(9).left(), 630.5f);

        // Setting a date is no pick: only the user's change raises AfterUpdate.
        QSignalSpy picks(&form.Calendar1(), &DatePicker::AfterUpdate);
        form.Calendar1().setValue(QDate(2009, 7, 1));
        QCOMPARE(picks.count(), 0);

        // Nothing moves when the window grows.
        const QRect exitBefore = form.CmdExit().geometry();
        form.resize(1200, 900);
        QCOMPARE(form.CmdExit().geometry(), exitBefore);
        QCOMPARE(form.Klassen().geometry(), QRect(20, 40, 801, 581));
    }

    void captionsFitTheirBoxes_data()
    {
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("longest rain duration") << 16 << "24h00min";
        QTest::newRow("widest date") << 0 << "28.08.2008";
        QTest::newRow("weather code caption") << 13 << "Wettercode 1:";
        QTest::newRow("particle count caption") << 14 << "Partikelzahl:";
        QTest::newRow("intensity caption") << 11 << "Intensität:";
        QTest::newRow("eight asterisks and unit") << 2 << "******** mm/h";
    }

    void captionsFitTheirBoxes()
    {
        QFETCH(int, label);
        QFETCH(QString, text);
        ViewerFolders folders;
        Form1 form(folders.programFile());
        const Label& box = form.LabelReadings(label);
        const QRect ink = QFontMetrics(box.font()).tightBoundingRect(text);
        QVERIFY2(ink.width() <= box.width(), qPrintable(QStringLiteral("%1 px in %2").arg(ink.width()).arg(box.width())));
    }

    // A click on an entry paints the entries whose mark changes, not the
    // whole list again: the readings that a screen reader hears with the
    // entry are no text the list draws. The first press takes the keyboard
    // from the calendar, which the click hides: it is not painted again
    // without its focus in between, and the list, now with the keyboard,
    // paints only the entry it marks. When the keyboard leaves the list and
    // comes back, only the marked entry changes, and what the list then
    // shows is what it shows when painted whole.
    void aListClickPaintsOnlyTheEntriesItMarks()
    {
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QSignalSpy marks(&form.Calendar1(), &DatePicker::ArchiveDaysMarked);
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(marks.wait());
        ClickDay(form.Calendar1(), July3);
        QTRY_VERIFY(!form.Picking());
        QCOMPARE(form.List1().count(), 3);

        struct PaintedRects : QObject {
            QRegion painted;
            bool eventFilter(QObject*, QEvent* event) override
            {
                                if (event->type() == QEvent::Paint)
                    painted += static_cast<QPaintEvent*>(event)->region();
                return false;
            }
        };
        PaintedRects watcher;
        // The press, and what the window paints before the release, once
        // the window is idle after the pick, as the user meets it.
        UntilPaintsEnd(form);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && form.Calendar1().isAncestorOf(focused));
        QVERIFY(form.CalFrame().isVisible());
        const QList<QWidget*> calendarParts = form.Calendar1().findChildren<QWidget*>();
        for (QWidget* part : calendarParts)
            part->installEventFilter(&watcher);
        QWidget* viewport = form.List1().viewport();
        PaintedRects listPaints;
        viewport->installEventFilter(&listPaints);
        const QPoint first = form.List1().visualItemRect(form.List1().item(0)).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, first);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), &form.List1());
        QVERIFY(!form.CalFrame().isVisible());
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, first);
        QCoreApplication::processEvents();
        for (QWidget* part : calendarParts)
            part->removeEventFilter(&watcher);
        viewport->removeEventFilter(&listPaints);
        QVERIFY2(watcher.painted.isEmpty(), "the calendar was painted after the press had taken its keyboard");
        QCOMPARE(form.SelectedInterval(), std::int16_t(1));
        const QRegion firstEntry(form.List1().visualItemRect(form.List1().item(0)));
        QVERIFY(!listPaints.painted.isEmpty());
        QVERIFY2((listPaints.painted - firstEntry).isEmpty(),
                 qPrintable(QStringLiteral("the focus painted the list %1 px high beyond the marked entry")
                                .arg((listPaints.painted - firstEntry).boundingRect().height())));
        QCoreApplication::processEvents();
        viewport->installEventFilter(&watcher);
        ClickListEntry(form, 2);
        QCoreApplication::processEvents();
        viewport->removeEventFilter(&watcher);
        QCOMPARE(form.SelectedInterval(), std::int16_t(3));
        QCOMPARE(form.LabelReadings(1).caption(), QStringLiteral("23:55 MEZ"));
        const QRegion marked = QRegion(form.List1().visualItemRect(form.List1().item(0)))
            + QRegion(form.List1().visualItemRect(form.List1().item(2)));
        QVERIFY(!watcher.painted.isEmpty());
        QVERIFY2((watcher.painted - marked).isEmpty(),
                 qPrintable(QStringLiteral("painted %1 px high beyond the two entries")
                                .arg((watcher.painted - marked).boundingRect().height())));
        // The entry's readings are there for a screen reader all the same.
        QVERIFY(form.List1().item(2)->data(Qt::AccessibleDescriptionRole).toString().contains(QStringLiteral("23:55")));

        // The keyboard goes to the chart and comes back with a press on the
        // marked entry.
        const QRect list = form.List1().geometry();
        const QRegion thirdEntry(form.List1().visualItemRect(form.List1().item(2)));
        const auto listAsPaintedWhole = [&] {
            form.List1().update();
            viewport->update();
            return Shown(form).copy(list);
        };
        const QImage withKeyboard = Shown(form).copy(list);
        QCOMPARE(listAsPaintedWhole(), withKeyboard);
        for (QWidget* target : {static_cast<QWidget*>(&form.Klassen()), viewport}) {
            PaintedRects paints;
            viewport->installEventFilter(&paints);
            QTest::mouseClick(target, Qt::LeftButton, {},
                              target == viewport ? thirdEntry.boundingRect().center() : QPoint(300, 300));
            const QImage shown = Shown(form).copy(list);
            viewport->removeEventFilter(&paints);
            QCOMPARE(QApplication::focusWidget(), target == viewport ? static_cast<QWidget*>(&form.List1()) : target);
            QVERIFY2((paints.painted - thirdEntry).isEmpty(),
                     qPrintable(QStringLiteral("the focus painted the list %1 px high beyond the marked entry")
                                    .arg((paints.painted - thirdEntry).boundingRect().height())));
            QVERIFY2(shown == listAsPaintedWhole(), "the list shows other pixels than when painted whole");
            // The marked entry is drawn otherwise without the keyboard.
            QCOMPARE(shown == withKeyboard, target == viewport);
        }
        QCOMPARE(form.SelectedInterval(), std::int16_t(3));
        QCOMPARE(messages.texts, QStringList());
    }

    // The archive in the start folder is read without being asked for,
    // once the window has shown itself and is idle: the picker's marks, a
    // pick and the overview then find its directory read.
    void theArchiveIsReadOnceTheWindowIsIdle()
    {
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        MessageCatcher messages;
        Form1 form(folders.programFile());
        QVERIFY(!form.ReadyArchiveIndex());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(form.ReadyArchiveIndex());
        QCOMPARE(form.ReadyArchiveIndex()->days().size(), 2);
        QCOMPARE(messages.texts, QStringList());
    }

    void datePickThenIntervalClick()
    {
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QSignalSpy marks(&form.Calendar1(), &DatePicker::ArchiveDaysMarked);
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(form.CalFrame().isVisible());
        // The first opening marks the days that the archive holds, once
        // the archive has been read beside the window.
        QVERIFY(marks.wait());
        QCOMPARE(form.Calendar1().markedDays(), (QList<QDate>{July3, July4}));
        // 30 June holds nothing: the selection went to the newest day with data.
        QCOMPARE(form.Calendar1().Value(), July4);

        // What the user sees during the pause.
        struct {
            bool seen = false, calendarHidden = false, cellsWhite = false, busy = false;
            QString date;
            QList<int> pictures;
            int entries = -1;
        } pause;
        QTimer::singleShot(400, this, [&] {
            pause.seen = true;
            pause.calendarHidden = !form.Calendar1().isVisible() && form.CalFrame().isVisible();
            pause.date = form.LabelReadings(0).caption();
            pause.pictures = VisiblePictures(form);
            pause.entries = form.List1().count();
            pause.cellsWhite = Shown(form).pixelColor(CellMiddle(form, 18)) == QColor(Qt::white);
            pause.busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        });
        ClickDay(form.Calendar1(), July3);
        // The busy pointer shows during the pause, and goes with it.
        QVERIFY(pause.busy);
        QVERIFY(!QApplication::overrideCursor());

        QVERIFY(pause.seen);
        QVERIFY(pause.calendarHidden);
        QCOMPARE(pause.date, QStringLiteral("03.07.2009"));
        QCOMPARE(pause.pictures, QList<int>{0});
        QCOMPARE(pause.entries, 0);
        QVERIFY(pause.cellsWhite);

        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(form.SelectedDate(), QStringLiteral("20090703"));
        QCOMPARE(form.IntervalCount(), std::int16_t(3));
        QStringList entries;
        for (int i = 0; i < form.List1().count(); ++i)
            entries << form.List1().item(i)->text();
        QCOMPARE(entries, (QStringList{QStringLiteral("04:40"), QStringLiteral("12:35"), QStringLiteral("23:55")}));
        QCOMPARE(form.IntervalFiles(2), QStringLiteral("Tropolux_20090703123500.csv"));
        QVERIFY(form.IntervalFiles(0).isEmpty());
        QCOMPARE(form.Label1().caption(), QStringLiteral("3\nIntervalle\nmit Regen\n(MEZ)"));
        QCOMPARE(form.LabelReadings(16).caption(), QStringLiteral("0h15min"));
        QCOMPARE(form.LabelReadings(8).caption(), QStringLiteral("0,8 mm"));
        QVERIFY(form.Calendar1().isVisible());
        QVERIFY(form.CalFrame().isVisible());
        // Only the picked day was extracted.
        QCOMPARE(folders.programDirEntries(), (QStringList{QStringLiteral("TROPOLUX_20090703044000.CSV"),
                                                           QStringLiteral("Tropolux_20090703123500.csv"),
                                                           QStringLiteral("Tropolux_20090703235500.csv")}));

        // A click on the second entry shows the 12:35 interval.
        ClickListEntry(form, 1);
        QVERIFY(!form.CalFrame().isVisible());
        QCOMPARE(form.SelectedInterval(), std::int16_t(2));
        QCOMPARE(form.CurrentFile(), folders.programDir() + QStringLiteral("Tropolux_20090703123500.csv"));
        QCOMPARE(form.LabelReadings(0).caption(), QStringLiteral("03.07.2009"));
        // The date in the design's large bold face, as large as its 133 px
        // box takes the widest date: larger than the time below it.
        const QFont date = form.LabelReadings(0).font();
        QVERIFY(date.bold());
        QVERIFY(date.pixelSize() > form.LabelReadings(1).font().pixelSize());
        QVERIFY(QFontMetrics(date).horizontalAdvance(QStringLiteral("28.08.2008")) <= 133);
        QCOMPARE(form.LabelReadings(1).caption(), QStringLiteral("12:35 MEZ"));
        QCOMPARE(form.LabelReadings(2).caption(), QStringLiteral("1,500 mm/h"));
        QCOMPARE(form.LabelReadings(3).caption(), QStringLiteral("0,25 mm"));
        QCOMPARE(form.LabelReadings(4).caption(), QStringLiteral("  Mäßiger Regen (62)"));
        QCOMPARE(form.LabelReadings(5).caption(), QStringLiteral("  RA"));
        QCOMPARE(form.LabelReadings(6).caption(), QStringLiteral("  R"));
        QCOMPARE(form.LabelReadings(7).caption(), QStringLiteral("100"));
        QCOMPARE(VisiblePictures(form), QList<int>{2});
        QImage shot = ShownNow(form);
        QCOMPARE(shot.pixelColor(CellMiddle(form, 17)), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(CellMiddle(form, 18)), Rgb(0xFFC080));
        QCOMPARE(shot.pixelColor(CellMiddle(form, 32 + 17)), Rgb(0xFF0000));
        QCOMPARE(shot.pixelColor(CellMiddle(form, 4 * 32 + 20)), Rgb(0x0000FF));
        QCOMPARE(shot.pixelColor(CellMiddle(form, 26 * 32 + 21)), Rgb(0x00C000));
        QCOMPARE(form.Klasse(29 * 32 + 30).fillColour(), Rgb(0xFF0000)); // hidden, coloured all the same

        // The arrow key steps to the next interval, as a click would.
        form.List1().setFocus();
        QTest::keyClick(&form.List1(), Qt::Key_Down);
        QCOMPARE(form.SelectedInterval(), std::int16_t(3));
        QCOMPARE(form.LabelReadings(1).caption(), QStringLiteral("23:55 MEZ"));
        QCOMPARE(form.LabelReadings(4).caption(), QStringLiteral("  Leichter Regen (61)"));
        QCOMPARE(VisiblePictures(form), QList<int>{1});
        shot = ShownNow(form);
        QCOMPARE(shot.pixelColor(CellMiddle(form, 18)), QColor(Qt::white));

        // An unknown code shows no picture at all, and a value too wide
        // for its field shows as asterisks.
        ClickListEntry(form, 0);
        QCOMPARE(form.LabelReadings(4).caption(), QStringLiteral("   (0)"));
        QCOMPARE(form.LabelReadings(2).caption(), QStringLiteral("******** mm/h"));
        QCOMPARE(VisiblePictures(form), QList<int>());

        // A second pick: white cells, the new date and the sun; the other
        // readings stay until an interval of the new day is chosen.
        ClickListEntry(form, 1);
        // Only the first opening marks the archive's days: a day added to
        // the archive since stays unmarked.
        folders.makeArchive(SampleDays() << IntervalSpec{QStringLiteral("Tropolux_20090705000000.csv"), RecordOf(QStringLiteral("00:00:00"), 1.0f, 0.1f, 61), ClassMatrix()});
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(!marks.wait(300));
        QCOMPARE(marks.count(), 1);
        QCOMPARE(form.Calendar1().markedDays(), (QList<QDate>{July3, July4}));
        ClickDay(form.Calendar1(), July4);
        QCOMPARE(form.LabelReadings(0).caption(), QStringLiteral("04.07.2009"));
        QCOMPARE(form.LabelReadings(1).caption(), QStringLiteral("12:35 MEZ"));
        QCOMPARE(form.LabelReadings(4).caption(), QStringLiteral("  Mäßiger Regen (62)"));
        QCOMPARE(VisiblePictures(form), QList<int>{0});
        QCOMPARE(Shown(form).pixelColor(CellMiddle(form, 18)), QColor(Qt::white));
        QCOMPARE(form.List1().count(), 1);
        QCOMPARE(form.LabelReadings(16).caption(), QStringLiteral("0h05min"));
        QCOMPARE(messages.texts, QStringList());
    }

    void altAEndsAndDeletesOnlyIntervalFiles()
    {
        ViewerFolders folders;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(WaitUntilActive(&form));
        const QString outside = folders.workDir() + QStringLiteral("target.csv");
        folders.writeFile(outside, "kept");
        for (const IntervalSpec& interval : SampleDays())
            folders.writeInterval(interval);
        folders.writeFile(folders.programDir() + QStringLiteral("notes.txt"), "kept");
        folders.writeFile(folders.programDir() + QStringLiteral("Tropolux_20090703.csv.bak"), "kept");
        QFile::link(outside, folders.programDir() + QStringLiteral("Tropolux_link.csv"));
        QDir(folders.programDir()).mkdir(QStringLiteral("Tropolux_folder.csv"));

        // Through the window system, where shortcuts are looked up.
        QTest::keyClick(form.windowHandle(), Qt::Key_A, Qt::AltModifier);
        // At once: no pressed button is shown first, the window goes anyway.
        QVERIFY(form.Ended());
        QVERIFY(!form.isVisible());
        QCOMPARE(folders.programDirEntries(), (QStringList{QStringLiteral("Tropolux_20090703.csv.bak"),
                                                           QStringLiteral("Tropolux_folder.csv"), QStringLiteral("notes.txt")}));
        QFile target(outside);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("kept"));
    }

    void endingDuringThePause_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Abbruch pressed") << true;
        QTest::newRow("window closed") << false;
    }

    void endingDuringThePause()
    {
        QFETCH(bool, byButton);
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);

        QTimer::singleShot(300, this, [&] {
            if (byButton)
                QTest::mouseClick(&form.CmdExit(), Qt::LeftButton);
            else
                form.close();
        });
        ClickDay(form.Calendar1(), July3);

        QVERIFY(form.Ended());
        QVERIFY(!form.isVisible());
        // The pick was not finished: no list, no summary.
        QCOMPARE(form.List1().count(), 0);
        QVERIFY(form.Label1().caption().isEmpty());
        QVERIFY(!IntervalFilesIn(folders.programDirEntries()));
        // The deletion ran once: a file that turns up now stays.
        folders.writeInterval(SampleDays().first());
        form.close();
        QCOMPARE(folders.programDirEntries(), QStringList{SampleDays().first().name});
        QCOMPARE(messages.texts, QStringList());
    }

    void extractorThatCannotStartIsReported()
    {
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        folders.writeInterval(SampleDays().at(1)); // left by an earlier run
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(folders.workDir()));
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July3);
        qputenv("PATH", path);

        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(QStringLiteral("„unzip“ lässt sich nicht starten")), qPrintable(messages.texts.first()));
        // The window goes on, and a file of the day that this run did not
        // take from the archive is not shown as the archive's.
        QCOMPARE(form.List1().count(), 0);
        QVERIFY(!QFileInfo::exists(folders.programDir() + SampleDays().at(1).name));
        QVERIFY(form.Calendar1().isVisible());
    }

    void missingArchiveIsNoDryDay()
    {
        // The archive goes away while the picker is open.
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(QFile::remove(folders.workDir() + QStringLiteral("/Tropolux.zip")));
        ClickDay(form.Calendar1(), July3);
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(QStringLiteral("„Tropolux.zip“")) && messages.texts.first().contains(QStringLiteral("nicht gefunden")),
                 qPrintable(messages.texts.first()));
        QCOMPARE(form.LabelReadings(16).caption(), QStringLiteral("0h00min"));
    }

    void badIntervalFileShowsNothingOfAnother()
    {
        ViewerFolders folders;
        QList<IntervalSpec> day = SampleDays().mid(0, 2);
        folders.makeArchive(day);
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July3);
        QCOMPARE(messages.texts, QStringList());

        ClickListEntry(form, 0);
        QCOMPARE(form.LabelReadings(1).caption(), QStringLiteral("12:35 MEZ"));
        QVERIFY(CellColour(form, Shown(form), 18) != QColor(Qt::white));

        // The second file goes bad after the day was listed: item 5 is no
        // number. The list marks it, so the readings, picture and cells of
        // 12:35 must not stay beside it: the window shows nothing of either.
        const QString bad = folders.programDir() + day.at(1).name;
        folders.writeFile(bad, "\"03.07.2009\",\"23:55:00\",0.4,0.3,x,'RA','R',100\r\n");
        ClickListEntry(form, 1);
        QCOMPARE(messages.texts.size(), 1);
        // Named as the archive's member, never by its place in the data
        // folder, which the user never chose.
        QVERIFY2(messages.texts.last().contains(QStringLiteral("„Tropolux.zip: %1“").arg(day.at(1).name))
                     && !messages.texts.last().contains(folders.programDir())
                     && messages.texts.last().contains(QStringLiteral("Eintrag 5")),
                 qPrintable(messages.texts.last()));
        QCOMPARE(form.List1().currentRow(), 1);
        QCOMPARE(form.LabelReadings(0).caption(), QStringLiteral("03.07.2009"));
        for (int i = 1; i <= 7; ++i)
            QCOMPARE(form.LabelReadings(i).caption(), QString());
        QCOMPARE(VisiblePictures(form), QList<int>{0});
        const QImage shown = ShownNow(form);
        for (int n = 1; n <= 1024; ++n) {
            if (form.Klasse(n).visible() && CellColour(form, shown, n).isValid())
                QCOMPARE(CellColour(form, shown, n), QColor(Qt::white));
        }

        // A file that has gone cannot be opened.
        QFile::remove(bad);
        ClickListEntry(form, 0);
        ClickListEntry(form, 1);
        QCOMPARE(messages.texts.size(), 2);
        QVERIFY2(messages.texts.last().contains(QStringLiteral("„Tropolux.zip: %1“").arg(day.at(1).name))
                     && messages.texts.last().contains(QStringLiteral("nicht öffnen")),
                 qPrintable(messages.texts.last()));

        // The day total leaves a bad file out and names it as the archive's
        // member. A file changed in the data folder gives way to the
        // archive's at the next pick, so the archive itself holds it now.
        QString error;
        QVERIFY2(fixtures::WriteRawZipArchive(folders.workDir() + QStringLiteral("/Tropolux.zip"),
                                              {fixtures::RawZipMember(day.at(0).name.toLatin1(),
                                                                      fixtures::IntervalFileContents(day.at(0).record, day.at(0).counts)),
                                               fixtures::RawZipMember(day.at(1).name.toLatin1(),
                                                                      "\"03.07.2009\",\"23:55:00\",0.4,x")},
                                              &error),
                 qPrintable(error));
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July4);
        ClickDay(form.Calendar1(), July3);
        QCOMPARE(messages.texts.size(), 3);
        QVERIFY2(messages.texts.last().contains(QStringLiteral("„Tropolux.zip: %1“").arg(day.at(1).name))
                     && !messages.texts.last().contains(folders.programDir())
                     && messages.texts.last().contains(QStringLiteral("Tagessumme")),
                 qPrintable(messages.texts.last()));
        QCOMPARE(form.LabelReadings(8).caption(), QStringLiteral("0,3 mm"));
        QCOMPARE(form.List1().count(), 2);
    }

    void withoutAnArchiveTheWindowShowsTheWay()
    {
        // Started where no Tropolux.zip lies: the window says so in its own
        // place at once, and "Datum auswählen" leads to the file dialog
        // before the calendar.
        ViewerFolders folders;
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* notice = form.findChild<QLabel*>(QStringLiteral("NoArchiveNotice"));
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->text().contains(QStringLiteral("Kein Archiv geöffnet")) && notice->text().contains(QStringLiteral("„Datum auswählen“")),
                 qPrintable(notice->text()));
        // On the screen, over the chart: dark text where the cells are white.
        const QImage shown = Shown(form);
        const QRect area(notice->mapTo(&form, QPoint(0, 0)), notice->size());
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(shown.pixel(x, y)) < 100;
        QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
        QCOMPARE(messages.texts, QStringList());

        // The notice's own button opens the file dialog.
        auto* openButton = form.findChild<QPushButton*>(QStringLiteral("OpenArchiveButton"));
        QVERIFY(openButton && openButton->isVisible());
        QCOMPARE(openButton->text(), QStringLiteral("Archiv öffnen …"));
        {
            FileDialogAnswer cancel({});
            QTest::mouseClick(openButton, Qt::LeftButton);
            QCOMPARE(cancel.proposed.size(), 1);
        }
        QVERIFY(notice->isVisible());

        // Cancelled: no picker, the notice stays.
        {
            FileDialogAnswer cancel({});
            QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        }
        QVERIFY(!form.CalFrame().isVisible());
        QVERIFY(notice->isVisible());

        // An archive chosen: the notice goes, the picker opens on its days.
        folders.makeArchive(SampleDays(), QStringLiteral("Juli.zip"));
        FileDialogAnswer answer(folders.workDir() + QStringLiteral("/Juli.zip"));
        QSignalSpy marks(&form.Calendar1(), &DatePicker::ArchiveDaysMarked);
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(!notice->isVisible());
        QVERIFY(form.CalFrame().isVisible());
        QVERIFY(marks.count() > 0 || marks.wait(10'000));
        QCOMPARE(form.Calendar1().markedDays(), (QList<QDate>{July3, July4}));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tropolux Wettersensor – Juli.zip"));
        QCOMPARE(messages.texts, QStringList());
    }

    // Opening another archive deletes the day of the one before beside the
    // window; a pick right after it waits for that, so that the new day's
    // file of the same name is the new archive's and stays.
    void anotherArchiveKeepsNoneOfTheDayBefore()
    {
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        folders.makeArchive({{QStringLiteral("Tropolux_20090703123500.csv"), RecordOf(QStringLiteral("12:35:00"), 7.5f, 0.5f, 61),
                              ClassMatrix()}},
                            QStringLiteral("Juli.zip"));
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July3);
        QTRY_VERIFY(!form.Picking());
        QCOMPARE(folders.programDirEntries().size(), 3);

        form.OpenArchive(folders.workDir() + QStringLiteral("Juli.zip"));
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July3);
        QTRY_VERIFY(!form.Picking());
        QCOMPARE(folders.programDirEntries(), QStringList{QStringLiteral("Tropolux_20090703123500.csv")});
        QCOMPARE(form.IntervalCount(), std::int16_t(1));
        ClickListEntry(form, 0);
        QCOMPARE(form.LabelReadings(2).caption(), QStringLiteral("7,500 mm/h"));
        QCOMPARE(messages.texts, QStringList());
    }

    void theLastArchiveAndTheWindowsPlaceAreKept()
    {
        ViewerFolders folders;
        folders.makeArchive(SampleDays(), QStringLiteral("Juli.zip"));
        const QString juli = QFileInfo(folders.workDir() + QStringLiteral("Juli.zip")).absoluteFilePath();
        {
            MessageCatcher messages;
            Form1 form(folders.programFile());
            form.show();
            form.OpenArchive(juli);
            form.move(123, 45);
            QTest::mouseClick(&form.CmdExit(), Qt::LeftButton);
        }
        // The next start, where no Tropolux.zip lies, opens it again.
        {
            MessageCatcher messages;
            Form1 form(folders.programFile());
            form.show();
            QCOMPARE(form.ArchiveName(), juli);
            QCOMPARE(form.windowTitle(), QStringLiteral("Tropolux Wettersensor – Juli.zip"));
            QVERIFY(!form.findChild<QLabel*>(QStringLiteral("NoArchiveNotice"))->isVisible());
            QCOMPARE(form.pos(), QPoint(123, 45));
            QTest::mouseClick(&form.CmdExit(), Qt::LeftButton);
        }
        // One that is no longer a zip archive is not taken: the notice shows.
        folders.writeFile(juli, "kein Zip-Archiv mehr\n");
        {
            MessageCatcher messages;
            Form1 form(folders.programFile());
            form.show();
            QCOMPARE(form.windowTitle(), QStringLiteral("Tropolux Wettersensor"));
            QVERIFY(form.findChild<QLabel*>(QStringLiteral("NoArchiveNotice"))->isVisible());
            QCOMPARE(messages.texts, QStringList());
        }
        folders.makeArchive(SampleDays(), QStringLiteral("Juli.zip"));
        // A Tropolux.zip in the start folder comes first, as always.
        folders.makeArchive(SampleDays());
        {
            Form1 form(folders.programFile());
            QCOMPARE(form.ArchiveName(), QStringLiteral("Tropolux.zip"));
        }
        // An archive that is gone is not taken.
        QVERIFY(QFile::remove(folders.workDir() + QStringLiteral("Tropolux.zip")));
        QVERIFY(QFile::remove(juli));
        {
            Form1 form(folders.programFile());
            QCOMPARE(form.ArchiveName(), QStringLiteral("Tropolux.zip"));
            QCOMPARE(form.windowTitle(), QStringLiteral("Tropolux Wettersensor"));
        }
    }

    void openingAnArchiveDoesNotWaitForTheSettingsFile()
    {
        // Another program holds the settings file's lock, as QSettings takes
        // it to write: opening an archive must not wait for it, since the
        // settings are written beside the window. Written on the window's
        // thread, this case would hang.
        ViewerFolders folders;
        folders.makeArchive(SampleDays(), QStringLiteral("Juli.zip"));
        const QString juli = QFileInfo(folders.workDir() + QStringLiteral("Juli.zip")).absoluteFilePath();
        const QString file =
            QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tropolux"), QStringLiteral("Tropolux"))
                .fileName();
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QLockFile held(file + QStringLiteral(".lock"));
        QVERIFY(held.tryLock(0));
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        form.OpenArchive(juli);
        QCOMPARE(form.ArchiveName(), juli);
        QCOMPARE(form.windowTitle(), QStringLiteral("Tropolux Wettersensor – Juli.zip"));
        // Once the lock is free, the write lands, and a read waits for it.
        held.unlock();
        QCOMPARE(RememberedArchive(), juli);
        QCOMPARE(RecentArchives(), QStringList{juli});
        QCOMPARE(messages.texts, QStringList());
    }

    void recentArchivesAreOfferedNewestFirst()
    {
        ViewerFolders folders;
        folders.makeArchive(SampleDays(), QStringLiteral("Juli.zip"));
        folders.makeArchive(SampleDays(), QStringLiteral("August.zip"));
        folders.makeArchive(SampleDays(), QStringLiteral("Weg.zip"));
        const auto path = [&](const char* name) {
            return QFileInfo(folders.workDir() + QLatin1String(name)).absoluteFilePath();
        };
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        for (const char* name : {"Weg.zip", "Juli.zip", "August.zip", "Juli.zip"})
            form.OpenArchive(path(name));
        QVERIFY(QFile::remove(path("Weg.zip")));
        auto* menu = form.findChild<QMenu*>(QStringLiteral("RecentArchives"));
        QVERIFY(menu);
        QVERIFY(form.KlassenSurface().actions().contains(menu->menuAction()));
        emit menu->aboutToShow();
        QStringList shown;
        for (QAction* item : menu->actions())
            shown << item->text();
        // Juli opened twice counts once, at its latest place; Weg is gone.
        const QString folder = QDir::toNativeSeparators(QFileInfo(path("Juli.zip")).absolutePath());
        QCOMPARE(shown, (QStringList{QStringLiteral("Juli.zip (%1)").arg(folder),
                                     QStringLiteral("August.zip (%1)").arg(folder)}));
        menu->actions().at(1)->trigger();
        QCOMPARE(form.ArchiveName(), path("August.zip"));
        QCOMPARE(messages.texts, QStringList());
    }

    void aZipWithoutIntervalFilesSaysSo()
    {
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        const QString notes = folders.workDir() + QStringLiteral("/Notizen.txt");
        folders.writeFile(notes, "keine Messwerte");
        QProcess zip;
        zip.setWorkingDirectory(folders.workDir());
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("Anderes.zip"), QStringLiteral("Notizen.txt")});
        QVERIFY(zip.waitForFinished() && zip.exitCode() == 0);
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        form.OpenArchive(folders.workDir() + QStringLiteral("/Anderes.zip"));
        QVERIFY(QTest::qWaitFor([&] { return !messages.texts.isEmpty(); }, 10'000));
        QVERIFY2(messages.texts.first().contains(QStringLiteral("„Anderes.zip“ enthält keine Intervalldateien")),
                 qPrintable(messages.texts.first()));
        // An archive with interval files opens without a word.
        messages.texts.clear();
        form.OpenArchive(folders.workDir() + QStringLiteral("/Tropolux.zip"));
        QTest::qWait(300);
        QCOMPARE(messages.texts, QStringList());
    }

    void theCalendarOpensWhereTheDataAre()
    {
        // An archive of 2024 alone: the design's first day, 30 June 2009,
        // holds nothing, so the calendar goes to the newest day with data,
        // and nothing is picked on the way.
        ViewerFolders folders;
        const QDate newest(2024, 3, 15);
        folders.makeArchive({{QStringLiteral("Tropolux_20240101120000.csv"), RecordOf(QStringLiteral("12:00:00"), 1.0f, 0.1f, 61), ClassMatrix()},
                             {QStringLiteral("Tropolux_20240315080000.csv"), RecordOf(QStringLiteral("08:00:00"), 1.0f, 0.1f, 61), ClassMatrix()}});
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QSignalSpy picks(&form.Calendar1(), &DatePicker::AfterUpdate);
        QSignalSpy marks(&form.Calendar1(), &DatePicker::ArchiveDaysMarked);
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(marks.wait(10'000));
        QCOMPARE(form.Calendar1().Value(), newest);
        QCOMPARE(form.Calendar1().yearShown(), 2024);
        QCOMPARE(form.Calendar1().monthShown(), 3);
        QCOMPARE(picks.count(), 0);
        QVERIFY(form.SelectedDate().isEmpty());
        QVERIFY(!IntervalFilesIn(folders.programDirEntries()));

        // A click on that selected day picks it, once.
        ClickDay(form.Calendar1(), newest);
        QCOMPARE(picks.count(), 1);
        QCOMPARE(form.SelectedDate(), QStringLiteral("20240315"));
        QCOMPARE(form.List1().count(), 1);
        ClickDay(form.Calendar1(), newest);
        QCOMPARE(picks.count(), 1);
        QCOMPARE(messages.texts, QStringList());
    }

    void enterOnThePreselectedDayPicksIt()
    {
        // The design's first day holds data: it stays selected, and Enter on
        // it picks it, as a double click does; a second Enter does nothing.
        ViewerFolders folders;
        const QDate june30(2009, 6, 30);
        folders.makeArchive({{QStringLiteral("Tropolux_20090630120000.csv"), RecordOf(QStringLiteral("12:00:00"), 1.0f, 0.1f, 61), ClassMatrix()},
                             {QStringLiteral("Tropolux_20090630120500.csv"), RecordOf(QStringLiteral("12:05:00"), 1.0f, 0.2f, 61), ClassMatrix()},
                             SampleDays().first()});
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QSignalSpy picks(&form.Calendar1(), &DatePicker::AfterUpdate);
        QTableView* view = OpenPickerOnItsDays(form);
        QVERIFY(view);
        QCOMPARE(form.Calendar1().Value(), june30);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(picks.count(), 1);
        QCOMPARE(form.SelectedDate(), QStringLiteral("20090630"));
        QCOMPARE(form.List1().count(), 2);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(picks.count(), 1);
        QCOMPARE(messages.texts, QStringList());
    }

    void theCalendarKeepsTheKeyboardAfterAPickByKey()
    {
        // A day picked with an arrow key: the next key goes on from there.
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTableView* view = OpenPickerOnItsDays(form);
        QVERIFY(view);
        QCOMPARE(form.Calendar1().Value(), July4);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(form.SelectedDate(), QStringLiteral("20090703"));
        QVERIFY(form.Calendar1().isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(form.SelectedDate(), QStringLiteral("20090704"));
        QCOMPARE(form.List1().count(), 1);
        QCOMPARE(messages.texts, QStringList());
    }

    void aDayWithMoreFilesThanTheListHoldsSaysSo()
    {
        // 300 files for 3 July: every five minutes of the day once, and 12
        // times once more, told apart by their seconds.
        ViewerFolders folders;
        QList<IntervalSpec> day;
        for (int i = 0; i < 300; ++i) {
            const int slot = i % 288;
            const QString time = QTime(slot / 12, slot % 12 * 5, i < 288 ? 0 : 30).toString(QStringLiteral("hhmmss"));
            day << IntervalSpec{QStringLiteral("Tropolux_20090703%1.csv").arg(time),
                                RecordOf(QStringLiteral("12:00:00"), 1.0f, 0.1f, 61), ClassMatrix()};
        }
        folders.makeArchive(day);
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), QDate(2009, 7, 3));
        QCOMPARE(form.List1().count(), 288);
        QCOMPARE(form.IntervalCount(), 288);
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(QStringLiteral("12 weitere wurden nicht übernommen")),
                 qPrintable(messages.texts.first()));
    }

    void anExtractionPastItsTimeLimitIsStoppedAndReported()
    {
        // 3 July: 250 members of 1 MiB each, long enough to catch unzip at
        // work and freeze it, as a very slow disk would; 4 July: one sound
        // interval file.
        ViewerFolders folders;
        QList<fixtures::RawZipMember> members{
            {"Tropolux_20090704101000.csv",
             fixtures::IntervalFileContents(RecordOf(QStringLiteral("10:10:00"), 3.0f, 0.5f, 71), ClassMatrix())}};
        for (int i = 0; i < 250; ++i) {
            fixtures::RawZipMember slow{QStringLiteral("Tropolux_20090703123000%1.csv").arg(i, 3, 10, QLatin1Char('0')).toLatin1()};
            slow.method = fixtures::RawZipMember::Deflated;
            slow.zeros = MaxIntervalFileBytes;
            members << slow;
        }
        QString error;
        QVERIFY2(fixtures::WriteRawZipArchive(QDir(folders.workDir()).filePath(QStringLiteral("Tropolux.zip")),
                                              members, &error),
                 qPrintable(error));
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.setExtractionTimeLimit(1500);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        pid_t frozen = 0;
        QTimer freezer;
        freezer.setInterval(2);
        connect(&freezer, &QTimer::timeout, &form, [&] {
            if (frozen == 0 && (frozen = ChildNamed("unzip")) > 0)
                ::kill(frozen, SIGSTOP);
        });
        freezer.start();
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), QDate(2009, 7, 3));
        freezer.stop();
        QVERIFY(frozen > 0);
        QVERIFY(!messages.texts.isEmpty());
        QVERIFY2(messages.texts.first().contains(QStringLiteral("dauerte länger als 1,5 Sekunden und wurde abgebrochen")),
                 qPrintable(messages.texts.first()));
        QVERIFY(messages.texts.first().contains(QStringLiteral("Tropolux.zip")));
        // Stopped for good, and nothing of the day taken.
        QCOMPARE(::kill(frozen, 0), -1);
        QCOMPARE(form.List1().count(), 0);
        QCOMPARE(form.IntervalCount(), 0);
        QCOMPARE(QDir(folders.programDir()).entryList({QStringLiteral("Tropolux_*")}, QDir::Files), QStringList());

        // The window goes on: the next day is picked as ever.
        const qsizetype before = messages.texts.size();
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), QDate(2009, 7, 4));
        QCOMPARE(form.List1().count(), 1);
        QCOMPARE(messages.texts.size(), before);
    }

    void keysTypedDuringThePauseActAfterIt_data()
    {
        QTest::addColumn<QList<int>>("keys"); // typed while the pause of the pick of 3 July runs
        QTest::addColumn<QString>("picked");  // the day picked once every key has acted
        QTest::addColumn<int>("picks");
        // Right must pick 4 July once the pause is over, not vanish into
        // the hidden picker.
        QTest::newRow("Right") << QList<int>{Qt::Key_Right} << QStringLiteral("20090704") << 2;
        // In the order typed: Right (4 July), then Home (the month's first
        // day). The other way round would end on 2 July.
        QTest::newRow("Right, then Home") << QList<int>{Qt::Key_Right, Qt::Key_Home} << QStringLiteral("20090701") << 3;
    }
    void keysTypedDuringThePauseActAfterIt()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, picked);
        QFETCH(int, picks);
        // Left picks 3 July; the keys are typed while its pause runs.
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTableView* view = OpenPickerOnItsDays(form);
        QVERIFY(view);
        QCOMPARE(form.Calendar1().Value(), July4);
        QSignalSpy picksSeen(&form.Calendar1(), &DatePicker::AfterUpdate);
        bool typedInThePause = false;
        QTimer::singleShot(200, &form, [&] {
            typedInThePause = form.Calendar1().isHidden();
            for (const int key : keys) {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : &form, Qt::Key(key));
            }
        });
        QTest::keyClick(view, Qt::Key_Left);
        QVERIFY(typedInThePause);
        QCOMPARE(form.SelectedDate(), QStringLiteral("20090703"));
        QTRY_COMPARE_WITH_TIMEOUT(picksSeen.count(), picks, 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(form.SelectedDate(), picked, 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Picking(), 10'000);
        QCOMPARE(picksSeen.count(), picks);
        QCOMPARE(messages.texts, QStringList());
    }

    void anotherArchivesDaysReplaceTheBoldOnesOnTheScreen()
    {
        // July 3 and 4 in bold; then an archive of 8 July alone: on the
        // screen, 3 July loses its weight and 8 July gains it.
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        folders.makeArchive({{QStringLiteral("Tropolux_20090708120000.csv"), RecordOf(QStringLiteral("12:00:00"), 1.0f, 0.1f, 61), ClassMatrix()}},
                            QStringLiteral("Acht.zip"));
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QSignalSpy marks(&form.Calendar1(), &DatePicker::ArchiveDaysMarked);
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(marks.wait(10'000));
        const int boldThird = InkOfDay(form, July3);
        const int plainEighth = InkOfDay(form, QDate(2009, 7, 8));

        form.OpenArchive(folders.workDir() + QStringLiteral("Acht.zip"));
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(marks.wait(10'000));
        QCOMPARE(form.Calendar1().monthShown(), 7);
        const int plainThird = InkOfDay(form, July3);
        const int boldEighth = InkOfDay(form, QDate(2009, 7, 8));
        QVERIFY2(plainThird > 0 && boldThird > plainThird * 1.15,
                 qPrintable(QStringLiteral("3 July: %1 bold, %2 after").arg(boldThird).arg(plainThird)));
        QVERIFY2(plainEighth > 0 && boldEighth > plainEighth * 1.15,
                 qPrintable(QStringLiteral("8 July: %1 before, %2 bold").arg(plainEighth).arg(boldEighth)));
        QCOMPARE(messages.texts, QStringList());
    }

    void aNewPickLeavesNoCountInTheToolTips()
    {
        // 12:35 on 3 July has 250 particles in cell 49 (row 2, column 17);
        // once 4 July is picked, the white cell's tip names no count.
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July3);
        ClickListEntry(form, 1);
        const QPoint cell = CellMiddle(form, 49) - form.KlassenSurface().mapTo(&form, QPoint(0, 0));
        const QString shown = form.KlassenSurface().toolTipAt(cell);
        QVERIFY2(shown.contains(QStringLiteral("250")), qPrintable(shown));
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July4);
        const QString after = form.KlassenSurface().toolTipAt(cell);
        QVERIFY2(!after.isEmpty() && !after.contains(QStringLiteral("250")), qPrintable(after));
        QCOMPARE(messages.texts, QStringList());
    }

    void escapeAndASecondPressCloseThePicker()
    {
        ViewerFolders folders;
        folders.makeArchive(SampleDays());
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(form.CalFrame().isVisible());
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(!form.CalFrame().isVisible());
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(form.CalFrame().isVisible());
        form.Calendar1().setFocus();
        QTest::keyClick(&form.Calendar1(), Qt::Key_Escape);
        QVERIFY(!form.CalFrame().isVisible());
        // What is under the picker is on the screen again.
        const QImage shown = Shown(form);
        QCOMPARE(CellColour(form, shown, 1), QColor(Qt::white));
    }

    void neighbouringMonthsShowTheArchivesDaysInBold()
    {
        // 30 June stands greyed on July's page; marked, it is drawn bolder
        // than unmarked, which the ink of its cell on the screen tells (Qt's
        // calendar keeps a day's format on its neighbours' pages too).
        const auto inkOf30June = [](bool marked) {
            ViewerFolders folders;
            QList<IntervalSpec> days = SampleDays();
            if (marked)
                days << IntervalSpec{QStringLiteral("Tropolux_20090630120000.csv"), RecordOf(QStringLiteral("12:00:00"), 1.0f, 0.1f, 61), ClassMatrix()};
            folders.makeArchive(days);
            Form1 form(folders.programFile());
            form.show();
            QSignalSpy marks(&form.Calendar1(), &DatePicker::ArchiveDaysMarked);
            QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
            if (!marks.wait(10'000))
                return -1;
            form.Calendar1().setValue(QDate(2009, 7, 3));
            form.Calendar1().setCurrentPage(2009, 7);
            return InkOfDay(form, QDate(2009, 6, 30));
        };
        const int plain = inkOf30June(false);
        const int bold = inkOf30June(true);
        QVERIFY2(plain > 0 && bold > plain * 1.15, qPrintable(QStringLiteral("ink %1 plain, %2 marked").arg(plain).arg(bold)));
    }

    void aMessageAboutManyMembersFitsOnTheScreen()
    {
        // 40 members with names the viewer does not take and 40 that fail
        // their checksum: each list names 20 and counts the rest, and what
        // is still too long for the screen goes under "Details".
        ViewerFolders folders;
        QList<fixtures::RawZipMember> members;
        for (int i = 0; i < 40; ++i) {
            members << fixtures::RawZipMember{QStringLiteral("Tropolux_20090703 %1.csv").arg(i, 2, 10, QLatin1Char('0')).toLatin1(), "x"};
            fixtures::RawZipMember bad{QStringLiteral("Tropolux_20090703%1%2.csv").arg(i / 12, 2, 10, QLatin1Char('0'))
                                           .arg(i % 12 * 5, 2, 10, QLatin1Char('0')).toLatin1(), "data"};
            bad.checksumOf = "other data";
            members << bad;
        }
        QString error;
        QVERIFY2(fixtures::WriteRawZipArchive(folders.workDir() + QStringLiteral("/Tropolux.zip"), members, &error),
                 qPrintable(error));
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July3);

        QCOMPARE(messages.texts.size(), 1);
        const QString shown = messages.texts.first();
        QVERIFY2(shown.count(QLatin1Char('\n')) < 35 && shown.contains(QStringLiteral("„Details“")), qPrintable(shown));
        QVERIFY(messages.fitted.first());
        const QString all = messages.details.first();
        QVERIFY2(all.contains(QStringLiteral("sind beschädigt")) && all.contains(QStringLiteral("keine Intervalldateien")),
                 qPrintable(all));
        QCOMPARE(all.count(QStringLiteral("und 20 weitere")), 2);
        QCOMPARE(all.count(QStringLiteral(": Prüfsumme falsch")), 20);
        QCOMPARE(form.List1().count(), 0);
    }

    void undeletableFileIsNamedAndTheRestGoes()
    {
        ViewerFolders folders;
        for (const IntervalSpec& interval : SampleDays())
            folders.writeInterval(interval);
        const QString stuck = folders.programDir() + SampleDays().first().name;
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), stuck}) != 0)
            QSKIP("this file system cannot make a file undeletable");
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QTest::mouseClick(&form.CmdExit(), Qt::LeftButton);
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), stuck});
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(stuck), qPrintable(messages.texts.first()));
        QCOMPARE(folders.programDirEntries(), QStringList{SampleDays().first().name});
    }
};

TROPOLUX_WINDOW_TEST_MAIN(TestForm1)
#include "tst_form1.moc"
