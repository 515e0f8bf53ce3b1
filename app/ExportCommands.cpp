#include "app/ExportCommands.h"

#include "app/Form1.h"
#include "data/DayExport.h"
#include "data/DayIndex.h"
#include "data/DayIntervals.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>

namespace tropolux {

namespace {

const QString NetcdfFilter = QStringLiteral("netCDF (*.nc)");
const QString CsvFilter = QStringLiteral("CSV-Tabelle (*.csv)");

void Tell(QWidget* window, const QStringList& messages)
{
    // As the window's own messages: what does not fit on the screen goes
    // into the box's scrolling details.
    if (messages.isEmpty())
        return;
    constexpr qsizetype MostLines = 30;
    const QString text = messages.join(QStringLiteral("\n\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tropolux Wettersensor"), text, QMessageBox::Ok, window);
    if (lines.size() > MostLines) {
        box.setText(lines.mid(0, MostLines).join(QLatin1Char('\n'))
                    + QStringLiteral("\n…\n\nDie ganze Meldung steht unter „Details“."));
        box.setDetailedText(text);
    }
    box.exec();
}

QString& ExportFolder()
{
    static QString folder;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    return folder;
}

void ExportPickedDay(Form1& window)
{
    if (window.Picking()) {
        Tell(&window, {QStringLiteral("Während die Tagesdaten gelesen werden, lässt sich kein Tag exportieren. "
                                      "Bitte danach noch einmal versuchen.")});
        return;
    }
    const QDate day = QDate::fromString(window.SelectedDate(), QStringLiteral("yyyyMMdd"));
    if (!day.isValid() || window.IntervalCount() == 0) {
        Tell(&window, {QStringLiteral("Es ist noch kein Tag gewählt. Bitte zuerst mit „Datum auswählen“ einen Tag "
                                      "mit Intervallen wählen.")});
        return;
    }
    QStringList files;
    for (int slot = 1; slot <= window.IntervalCount(); ++slot)
        files << window.IntervalFiles(slot);

    QString filter = NetcdfFilter;
    const QString proposed = QDir(ExportFolder()).filePath(QStringLiteral("Tropolux_%1.nc").arg(window.SelectedDate()));
    QString name = QFileDialog::getSaveFileName(&window, QStringLiteral("Tag exportieren"), proposed,
                                                NetcdfFilter + QStringLiteral(";;") + CsvFilter, &filter);
    if (name.isEmpty())
        return;
    // The name's own ending decides; without one, the chosen filter.
    const QString suffix = QFileInfo(name).suffix().toLower();
    const bool csv = suffix == QStringLiteral("csv") || (suffix != QStringLiteral("nc") && filter == CsvFilter);
    if (suffix.isEmpty())
        name += csv ? QStringLiteral(".csv") : QStringLiteral(".nc");
    ExportFolder() = QFileInfo(name).absolutePath();

    ExportTarget target;
    target.output = name;
    target.format = csv ? ExportFormat::Csv : ExportFormat::NetCdf;
    target.replace = true; // the dialog has asked
    target.decimalSeparator = QLocale().decimalPoint().at(0);
    // Until the window offers the choice: a German user's spreadsheet gets
    // the table it opens as columns, as before; elsewhere the tools form.
    target.csvDialect = target.decimalSeparator == u',' ? CsvDialect::ExcelDe : CsvDialect::Tools;
    target.program = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
    QStringList skipped;
    ExportProgress progress;
    progress.skipped = [&skipped](const QString& message) { skipped << message; };
    // A day is at most 288 small files: read and written at once.
    const ExportResult result =
        ExportDay(day, ReadDayIntervals(window.DataDir(), files), window.ArchiveName(), target, progress);
    if (!result.written)
        skipped << result.failure;
    Tell(&window, skipped);
}

} // namespace

void AddExportCommand(Form1& window, QWidget* menuHost)
{
    auto* action = new QAction(QString::fromUtf8(ExportDayCommandText), &window);
    action->setObjectName(QStringLiteral("ExportDayAction"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QObject::connect(action, &QAction::triggered, &window, [&window] { ExportPickedDay(window); });
    window.addAction(action);
    if (menuHost)
        menuHost->addAction(action);
}

} // namespace tropolux
