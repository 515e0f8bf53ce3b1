// The viewer as an installed desktop program: an archive from the command
// line or chosen later, the folder its files go to, two viewers side by
// side, and what the user keeps of a spectrum.

#include "ViewerFixture.h"

#include "app/ChartSurface.h"
#include "app/Panels.h"
#include "archive/ArchiveIndex.h"
#include "chart/CountColours.h"
#include "data/DataFolder.h"
#include "data/DayIndex.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QLabel>
#include <QFileInfo>
#include <QTest>
#include <QTextBrowser>

using namespace tropolux;
using namespace tropolux::testing;

namespace {

const QDate July3(2009, 7, 3);
const QDate July8(2009, 7, 8);

ClassMatrix Counts(std::int32_t base)
{
    ClassMatrix counts;
    for (int n = 1; n <= ClassMatrix::Cells; ++n)
        counts.setCell(n, (n * 13 + base) % 230);
    return counts;
}

QList<IntervalSpec> FirstArchive()
{
    return {
        {QStringLiteral("Tropolux_20090703063000.csv"), RecordOf(QStringLiteral("06:30:00"), 1.5f, 0.25f, 62), Counts(0)},
        {QStringLiteral("Tropolux_20090703063500.csv"), RecordOf(QStringLiteral("06:35:00"), 0.5f, 0.05f, 61), Counts(7)},
    };
}

QList<IntervalSpec> SecondArchive()
{
    return {{QStringLiteral("Tropolux_20090708120000.csv"), RecordOf(QStringLiteral("12:00:00"), 2.0f, 0.2f, 61), Counts(3)}};
}

QStringList IntervalFilesIn(const QString& folder)
{
    return QDir(folder).entryList({AllIntervalFilesPattern()}, QDir::Files | QDir::System, QDir::Name);
}

void PickDay(Form1& form, QDate day)
{
    QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
    ClickDay(form.Calendar1(), day);
}

// Keys as the user presses them: into the active window, which a message
// box that has just closed may have left without the focus.
void PressKeys(Form1& form, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    form.activateWindow();
    QVERIFY(WaitUntilActive(&form));
    QTest::keyClick(&form, key, modifiers);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void archiveFromTheCommandLine_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("decoy");
        QTest::newRow("blanks and brackets") << QStringLiteral("Juli (Mast 2).zip") << QString();
        // Taken by the extractor as a pattern, it would match the decoy.
        QTest::newRow("wildcard characters") << QStringLiteral("Juli [2].zip") << QStringLiteral("Juli 2.zip");
        QTest::newRow("leading dash") << QStringLiteral("-Juli.zip") << QString();
    }

    void archiveFromTheCommandLine()
    {
        QFETCH(QString, archive);
        QFETCH(QString, decoy);
        ViewerFolders folders;
        QDir(folders.workDir()).mkpath(QStringLiteral("Messungen 2009"));
        folders.makeArchive(FirstArchive(), QStringLiteral("Messungen 2009/") + archive);
        if (!decoy.isEmpty())
            folders.makeArchive(FirstArchive().mid(0, 1), QStringLiteral("Messungen 2009/") + decoy);
        MessageCatcher messages;
        // Relative to the start folder, as a shell would hand it over.
        Form1 form(folders.programFile(), QStringLiteral("Messungen 2009/") + archive);
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Tropolux Wettersensor – ") + archive);
        QCOMPARE(form.ArchiveName(), folders.workDir() + QStringLiteral("Messungen 2009/") + archive);
        PickDay(form, July3);
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(form.List1().count(), 2);
    }

    void unreadableArchiveAtStartIsReportedAndTheWindowOpens_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("fault");
        QTest::newRow("missing") << QStringLiteral("Fehlt.zip") << QStringLiteral("gibt es nicht");
        QTest::newRow("no zip") << QStringLiteral("Notizen.zip") << QStringLiteral("kein Zip-Archiv");
        QTest::newRow("a folder") << QStringLiteral("Ordner.zip") << QStringLiteral("keine Datei");
        // The extractor would try the name with ".zip" added.
        QTest::newRow("missing beside one with .zip") << QStringLiteral("Weg") << QStringLiteral("gibt es nicht");
    }

    void unreadableArchiveAtStartIsReportedAndTheWindowOpens()
    {
        QFETCH(QString, archive);
        QFETCH(QString, fault);
        ViewerFolders folders;
        folders.writeFile(folders.workDir() + QStringLiteral("Notizen.zip"), "keine Daten\n");
        QDir(folders.workDir()).mkdir(QStringLiteral("Ordner.zip"));
        folders.makeArchive(FirstArchive(), QStringLiteral("Weg.zip"));
        MessageCatcher messages;
        Form1 form(folders.programFile(), archive);
        form.show();
        QTRY_COMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(archive) && messages.texts.first().contains(fault),
                 qPrintable(messages.texts.first()));
        QVERIFY(form.isVisible());
        if (!QFileInfo(folders.workDir() + archive).isFile()) {
            // Nothing there to read: "Datum auswählen" offers another
            // archive first, and a cancel leaves the picker shut.
            FileDialogAnswer cancel({});
            QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
            QCOMPARE(cancel.proposed.size(), 1);
            QVERIFY(!form.CalFrame().isVisible());
            QVERIFY(form.findChild<QLabel*>(QStringLiteral("NoArchiveNotice"))->isVisible());
            return;
        }
        // A file that is no zip: the date pick tells of it as it does for
        // the design's archive.
        PickDay(form, July3);
        QCOMPARE(form.List1().count(), 0);
        QCOMPARE(messages.texts.size(), 2);
        QVERIFY2(messages.texts.last().contains(archive), qPrintable(messages.texts.last()));
    }

    void directoryDamageIsReportedWhenThePickerReadsIt()
    {
        ViewerFolders folders;
        folders.makeArchive(FirstArchive(), QStringLiteral("Kaputt.zip"));
        // One member fewer in the count than the directory holds: the end
        // records look sound, the directory does not. unzip extracts the
        // members it met and then reports the damage; the calendar marks
        // their day and the window tells of the damage.
        const QString archive = folders.workDir() + QStringLiteral("Kaputt.zip");
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
        QVERIFY(end > 0 && bytes[end + 10] > 1);
        bytes[end + 8] = bytes[end + 10] = char(bytes[end + 10] - 1);
        QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
        file.close();

        MessageCatcher messages;
        Form1 form(folders.programFile(), archive);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The check at start reads the end records alone and lets it pass.
        QTest::qWait(50);
        QCOMPARE(messages.texts, QStringList());
        QSignalSpy marks(&form.Calendar1(), &DatePicker::ArchiveDaysMarked);
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(marks.wait());
        QCOMPARE(form.Calendar1().markedDays(), QList<QDate>{QDate(2009, 7, 3)});
        QTRY_COMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains(archive) && messages.texts.first().contains(QStringLiteral("beschädigt")),
                 qPrintable(messages.texts.first()));
    }

    void anotherArchiveReplacesTheFirstAsIfStartedWithIt()
    {
        ViewerFolders folders;
        folders.makeArchive(FirstArchive());
        folders.makeArchive(SecondArchive(), QStringLiteral("Zweites.zip"));
        folders.writeFile(folders.workDir() + QStringLiteral("Notizen.zip"), "keine Daten\n");
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Tropolux Wettersensor"));
        QSignalSpy marks(&form.Calendar1(), &DatePicker::ArchiveDaysMarked);
        const std::uint64_t readings = ArchiveIndex::Readings();
        PickDay(form, July3);
        QVERIFY(marks.count() == 1 || marks.wait());
        QCOMPARE(form.Calendar1().markedDays(), QList<QDate>{July3});
        // The calendar's days and the pick's members come from one reading
        // of the archive's directory, and so does every later pick.
        PickDay(form, July8);
        PickDay(form, July3);
        QCOMPARE(ArchiveIndex::Readings(), readings + 1);
        ClickListEntry(form, 1);
        QCOMPARE(form.LabelReadings(1).caption(), QStringLiteral("06:35 MEZ"));
        QCOMPARE(IntervalFilesIn(form.DataDir()).size(), 2);
        // A file that is no interval file stays.
        folders.writeFile(form.DataDir() + QStringLiteral("Tropolux_Notiz.txt"), "bleibt\n");

        // Not a zip: refused, the first archive stays and so does its day.
        FileDialogAnswer notZip(folders.workDir() + QStringLiteral("Notizen.zip"));
        PressKeys(form, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(notZip.proposed.size(), 1);
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.last().contains(QStringLiteral("Notizen.zip")), qPrintable(messages.texts.last()));
        QCOMPARE(form.ArchiveName(), QStringLiteral("Tropolux.zip"));
        QCOMPARE(form.List1().count(), 2);

        FileDialogAnswer second(folders.workDir() + QStringLiteral("Zweites.zip"));
        PressKeys(form, Qt::Key_O, Qt::ControlModifier);
        // The dialog is the one of the first Ctrl+O, kept; it comes back
        // as a new one would, with nothing chosen, not the name refused.
        QCOMPARE(second.proposed, QStringList{QString()});
        QCOMPARE(form.windowTitle(), QStringLiteral("Tropolux Wettersensor – Zweites.zip"));
        // The first archive's day is deleted beside the window.
        QTRY_COMPARE(IntervalFilesIn(form.DataDir()), QStringList());
        QVERIFY(QFile::exists(form.DataDir() + QStringLiteral("Tropolux_Notiz.txt")));
        // Everything as at start.
        QCOMPARE(form.List1().count(), 0);
        QCOMPARE(form.IntervalCount(), std::int16_t(0));
        QVERIFY(form.SelectedDate().isEmpty());
        QVERIFY(form.Label1().caption().isEmpty());
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 16})
            QVERIFY2(form.LabelReadings(i).caption().isEmpty(), qPrintable(QString::number(i)));
        QCOMPARE(VisiblePictures(form), QList<int>{0});
        QVERIFY(!form.CalFrame().isVisible());
        const QImage screen = Shown(form);
        for (int n : {1, 200, 300, 853})
            QCOMPARE(CellColour(form, screen, n), QColor(Qt::white));
        QVERIFY(form.Calendar1().markedDays().isEmpty());

        // The next opening marks the new archive's days, and its day reads;
        // the new archive's directory was read once, at Ctrl+O.
        PickDay(form, July8);
        QVERIFY(marks.count() == 2 || marks.wait());
        QCOMPARE(form.Calendar1().markedDays(), QList<QDate>{July8});
        QCOMPARE(form.List1().count(), 1);
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(ArchiveIndex::Readings(), readings + 2);

        // Another program writes the archive: the next pick reads it again,
        // once, and finds the day the new file holds.
        QTest::qWait(20);
        folders.makeArchive(FirstArchive(), QStringLiteral("Zweites.zip"));
        PickDay(form, July3);
        QCOMPARE(ArchiveIndex::Readings(), readings + 3);
        QCOMPARE(form.List1().count(), 2);
        QVERIFY(marks.count() == 3 || marks.wait());
        QCOMPARE(form.Calendar1().markedDays(), QList<QDate>{July3});
    }

    void anotherArchivesIntervalInOtherLettersIsTaken()
    {
        // The same interval in both archives, its name in other letters in
        // the second: the first archive's file is gone with it, so nothing
        // of it may stand in the way of the second's.
        ViewerFolders folders;
        folders.makeArchive({{QStringLiteral("Tropolux_200907031200.csv"), RecordOf(QStringLiteral("12:00:00"), 1.5f, 0.25f, 62), Counts(0)}});
        folders.makeArchive({{QStringLiteral("TROPOLUX_200907031200.CSV"), RecordOf(QStringLiteral("12:00:00"), 2.0f, 0.2f, 61), Counts(3)}},
                            QStringLiteral("Zweites.zip"));
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        PickDay(form, July3);
        QCOMPARE(form.IntervalFiles(1), QStringLiteral("Tropolux_200907031200.csv"));

        FileDialogAnswer second(folders.workDir() + QStringLiteral("Zweites.zip"));
        PressKeys(form, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(second.proposed.size(), 1);
        QCOMPARE(form.windowTitle(), QStringLiteral("Tropolux Wettersensor – Zweites.zip"));
        PickDay(form, July3);
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(form.List1().count(), 1);
        QCOMPARE(form.List1().item(0)->text(), QStringLiteral("12:00"));
        QCOMPARE(form.IntervalFiles(1), QStringLiteral("TROPOLUX_200907031200.CSV"));
        QCOMPARE(IntervalFilesIn(form.DataDir()), QStringList{QStringLiteral("TROPOLUX_200907031200.CSV")});
    }

    void droppedArchiveIsTaken()
    {
        ViewerFolders folders;
        folders.makeArchive(FirstArchive());
        folders.makeArchive(SecondArchive(), QStringLiteral("Zweites.zip"));
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        PickDay(form, July3);
        QCOMPARE(form.List1().count(), 2);

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(folders.workDir() + QStringLiteral("Zweites.zip"))});
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);
        QTRY_COMPARE(form.windowTitle(), QStringLiteral("Tropolux Wettersensor – Zweites.zip"));
        QCOMPARE(form.List1().count(), 0);
        // The first archive's day is deleted beside the window.
        QTRY_COMPARE(IntervalFilesIn(form.DataDir()), QStringList());
        QCOMPARE(messages.texts, QStringList());
    }

    void systemProgramFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("system");
        QTest::newRow("/usr/bin") << QStringLiteral("/usr/bin") << true;
        QTest::newRow("/usr/local/bin") << QStringLiteral("/usr/local/bin/") << true;
        QTest::newRow("/opt") << QStringLiteral("/opt/tropolux/bin") << true;
        QTest::newRow("/bin") << QStringLiteral("/bin") << true;
        QTest::newRow("a home folder") << QStringLiteral("/home/anna/tropolux") << false;
        QTest::newRow("usr further down") << QStringLiteral("/home/anna/usr/bin") << false;
        QTest::newRow("a build folder") << QStringLiteral("/tmp/build/app") << false;
    }

    void systemProgramFolders()
    {
        QFETCH(QString, folder);
        QFETCH(bool, system);
        QCOMPARE(IsSystemProgramFolder(folder), system);
    }

    void installedProgramExtractsIntoAPrivateFolder()
    {
        // A package unpacked into a scratch root: <root>/usr/bin beside
        // <root>/usr/share/applications with the desktop entry.
        ViewerFolders folders;
        folders.makeArchive(FirstArchive());
        const QString root = folders.programDir() + QStringLiteral("Wurzel/");
        QDir().mkpath(root + QStringLiteral("usr/bin"));
        QDir().mkpath(root + QStringLiteral("usr/share/applications"));
        folders.writeFile(root + QStringLiteral("usr/share/applications/") + QLatin1String(DesktopEntryName), "");
        const QString bin = root + QStringLiteral("usr/bin/");
        QString privateFolder;
        {
            Form1 form(bin + QStringLiteral("tropolux"));
            form.show();
            privateFolder = form.DataDir();
            QVERIFY(privateFolder != form.ProgramDir());
            QVERIFY(QFileInfo(privateFolder).isDir());
            QCOMPARE(QFileInfo(privateFolder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
            PickDay(form, July3);
            QCOMPARE(form.List1().count(), 2);
            QCOMPARE(IntervalFilesIn(privateFolder).size(), 2);
            QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
            form.CmdExit_Click();
        }
        QVERIFY(!QFileInfo::exists(privateFolder));
    }

    void twoViewersKeepTheirFilesApart()
    {
        ViewerFolders folders;
        folders.makeArchive(FirstArchive() + SecondArchive());
        MessageCatcher messages;
        auto first = std::make_unique<Form1>(folders.programFile());
        auto second = std::make_unique<Form1>(folders.programFile());
        first->show();
        second->show();
        // The first keeps the design's folder; the second must not share it.
        QCOMPARE(first->DataDir(), folders.programDir());
        QVERIFY(second->DataDir() != folders.programDir());
        PickDay(*first, July3);
        PickDay(*second, July8);
        const QString secondFolder = second->DataDir();
        QCOMPARE(IntervalFilesIn(first->DataDir()).size(), 2);
        QCOMPARE(IntervalFilesIn(secondFolder).size(), 1);

        first->CmdExit_Click();
        QCOMPARE(IntervalFilesIn(folders.programDir()), QStringList());
        QCOMPARE(IntervalFilesIn(secondFolder).size(), 1);
        ClickListEntry(*second, 0);
        QCOMPARE(second->LabelReadings(1).caption(), QStringLiteral("12:00 MEZ"));
        second->CmdExit_Click();
        QVERIFY(!QFileInfo::exists(secondFolder));
        QCOMPARE(messages.texts, QStringList());

        // Once the first has gone, the next viewer has the folder again.
        first.reset();
        second.reset();
        Form1 third(folders.programFile());
        QCOMPARE(third.DataDir(), folders.programDir());
    }

    void spectrumIsCopiedAndSaved()
    {
        ViewerFolders folders;
        folders.makeArchive(FirstArchive());
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QGuiApplication::clipboard()->clear();

        // Nothing to keep before an interval is shown, but a short message.
        PressKeys(form, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(QGuiApplication::clipboard()->image().isNull());

        PickDay(form, July3);
        ClickListEntry(form, 0);
        // The date picker is open again over the chart; it is no part of the copy.
        QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
        QVERIFY(form.CalFrame().isVisible());
        PressKeys(form, Qt::Key_C, Qt::ControlModifier);
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(801, 621));
        // Cells at their place, the picker's place included, and the legend.
        const QPoint chart = form.Klassen().pos();
        const ClassMatrix counts = Counts(0);
        for (int n : {1, 5, 40, 300, 853}) {
            const QColor expected = QColor::fromRgb(*CountColour(counts.cell(n)));
            QCOMPARE(copied.pixelColor(CellMiddle(form, n) - chart), expected);
        }
        for (int i = 1; i <= 8; ++i)
            QCOMPARE(copied.pixelColor(form.ColorScale(i).geometry().center() - chart),
                     QColor::fromRgb(LegendColour(i)));
        // The legend's captions as the screen shows them: the band above the
        // colour boxes, pixel for pixel, against the window's backing store;
        // between the open picker and the exit button, which reach into it
        // on the screen and are no part of the spectrum.
        const QRect captions(QPoint(form.CalFrame().geometry().right() + 1, int(form.ColorValues(1).top())),
                             QPoint(form.CmdExit().geometry().left() - 1, form.ColorScale(1).geometry().top() - 1));
        const QImage screen = ShownNow(form).copy(captions).convertToFormat(QImage::Format_RGB32);
        const QImage band = copied.copy(captions.translated(-chart)).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(band, screen);
        int ink = 0;
        for (int y = 0; y < band.height(); ++y)
            for (int x = 0; x < band.width(); ++x)
                ink += qGray(band.pixel(x, y)) < 100;
        QVERIFY2(ink > 100, qPrintable(QString::number(ink)));
        QCOMPARE(messages.texts.size(), 1);

        // PNG: the proposed name tells date and time; the file is the copy.
        const QString saveTo = folders.workDir();
        FileDialogAnswer png(saveTo + QStringLiteral("Spektrum_20090703_0630.png"));
        PressKeys(form, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(png.proposed.size(), 1);
        QCOMPARE(QFileInfo(png.proposed.first()).fileName(), QStringLiteral("Spektrum_20090703_0630.png"));
        QCOMPARE(QImage(png.answer).convertToFormat(copied.format()), copied);

        // CSV: the class matrix as the file holds it, German separators.
        FileDialogAnswer csv(saveTo + QStringLiteral("Spektrum_20090703_0630.csv"));
        PressKeys(form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(csv.proposed.size(), 1);
        QCOMPARE(QFileInfo(csv.proposed.first()).fileName(), QStringLiteral("Spektrum_20090703_0630.csv"));
        // UTF-8 with a byte-order mark, for spreadsheets to read the "–".
        const QByteArray saved = ReadAll(csv.answer);
        QVERIFY(saved.startsWith("\xEF\xBB\xBF" "Fallgeschwindigkeit / Durchmesser;0,000\xE2\x80\x93" "0,125 mm;"));
        const QStringList lines = QString::fromUtf8(saved.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 33);
        QVERIFY(lines.first().startsWith(QStringLiteral("Fallgeschwindigkeit / Durchmesser;0,000–0,125 mm;")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("Klasse 32;%1;%2;").arg(counts.at(32, 1)).arg(counts.at(32, 2))));
        QVERIFY(lines.at(6).startsWith(QStringLiteral("9,6–11,2 m/s;%1;").arg(counts.at(27, 1))));
        QVERIFY(lines.last().endsWith(QStringLiteral(";%1").arg(counts.at(1, 32))));

        // A name that the exit would delete is refused.
        FileDialogAnswer interval(saveTo + QStringLiteral("Tropolux_20090703063000.csv"));
        PressKeys(form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(messages.texts.size(), 2);
        QVERIFY2(messages.texts.last().contains(QStringLiteral("Tropolux_20090703063000.csv")), qPrintable(messages.texts.last()));
        QVERIFY(!QFile::exists(interval.answer));

        // The chart's context menu offers the way to an archive, the same
        // three, the day's course and the overview, the exports and the
        // station, and then the help.
        QStringList offered;
        for (const QAction* action : form.KlassenSurface().actions())
            offered << (action->isSeparator() ? QStringLiteral("----") : action->text());
        QCOMPARE(offered, (QStringList{QStringLiteral("Archiv öffnen …"), QStringLiteral("Zuletzt geöffnet"), QStringLiteral("Spektrum kopieren"), QStringLiteral("Spektrum als Bild speichern …"),
                                       QStringLiteral("Spektrum als Tabelle speichern …"), QStringLiteral("Tagesverlauf …"),
                                       QStringLiteral("Übersicht …"), QStringLiteral("Tag exportieren …"), QStringLiteral("Exportieren …"),
                                       QStringLiteral("Station …"), QStringLiteral("----"),
                                       QStringLiteral("Anleitung"), QStringLiteral("Über Tropolux")}));
    }

    void f1ShowsTheGermanGuide()
    {
        ViewerFolders folders;
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        PressKeys(form, Qt::Key_F1, Qt::NoModifier);
        auto* guide = form.findChild<QDialog*>(QStringLiteral("guide"));
        QVERIFY(guide);
        QVERIFY(QTest::qWaitForWindowExposed(guide));
        QCOMPARE(guide->windowTitle(), QStringLiteral("Tropolux – Anleitung"));
        auto* text = guide->findChild<QTextBrowser*>(QStringLiteral("guideText"));
        QVERIFY(text);
        const QString shown = text->toPlainText();
        // The README's German guide, each of its sections, and nothing after it.
        for (const char* section : {"Kurzanleitung", "Wo das Archiv liegen muss:", "Tag wählen:", "Intervall wählen:",
                                 "Spektrum behalten:", "Beenden:", "Hilfe:", "Ländereinstellungen"})
            QVERIFY2(shown.contains(QString::fromUtf8(section)), section);
        QVERIFY(!shown.contains(QStringLiteral("User guide")));
        QVERIFY(!shown.contains(QStringLiteral("Leistung")));
        // Markdown rendered, not shown as written.
        QVERIFY(!shown.contains(QStringLiteral("**")));
        QVERIFY(!shown.contains(QStringLiteral("## ")));
        // Longer than the dialog: the user scrolls through it.
        QTRY_VERIFY(text->verticalScrollBar()->maximum() > 0);

        // F1 again brings the same guide forward.
        PressKeys(form, Qt::Key_F1, Qt::NoModifier);
        QCOMPARE(form.findChildren<QDialog*>(QStringLiteral("guide")).size(), 1);
        QVERIFY(guide->isVisible());
        QCOMPARE(messages.texts, QStringList());
    }

    void aboutTellsVersionLicenceAndDataFolder()
    {
        ViewerFolders folders;
        MessageCatcher messages;
        Form1 form(folders.programFile());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QAction* about = nullptr;
        for (QAction* action : form.actions())
            if (action->text() == QStringLiteral("Über Tropolux"))
                about = action;
        QVERIFY(about);
        QVERIFY(form.KlassenSurface().actions().contains(about));

        about->trigger();
        QCOMPARE(messages.texts.size(), 1);
        const QString text = messages.texts.first();
        QVERIFY2(text.startsWith(QStringLiteral("Tropolux " TROPOLUX_EXPECTED_VERSION "\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("GPL-3.0-or-later")), qPrintable(text));
        // The program folder is writable and no system folder: the day's
        // files go there.
        QVERIFY2(text.contains(QStringLiteral("Datenordner: ") + folders.programDir()), qPrintable(text));
    }
};

TROPOLUX_WINDOW_TEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
