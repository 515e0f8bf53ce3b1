// "Tag exportieren …" in the window: a short message before a pick and
// while one runs, and the picked day's file, read back line by line.

#include "tests/app/ViewerFixture.h"

#include "app/Form1.h"
#include "tools/fixtures/IntervalFileWriter.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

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
        FileDialogAnswer dialog(table);
        ExportAction(form)->trigger();
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(dialog.proposed.size(), 1);
        QCOMPARE(QFileInfo(dialog.proposed.first()).fileName(), QStringLiteral("Tropolux_20090703.nc"));

        // German regional settings: the spreadsheet's form, with the start
        // in UTC last.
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
};

TROPOLUX_WINDOW_TEST_MAIN(TestExportWindow)
#include "tst_exportwindow.moc"
