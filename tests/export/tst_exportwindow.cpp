// "Tag exportieren …" in the window: a short message before a pick and
// while one runs, and the picked day's file, read back line by line.

#include "tests/app/ViewerFixture.h"

#include "app/DayCourseWindow.h"
#include "app/Form1.h"
#include "app/OverviewWindow.h"
#include "app/Settings.h"
#include "tools/fixtures/IntervalFileWriter.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

using namespace tropolux;
using namespace tropolux::testing;

namespace {

const QDate July3(2009, 7, 3);

QList<IntervalSpec> Day()
{
    QList<IntervalSpec> day;
    const float intensities[] = {2.5f, 0.125f, 17.75f};
    const float amounts[] = {0.21f, 0.01f, 1.5f};
    for (int i = 0; i < 3; ++i) {
        IntervalSpec spec;
        spec.name = fixtures::IntervalFileName(July3, 12, 35 + 5 * i);
        spec.record = RecordOf(QStringLiteral("12:%1:00").arg(35 + 5 * i), intensities[i], amounts[i],
                               static_cast<std::int16_t>(61 + i));
        spec.counts.set(1, 1, 3 + i);
        spec.counts.set(32, 32, -1);
        day << spec;
    }
    return day;
}

QAction* ExportAction(Form1& form)
{
    auto* action = form.findChild<QAction*>(QStringLiteral("ExportDayAction"));
    if (!action)
        qFatal("the window has no export command");
    return action;
}

// Answers the dialog of that object name once it is shown and active, as
// `answer` says; for the window's own dialogs, which run their own loop.
class DialogAnswer : public QObject {
public:
    DialogAnswer(const QString& objectName, std::function<void(QDialog*)> answer)
    {
        poll_.setInterval(20);
        connect(&poll_, &QTimer::timeout, this, [this, objectName, answer] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(widget);
                if (!dialog || dialog->objectName() != objectName || !dialog->isVisible())
                    continue;
                poll_.stop();
                // A dialog that never takes the keys is closed unanswered,
                // so that the test fails instead of waiting on it.
                if (!WaitUntilActive(dialog)) {
                    dialog->reject();
                    return;
                }
                answered = true;
                answer(dialog);
                return;
            }
        });
        poll_.start();
    }
    bool answered = false;

private:
    QTimer poll_;
};

} // namespace

class TestExportWindow : public QObject {
    Q_OBJECT

private slots:
    void beforeAPickAMessage()
    {
        ViewerFolders folders;
        folders.makeArchive(Day());
        MessageCatcher messages;
        FileDialogAnswer dialog{QString()};
        Form1 form(folders.programFile());
        form.show();
        QCOMPARE(ExportAction(form)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        QVERIFY(form.KlassenSurface().actions().contains(ExportAction(form)));
        ExportAction(form)->trigger();
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(QStringLiteral("noch kein Tag gewählt")), qPrintable(messages.texts.first()));
        QVERIFY(dialog.proposed.isEmpty());
    }

    // While a pick of another day runs, the window's date is already the
    // new day's and its files are still those of the day before: nothing
    // is exported, not even under the wrong date.
    void whileAPickRunsAMessage()
    {
        ViewerFolders folders;
        QList<IntervalSpec> days = Day();
        IntervalSpec july4 = days.first();
        july4.name = fixtures::IntervalFileName(July3.addDays(1), 8, 0);
        days << july4;
        folders.makeArchive(days);
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July3);
        QCOMPARE(form.IntervalCount(), 3);

        FileDialogAnswer dialog{QString()};
        bool triedWhilePicking = false;
        QTimer::singleShot(0, &form, [&] {
            triedWhilePicking = form.Picking();
            ExportAction(form)->trigger();
        });
        ClickDay(form.Calendar1(), July3.addDays(1));
        QVERIFY(triedWhilePicking);
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(QStringLiteral("Während die Tagesdaten gelesen werden")),
                 qPrintable(messages.texts.first()));
        QVERIFY(dialog.proposed.isEmpty());
        QCOMPARE(form.IntervalCount(), 1);
    }

    void pickedDayAsTable()
    {
        ViewerFolders folders;
        folders.makeArchive(Day());
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July3);
        QCOMPARE(form.IntervalCount(), 3);

        const QString table = folders.workDir() + QStringLiteral("/Juli.csv");
        FileDialogAnswer dialog(table, QStringLiteral("CSV-Tabelle für deutsche Tabellenkalkulation (*.csv)"));
        ExportAction(form)->trigger();
        // What was written, as the command line says it; a table carries
        // no station, so nothing is said of one.
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().startsWith(QStringLiteral("„%1“ geschrieben: 1 Tag, 3 Intervalle; 0 Intervalldateien übergangen.").arg(table))
                     && !messages.texts.first().contains(QStringLiteral("Station")),
                 qPrintable(messages.texts.first()));
        QCOMPARE(dialog.proposed.size(), 1);
        QCOMPARE(QFileInfo(dialog.proposed.first()).fileName(), QStringLiteral("Tropolux_20090703.nc"));

        // The German spreadsheet's form, as chosen: decimal comma, semicolons,
        // and the start in UTC last.
        QFile written(table);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(),
                 QByteArray("\xEF\xBB\xBF"
                            "Datum;Anfang (MEZ);Intensit\xC3\xA4t (mm/h);Menge (mm);Wettercode 1;Wettercode 2;"
                            "Wettercode 3;Partikelzahl;Anfang (UTC)\r\n"
                            "03.07.2009;12:35;2,5;0,21;61;RA;R;100;2009-07-03 11:35\r\n"
                            "03.07.2009;12:40;0,125;0,01;62;RA;R;100;2009-07-03 11:40\r\n"
                            "03.07.2009;12:45;17,75;1,5;63;RA;R;100;2009-07-03 11:45\r\n"));
        // Nothing beside it: no hidden file, nothing in the data folder.
        QCOMPARE(QDir(folders.workDir()).entryList({QStringLiteral("*.csv"), QStringLiteral(".*")},
                                                   QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Juli.csv")});
        form.close();
    }

    // "Exportieren …" by keys alone: Ctrl+Shift+E, the range from the
    // picked 3 July to 4 July, the tools' CSV, a name. The export runs
    // beside the window, and its summary names the file and what it holds;
    // 5 July, outside the range, is not in it.
    void aRangeByKeys()
    {
        ViewerFolders folders;
        QList<IntervalSpec> days = Day();
        for (const auto& [day, minute] : {std::pair{July3.addDays(1), 0}, std::pair{July3.addDays(2), 5}}) {
            IntervalSpec spec = days.first();
            spec.name = fixtures::IntervalFileName(day, 8, minute);
            days << spec;
        }
        folders.makeArchive(days);
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July3);
        QCOMPARE(form.IntervalCount(), 3);

        const QString output = folders.workDir() + QStringLiteral("/Juli.csv");
        FileDialogAnswer fileDialog(output, QStringLiteral("CSV-Tabelle für Werkzeuge (*.csv)"));
        DialogAnswer exportDialog(QStringLiteral("ExportDialog"), [](QDialog* dialog) {
            QTest::keyClick(dialog, Qt::Key_Z, Qt::AltModifier);    // &Zeitraum
            // A button's mnemonic clicks it a tenth of a second later, as
            // Qt animates the press.
            QTest::qWait(250);
            QTest::keyClick(dialog, Qt::Key_B, Qt::AltModifier);    // &bis: the day of the date
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            QTest::keyClick(dialog, Qt::Key_F, Qt::AltModifier);    // &Format
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        form.activateWindow();
        QVERIFY(WaitUntilActive(&form));
        QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(exportDialog.answered);
        QTRY_COMPARE_WITH_TIMEOUT(messages.texts.size(), 1, 20000);
        QVERIFY2(messages.texts.first().startsWith(
                     QStringLiteral("„%1“ geschrieben: 2 Tage, 4 Intervalle; 0 Intervalldateien übergangen.").arg(output)),
                 qPrintable(messages.texts.first()));
        QCOMPARE(QFileInfo(fileDialog.proposed.value(0)).fileName(), QStringLiteral("Tropolux_20090703_20090704.csv"));
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = written.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + 4);
        for (const QByteArray& line : lines)
            QVERIFY2(!line.contains("05.07.2009") && !line.contains("2009-07-05"), line.constData());
        // The tools' form whatever the user's language: commas between
        // fields, and a decimal point.
        QVERIFY2(lines.at(1).contains(",2.5,") || lines.at(1).contains(",17.75,") || lines.at(1).contains(",0.125,"),
                 lines.at(1).constData());
    }

    // The days selected in the overview by Shift+click, exported by its
    // button: the dialog comes with that range chosen, and the file holds
    // those days alone.
    void daysSelectedInTheOverview()
    {
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        ViewerFolders folders;
        QList<IntervalSpec> days = Day();
        for (const auto& [day, minute] : {std::pair{July3.addDays(1), 0}, std::pair{July3.addDays(2), 5}}) {
            IntervalSpec spec = days.first();
            spec.name = fixtures::IntervalFileName(day, 8, minute);
            days << spec;
        }
        folders.makeArchive(days);
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(WaitUntilActive(&form));
        QTest::keyClick(&form, Qt::Key_U, Qt::ControlModifier);
        auto* overview = form.findChild<OverviewWindow*>();
        QVERIFY(overview);
        QTRY_VERIFY(overview->isVisible()); // shown in the turn after its making
        QVERIFY(QTest::qWaitForWindowExposed(overview));
        QTRY_VERIFY_WITH_TIMEOUT(overview->ready(), 20000);
        const auto middle = [overview](QDate day) {
            return overview->calendar().geometryShown().cell(day.year(), day.month(), day.day()).center();
        };
        // From 4 to 5 July, the second by Shift+click; a selection picks nothing.
        QTest::mousePress(&overview->calendar(), Qt::LeftButton, {}, middle(July3.addDays(1)));
        QTest::mouseMove(&overview->calendar(), middle(July3.addDays(2)));
        QTest::mouseRelease(&overview->calendar(), Qt::LeftButton, {}, middle(July3.addDays(2)));
        QCOMPARE(form.IntervalCount(), 0);

        const QString output = folders.workDir() + QStringLiteral("/Auswahl.csv");
        FileDialogAnswer fileDialog(output, QStringLiteral("CSV-Tabelle für Werkzeuge (*.csv)"));
        QDate from, to;
        bool rangeChosen = false;
        DialogAnswer exportDialog(QStringLiteral("ExportDialog"), [&](QDialog* dialog) {
            rangeChosen = dialog->findChild<QRadioButton*>(QStringLiteral("ExportRange"))->isChecked();
            from = dialog->findChild<QDateEdit*>(QStringLiteral("ExportFrom"))->date();
            to = dialog->findChild<QDateEdit*>(QStringLiteral("ExportTo"))->date();
            QTest::keyClick(dialog, Qt::Key_F, Qt::AltModifier); // &Format: the tools' CSV
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        auto* button = overview->findChild<QPushButton*>(QStringLiteral("OverviewExport"));
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(exportDialog.answered);
        QVERIFY(rangeChosen);
        QCOMPARE(from, July3.addDays(1));
        QCOMPARE(to, July3.addDays(2));
        QTRY_COMPARE_WITH_TIMEOUT(messages.texts.size(), 1, 20000);
        QVERIFY2(messages.texts.first().startsWith(
                     QStringLiteral("„%1“ geschrieben: 2 Tage, 2 Intervalle; 0 Intervalldateien übergangen.").arg(output)),
                 qPrintable(messages.texts.first()));
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = written.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + 2);
        QVERIFY2(lines.at(1).contains("2009-07-04"), lines.at(1).constData());
        QVERIFY2(lines.at(2).contains("2009-07-05"), lines.at(2).constData());
    }

    // The export dialog's check box adds the drops' quantities, worked out
    // with the station's sampling area, and the summary names the area.
    void dropSizesByTheCheckBox()
    {
        ViewerFolders folders;
        folders.makeArchive(Day());
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July3);
        StationInfo station;
        station.samplingArea = SamplingArea::Fixed(54);
        RememberStation(form.ArchiveName(), station);

        const QString output = folders.workDir() + QStringLiteral("/Tropfen.csv");
        FileDialogAnswer fileDialog(output, QStringLiteral("CSV-Tabelle für Werkzeuge (*.csv)"));
        DialogAnswer exportDialog(QStringLiteral("ExportDialog"), [](QDialog* dialog) {
            QTest::keyClick(dialog, Qt::Key_G, Qt::AltModifier); // Tropfen&größen
            QTest::qWait(250);
            QTest::keyClick(dialog, Qt::Key_F, Qt::AltModifier); // &Format
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        form.activateWindow();
        QVERIFY(WaitUntilActive(&form));
        QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(exportDialog.answered);
        QTRY_COMPARE_WITH_TIMEOUT(messages.texts.size(), 1, 20000);
        QVERIFY2(messages.texts.first().contains(QStringLiteral("Reflektivität mit der Messfläche 54 cm².")),
                 qPrintable(messages.texts.first()));
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = written.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + 3);
        const QList<QByteArray> header = lines.first().split(',');
        const qsizetype first = header.indexOf("number_concentration_01 [m-3 mm-1]");
        QVERIFY2(first > 0, lines.first().constData());
        QCOMPARE(header.last(), QByteArray("sampling_area [m2]"));
        // Interval i has 3 + i drops in the smallest class (0.0625 mm, ΔD
        // 0.125 mm) at the slowest velocity (0.05 m/s): N = n / (A Δt v ΔD).
        for (int i = 0; i < 3; ++i) {
            const QList<QByteArray> fields = lines.at(1 + i).split(',');
            const double n = (3 + i) / (54e-4 * 300 * 0.05 * 0.125);
            QCOMPARE(fields.at(first).toFloat(), static_cast<float>(n));
            QCOMPARE(fields.at(first + 1).toFloat(), 0.0f);
            QCOMPARE(fields.last().toDouble(), 0.0054);
        }
    }

    // "Station …" by keys: what is typed is kept for this archive, the next
    // export lacks nothing, and the day's course names the station.
    void aStationIsKeptForItsArchive()
    {
        ViewerFolders folders;
        folders.makeArchive(Day());
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        ClickDay(form.Calendar1(), July3);
        // Before: the netCDF file's summary says what the station lacks
        // and where to give it.
        {
            FileDialogAnswer dialog(folders.workDir() + QStringLiteral("/Vorher.nc"));
            ExportAction(form)->trigger();
            QCOMPARE(messages.texts.size(), 1);
            QVERIFY2(messages.texts.first().contains(QStringLiteral("Zur Station fehlen: Stationsname, Breite, Länge, Höhe, "
                                                                    "Institution (im Kontextmenü unter „Station …“")),
                     qPrintable(messages.texts.first()));
            messages.texts.clear();
        }

        DialogAnswer stationDialog(QStringLiteral("StationDialog"), [](QDialog* dialog) {
            // Name, latitude, longitude, height, institution and the
            // sampling area, one field after the other, a decimal comma as
            // a German user types it.
            for (const char* text : {"Auenwiese", "52,5123", "13,25", "34", "Institut Auenwiese", "54,5"}) {
                QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(text));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        auto* station = form.findChild<QAction*>(QStringLiteral("StationAction"));
        QVERIFY(station);
        QVERIFY(form.KlassenSurface().actions().contains(station));
        station->trigger();
        QVERIFY(stationDialog.answered);
        QCOMPARE(messages.texts, QStringList());

        const StationInfo kept = RememberedStation(form.ArchiveName());
        QCOMPARE(kept.name, QStringLiteral("Auenwiese"));
        QCOMPARE(kept.latitude, 52.5123);
        QCOMPARE(kept.longitude, 13.25);
        QCOMPARE(kept.altitude, 34.0);
        QCOMPARE(kept.institution, QStringLiteral("Institut Auenwiese"));
        QCOMPARE(kept.samplingArea, SamplingArea::Fixed(54.5));
        QVERIFY(RememberedStation(folders.workDir() + QStringLiteral("/Anderes.zip")).name.isEmpty());

        const QString output = folders.workDir() + QStringLiteral("/Tag.nc");
        FileDialogAnswer dialog(output);
        ExportAction(form)->trigger();
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(QStringLiteral("geschrieben: 1 Tag, 3 Intervalle"))
                     && !messages.texts.first().contains(QStringLiteral("Zur Station fehlen")),
                 qPrintable(messages.texts.first()));

        form.activateWindow();
        QVERIFY(WaitUntilActive(&form));
        QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier);
        auto* course = form.findChild<DayCourseWindow*>();
        QVERIFY(course);
        QVERIFY(QTest::qWaitForWindowExposed(course));
        QCOMPARE(course->windowTitle(), QStringLiteral("Tagesverlauf – 03.07.2009 – Station Auenwiese"));
    }
};

TROPOLUX_WINDOW_TEST_MAIN(TestExportWindow)
#include "tst_exportwindow.moc"
