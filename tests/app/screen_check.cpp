// screen_check: the walk-through's eyes. It knows where the window puts
// things because it builds the same window (offscreen, never shown), and it
// knows what the chart must show because it reads the same interval files.
//
//   screen_check archive FOLDER
//       Writes FOLDER/Tropolux.zip: 1 July 2009 with four intervals whose
//       spectra differ cell by cell (the second with -1 in every other
//       cell, which keeps the colour shown before), 2 July with one.
//   screen_check where
//       Prints shell assignments: the middles of the first list entries, of
//       a chart cell and of the date-picker button, in window pixels.
//   screen_check cells SHOT.png [--picker-open] [FILE ...]
//       Compares every shown cell of the screenshot (window at 0, 0) with
//       the colours that a date pick and then FILE ... shown in turn must
//       leave; --picker-open leaves out the cells under the date picker.

#include "ViewerFixture.h"

#include "app/Panels.h"
#include "chart/CountColours.h"
#include "data/IntervalReader.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/ZipArchive.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <array>
#include <functional>

using namespace tropolux;
using namespace tropolux::testing;

namespace {

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

QTextStream& Err()
{
    static QTextStream err(stderr);
    return err;
}

// The hovered cell: row 14, column 10, well inside the matrix and off the curve.
constexpr int HoverCell = (14 - 1) * 32 + 10;

ClassMatrix Spectrum(const std::function<std::int32_t(int n)>& count)
{
    ClassMatrix counts;
    for (int n = 1; n <= ClassMatrix::Cells; ++n)
        counts.setCell(n, count(n));
    return counts;
}

int Archive(const QString& folder)
{
    const QDate july1(2009, 7, 1), july2(2009, 7, 2);
    struct Planned {
        QDate day;
        int hour, minute;
        ClassMatrix counts;
    };
    const QList<Planned> planned{
        // Counts that climb across the classes, a band, a checkerboard.
        {july1, 6, 0, Spectrum([](int n) { return (n * 7) % 260; })},
        {july1, 6, 5, Spectrum([](int n) { return n % 2 ? -1 : 15; })},
        {july1, 6, 10, Spectrum([](int n) { return (n / 32) % 4 == 0 ? 150 : 0; })},
        {july1, 6, 15, Spectrum([](int n) { return ((n / 32) + n) % 2 ? 40 : 3; })},
        {july2, 12, 0, Spectrum([](int n) { return n % 3 ? 8 : 500; })},
    };
    QTemporaryDir sources;
    QStringList files;
    for (const Planned& interval : planned) {
        IntervalRecord record;
        record.date = interval.day.toString(QStringLiteral("dd.MM.yyyy"));
        record.time = QTime(interval.hour, interval.minute).toString(QStringLiteral("hh:mm:ss"));
        record.intensity = 2.5f;
        record.amount = 0.2f;
        record.weatherCode1 = 61;
        record.weatherCode2 = fixtures::EncloseWeatherCode(QStringLiteral("RA"));
        record.weatherCode3 = fixtures::EncloseWeatherCode(QStringLiteral("R"));
        record.particleCount = 1000;
        const QString path = sources.filePath(fixtures::IntervalFileName(interval.day, interval.hour, interval.minute));
        QString error;
        if (!fixtures::WriteIntervalFile(path, record, interval.counts, fixtures::LineEnd::CrLf, &error)) {
            Err() << error << Qt::endl;
            return 1;
        }
        files << path;
    }
    QString error;
    if (!fixtures::WriteZipArchive(QDir(folder).filePath(QStringLiteral("Tropolux.zip")), files,
                                   fixtures::DefaultArchiveFileTime(), &error)) {
        Err() << error << Qt::endl;
        return 1;
    }
    return 0;
}

int Where(Form1& form)
{
    // Entries are as high as the list's font makes them; four will do.
    for (int i = 0; i < 4; ++i)
        form.List1().addItem(QStringLiteral("00:00"));
    for (int i = 0; i < 4; ++i) {
        const QPoint middle = form.List1().viewport()->mapTo(
            &form, form.List1().visualItemRect(form.List1().item(i)).center());
        Out() << "entry" << i << "_x=" << middle.x() << " entry" << i << "_y=" << middle.y() << '\n';
    }
    const QPoint cell = CellMiddle(form, HoverCell);
    Out() << "cell_x=" << cell.x() << " cell_y=" << cell.y() << '\n';
    const QPoint button = form.CmdCalendar().geometry().center();
    Out() << "picker_button_x=" << button.x() << " picker_button_y=" << button.y() << '\n';
    return 0;
}

int Cells(Form1& form, QStringList arguments)
{
    if (arguments.isEmpty()) {
        Err() << "screen_check cells: no screenshot\n";
        return 2;
    }
    const QImage shot(arguments.takeFirst());
    if (shot.isNull()) {
        Err() << "screen_check cells: the screenshot cannot be read\n";
        return 2;
    }
    const bool pickerOpen = arguments.removeAll(QStringLiteral("--picker-open")) > 0;

    std::array<QColor, ClassMatrix::Cells + 1> expected;
    expected.fill(Qt::white);
    for (const QString& file : arguments) {
        const auto reading = ReadIntervalFile(file);
        if (!reading.ok()) {
            Err() << reading.failure.message() << '\n';
            return 2;
        }
        for (int n = 1; n <= ClassMatrix::Cells; ++n)
            if (const auto colour = CountColour(reading.value->counts.cell(n)))
                expected[n] = QColor::fromRgb(*colour);
    }

    const QRect picker = form.CalFrame().geometry();
    int checked = 0, differing = 0;
    QString first;
    for (int n = 1; n <= ClassMatrix::Cells; ++n) {
        if (!form.Klasse(n).visible() || (pickerOpen && picker.intersects(CellRect(form, n))))
            continue;
        ++checked;
        const QColor shown = CellColour(form, shot, n);
        if (shown != expected[n] && differing++ == 0)
            first = QStringLiteral("; first: cell %1 shows %2, not %3").arg(n).arg(shown.name(), expected[n].name());
    }
    Out() << checked << " cells checked, " << differing << " differ" << first << '\n';
    return differing == 0 && checked > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (command == QLatin1String("archive") && arguments.size() == 1)
        return Archive(arguments.first());

    // A program file in a folder of its own: the window extracts nothing
    // unless a day is picked, and none is.
    QTemporaryDir programDir;
    Form1 form(programDir.filePath(QStringLiteral("tropolux")));
    // Shown on the offscreen platform only, so that every control has the
    // place it has on the screen.
    form.show();
    QCoreApplication::processEvents();
    if (command == QLatin1String("where"))
        return Where(form);
    if (command == QLatin1String("cells"))
        return Cells(form, arguments);
    Err() << "usage: screen_check archive FOLDER | where | cells SHOT.png [--picker-open] [FILE ...]\n";
    return 2;
}
