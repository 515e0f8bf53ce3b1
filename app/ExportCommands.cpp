/*
 * Puts the export and station commands on the window and carries an export from the user's choices
 * to its summary. TargetFor starts the target with the program's name and the archive's station,
 * AskForOutput adds file and format, LoadExportModule supplies the writers, and Tell shows what
 * Summary makes of the result. A picked day is read and written on the window's thread, while a
 * range or the whole archive goes to a worker in the reading pool that reports through shared
 * counters. Only one such worker export runs at a time. The last export folder is shared by the
 * commands for the run.
 */
#include "app/ExportCommands.h"

#include "app/ExportLoader.h"
#include "app/Form1.h"
#include "app/ReadingPool.h"
#include "app/Settings.h"
#include "app/StationDialog.h"
#include "data/DayIndex.h"
#include "data/DayIntervals.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <memory>

namespace tropolux {

namespace {

// The three filter texts also serve as keys: AskForOutput compares the filter that the dialog
// hands back with them, so the dialog must be given exactly these strings.
const QString NetcdfFilter = QStringLiteral("netCDF (*.nc)");
const QString CsvFilter = QStringLiteral("CSV-Tabelle für Werkzeuge (*.csv)");
const QString CsvGermanFilter = QStringLiteral("CSV-Tabelle für deutsche Tabellenkalkulation (*.csv)");

// Shows the messages in one modal box, a blank line between them, and returns once it is closed;
// an empty list shows nothing.
void Tell(QWidget* window, const QStringList& messages, QMessageBox::Icon icon = QMessageBox::Warning)
{
    // As the window's own messages: what does not fit on the screen goes
    // into the box's scrolling details.
    if (messages.isEmpty())
        return;
    // Counted after joining, blank lines included: 15 one-line messages make 29 lines and are
    // shown whole, 16 make 31 and are cut to the first 30.
    constexpr qsizetype MostLines = 30;
    const QString text = messages.join(QStringLiteral("\n\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QMessageBox box(icon, QStringLiteral("Tropolux Wettersensor"), text, QMessageBox::Ok, window);
    if (lines.size() > MostLines) {
        box.setText(lines.mid(0, MostLines).join(QLatin1Char('\n'))
                    + QStringLiteral("\n…\n\nDie ganze Meldung steht unter „Details“."));
        box.setDetailedText(text);
    }
    box.exec();
}

// Returns a reference so that AskForOutput can store the folder just used. While it is empty, the
// documents folder is proposed, or the home folder where that one does not exist.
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

QString DateText(QDate day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

// Asks for the output's name, proposing `stem` in the last folder used;
// fills the target's name, format and CSV form. False when the user gives up.
bool AskForOutput(QWidget* window, const QString& title, const QString& stem, ExportTarget& target)
{
    // Goes in as the filter preselected from the target and comes back as the one the user left
    // chosen.
    QString filter = target.format == ExportFormat::Csv
        ? (target.csvDialect == CsvDialect::ExcelDe ? CsvGermanFilter : CsvFilter)
        : NetcdfFilter;
    const QString proposed = QDir(ExportFolder()).filePath(stem + (target.format == ExportFormat::Csv ? QStringLiteral(".csv")
                                                                                                   : QStringLiteral(".nc")));
    QString name = QFileDialog::getSaveFileName(window, title, proposed,
                                                QStringList{NetcdfFilter, CsvFilter, CsvGermanFilter}.join(QStringLiteral(";;")),
                                                &filter);
    // An empty name means the dialog was cancelled; the target and the remembered folder are still
    // untouched here.
    if (name.isEmpty())
        return false;
    // The name's own ending decides between the formats; without one, the
    // chosen filter. The filter alone decides the CSV form.
    const QString suffix = QFileInfo(name).suffix().toLower();
    // With the netCDF filter, "a.csv" becomes CSV and "a.dat" netCDF; with a CSV filter, "a.nc"
    // becomes netCDF and "a.dat" CSV. The suffix was lowered before, so "A.CSV" counts as well.
    const bool csv = suffix == QStringLiteral("csv") || (suffix != QStringLiteral("nc") && filter != NetcdfFilter);
    if (suffix.isEmpty())
        name += csv ? QStringLiteral(".csv") : QStringLiteral(".nc");
    ExportFolder() = QFileInfo(name).absolutePath();
    target.output = name;
    target.format = csv ? ExportFormat::Csv : ExportFormat::NetCdf;
    // A name ending in .csv under the netCDF filter gets the form for tools, since only the German
    // filter selects the other one.
    target.csvDialect = filter == CsvGermanFilter ? CsvDialect::ExcelDe : CsvDialect::Tools;
    // The decimal sign must follow the CSV form: the German form takes the comma, the one for
    // tools the point.
    target.decimalSeparator = target.csvDialect == CsvDialect::ExcelDe ? QLatin1Char(',') : QLatin1Char('.');
    target.replace = true; // the dialog has asked
    return true;
}

// Begins a target with what does not depend on the user's answers. The station is looked up anew
// for each export, so a change made in the station dialog counts from the next export on.
ExportTarget TargetFor(const Form1& window)
{
    ExportTarget target;
    target.program = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
    target.station = RememberedStation(window.ArchiveName());
    return target;
}

// What the export did, as the command line's summary says it, with what
// it left out and what the station lacks, where it is written. The export's
// own note on the station is the command line's; the window says where to
// give what is missing.
QStringList Summary(const ExportTarget& target, const ExportResult& result, const QStringList& skipped)
{
    // A failed export lists the skipped messages first and the reason for the failure last,
    // without any counts.
    if (!result.written)
        return skipped + QStringList{result.failure};
    // One day of 288 intervals with nothing left out reads "1 Tag, 288 Intervalle; 0
    // Intervalldateien übergangen"; only a count of exactly 1 takes the singular.
    QStringList lines{QStringLiteral("„%1“ geschrieben: %2 %3, %4 %5; %6 %7 übergangen.")
                          .arg(target.output)
                          .arg(result.days)
                          .arg(result.days == 1 ? QStringLiteral("Tag") : QStringLiteral("Tage"))
                          .arg(result.intervals)
                          .arg(result.intervals == 1 ? QStringLiteral("Intervall") : QStringLiteral("Intervalle"))
                          .arg(result.skipped)
                          .arg(result.skipped == 1 ? QStringLiteral("Intervalldatei") : QStringLiteral("Intervalldateien"))};
    // Only the netCDF file carries the station.
    const QStringList missing = target.station.missing();
    if (target.format == ExportFormat::NetCdf && !missing.isEmpty())
        lines << QStringLiteral("Zur Station fehlen: %1 (im Kontextmenü unter „Station …“ anzugeben).")
                     .arg(missing.join(QStringLiteral(", ")));
    // The drops' quantities rest on the station's sampling area. Where SamplingAreaProblem objects
    // to it, the summary names the problem and the quantities that are left out; otherwise it
    // states the area they were computed with.
    if (target.dropSizes) {
        const SamplingArea& area = target.station.samplingArea;
        if (const QString problem = SamplingAreaProblem(area); !problem.isEmpty())
            lines << QStringLiteral("Ohne Tropfengrößen, Regenrate aus dem Spektrum und Reflektivität: %1 (im "
                                    "Kontextmenü unter „Station …“ anzugeben).")
                         .arg(problem);
        else
            lines << QStringLiteral("Tropfengrößen, Regenrate aus dem Spektrum und Reflektivität mit der Messfläche %1.")
                         .arg(area.text(QLatin1Char(',')));
    }
    return lines + skipped;
}

// The picked day; with the drops' quantities when `dropSizes`, as the
// export dialog's check box asks.
void ExportPickedDayWith(Form1& window, bool dropSizes)
{
    if (window.Picking()) {
        Tell(&window, {QStringLiteral("Während die Tagesdaten gelesen werden, lässt sich kein Tag exportieren. "
                                      "Bitte danach noch einmal versuchen.")});
        return;
    }
    const QDate day = QDate::fromString(window.SelectedDate(), QStringLiteral("yyyyMMdd"));
    // Both are needed: the text may not parse as a date, and a day without intervals leaves
    // nothing to write.
    if (!day.isValid() || window.IntervalCount() == 0) {
        Tell(&window, {QStringLiteral("Es ist noch kein Tag gewählt. Bitte zuerst mit „Datum auswählen“ einen Tag "
                                      "mit Intervallen wählen.")});
        return;
    }
    // The slots count from 1 up to and including IntervalCount(), and the files are gathered in
    // that order.
    QStringList files;
    for (int slot = 1; slot <= window.IntervalCount(); ++slot)
        files << window.IntervalFiles(slot);

    ExportTarget target = TargetFor(window);
    target.dropSizes = dropSizes;
    if (!AskForOutput(&window, QStringLiteral("Tag exportieren"), QStringLiteral("Tropolux_%1").arg(window.SelectedDate()),
                      target))
        return;
    // The module is loaded only after a file name was chosen, so giving up in the dialog costs no
    // loading.
    QString problem;
    const ExportModule* module = LoadExportModule(&problem);
    if (!module) {
        Tell(&window, {problem});
        return;
    }
    // The callback below writes into this list by reference, which holds because exportDay runs
    // within this function; Summary reads the list only after it has returned.
    QStringList skipped;
    ExportProgress progress;
    progress.skipped = [&skipped](const QString& message) { skipped << message; };
    // A day is at most 288 small files: read and written at once.
    const ExportResult result =
        module->exportDay(day, ReadDayIntervals(window.DataDir(), files), window.ArchiveName(), target, progress);
    Tell(&window, Summary(target, result, skipped), result.written ? QMessageBox::Information : QMessageBox::Warning);
}

// Ctrl+E's handler, without the drops' quantities. AddExportCommand calls its handlers with the
// window alone, so the second argument is fixed here.
void ExportPickedDay(Form1& window)
{
    ExportPickedDayWith(window, false);
}

// "Exportieren …": the picked day, a range of days or the whole archive.
class ExportDialog : public QDialog {
public:
    // With `from` and `to` valid, the range is set to them and chosen.
    ExportDialog(QDate picked, QWidget* parent, QDate from = {}, QDate to = {}) : QDialog(parent)
    {
        setObjectName(QStringLiteral("ExportDialog"));
        setWindowTitle(QStringLiteral("Exportieren"));
        auto* form = new QFormLayout(this);
        // Without a picked day the button stays visible but disabled, and its text says that no
        // day is chosen yet.
        day_ = new QRadioButton(picked.isValid() ? QStringLiteral("Gewählter &Tag (%1)").arg(DateText(picked))
                                                 : QStringLiteral("Gewählter &Tag (noch keiner)"),
                                this);
        day_->setObjectName(QStringLiteral("ExportPickedDay"));
        day_->setEnabled(picked.isValid());
        range_ = new QRadioButton(QStringLiteral("&Zeitraum"), this);
        range_->setObjectName(QStringLiteral("ExportRange"));
        archive_ = new QRadioButton(QStringLiteral("Das ganze &Archiv"), this);
        archive_->setObjectName(QStringLiteral("ExportArchive"));
        // The picked day is preselected only if there is one and no range was given; in the other
        // cases the range is, so a disabled button is never the checked one.
        const bool given = from.isValid() && to.isValid();
        (picked.isValid() && !given ? day_ : range_)->setChecked(true);
        // Without a given range both date fields start on the picked day, or on today where none
        // is picked, which makes a valid range of one day.
        const QDate start = picked.isValid() ? picked : QDate::currentDate();
        from_ = new QDateEdit(given ? from : start, this);
        from_->setObjectName(QStringLiteral("ExportFrom"));
        to_ = new QDateEdit(given ? to : start, this);
        to_->setObjectName(QStringLiteral("ExportTo"));
        for (QDateEdit* edit : {from_, to_}) {
            edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            edit->setCalendarPopup(true);
        }
        format_ = new QComboBox(this);
        format_->setObjectName(QStringLiteral("ExportFormat"));
        // The order is fixed by fill(), which reads the format from the index: 0 is netCDF, 1 CSV
        // for tools, 2 CSV for German spreadsheets.
        format_->addItems({QStringLiteral("netCDF (CF)"), QStringLiteral("CSV für Werkzeuge (Komma, Punkt, ISO-Zeiten)"),
                           QStringLiteral("CSV für deutsche Tabellenkalkulation (Semikolon, Komma)")});
        form->addRow(day_);
        form->addRow(range_);
        form->addRow(QStringLiteral("&von:"), from_);
        form->addRow(QStringLiteral("&bis:"), to_);
        form->addRow(archive_);
        form->addRow(QStringLiteral("&Format:"), format_);
        dropSizes_ = new QCheckBox(QStringLiteral("Tropfen&größen, Regenrate und Reflektivität (braucht die Messfläche "
                                                  "der Station)"),
                                   this);
        dropSizes_->setObjectName(QStringLiteral("ExportDropSizes"));
        form->addRow(dropSizes_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Weiter …"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        form->addRow(buttons);
        // The date fields can be edited only while the range is chosen.
        const auto follow = [this] {
            from_->setEnabled(range_->isChecked());
            to_->setEnabled(range_->isChecked());
        };
        // Watching this one button is enough: radio buttons of the same parent exclude each other,
        // so choosing another one toggles the range off. The direct call afterwards sets the first
        // state, as the button was checked before this connection existed.
        connect(range_, &QRadioButton::toggled, this, follow);
        follow();
    }

    bool pickedDay() const { return day_->isChecked(); }
    bool wholeArchive() const { return archive_->isChecked(); }
    bool dropSizes() const { return dropSizes_->isChecked(); }
    QDate from() const { return from_->date(); }
    QDate to() const { return to_->date(); }
    // Copies the format, CSV form and drop sizes into the target. It has to run before
    // AskForOutput, which proposes the file's ending and filter from them and may still change
    // format and form by the name chosen.
    void fill(ExportTarget& target) const
    {
        target.format = format_->currentIndex() == 0 ? ExportFormat::NetCdf : ExportFormat::Csv;
        target.csvDialect = format_->currentIndex() == 2 ? CsvDialect::ExcelDe : CsvDialect::Tools;
        target.dropSizes = dropSizes_->isChecked();
    }

private:
    // The widgets are children of the dialog, which deletes them; the pointers stay valid as long
    // as the dialog does, also after exec() has returned.
    QRadioButton* day_;
    QRadioButton* range_;
    QRadioButton* archive_;
    QDateEdit* from_;
    QDateEdit* to_;
    QComboBox* format_;
    QCheckBox* dropSizes_;
};

// Days of the archive, read and written beside the window, which answers
// throughout; its progress shows in a box of its own, and its summary once
// it is done. One export at a time.
void ExportRangeBeside(Form1& window, QDate from, QDate to, const ExportTarget& target)
{
    // A plain bool is enough, as it is read and written on the window's thread only; the worker
    // does not touch it.
    static bool running = false;
    if (running) {
        Tell(&window, {QStringLiteral("Ein Export läuft schon; bitte warten, bis er fertig ist.")});
        return;
    }
    QString problem;
    const ExportModule* module = LoadExportModule(&problem);
    if (!module) {
        Tell(&window, {problem});
        return;
    }
    // Set only once the module is there, since the early return above would otherwise leave the
    // flag set and block later exports.
    running = true;
    // The null text for the button leaves the box without a way to cancel. The range 0 to 1 stands
    // until the first count arrives.
    auto* progressBox = new QProgressDialog(QStringLiteral("„%1“ wird geschrieben …").arg(QFileInfo(target.output).fileName()),
                                            QString(), 0, 1, &window);
    progressBox->setObjectName(QStringLiteral("ExportProgress"));
    progressBox->setWindowTitle(QStringLiteral("Export"));
    progressBox->setWindowModality(Qt::NonModal);
    progressBox->setMinimumDuration(0);
    // Without these two calls the box would reset and hide itself as soon as the value reaches the
    // maximum, though the worker may still be finishing the file.
    progressBox->setAutoClose(false);
    progressBox->setAutoReset(false);
    progressBox->setValue(0);
    // The worker only counts; the box reads the count on the window's
    // thread, so that nothing of the window is touched from the worker, also
    // when the window has gone before the export is done.
    struct Count {
        std::atomic<qsizetype> done{0};
        std::atomic<qsizetype> total{0};
    };
    // Shared by the timer's handler and the worker, so the counters live until the last of them
    // lets go, whichever ends first.
    auto count = std::make_shared<Count>();
    // A child of the box, so the ticking ends when the box is deleted.
    auto* ticker = new QTimer(progressBox);
    ticker->setInterval(100);
    QObject::connect(ticker, &QTimer::timeout, progressBox, [progressBox, count] {
        // At least 1, because a range from 0 to 0 would turn the bar into a busy indicator. With
        // 73 of 292 days done the bar stands at 25 percent.
        progressBox->setMaximum(int(std::max<qsizetype>(1, count->total)));
        progressBox->setValue(int(count->done));
    });
    ticker->start();
    // Written once by the worker at its end and read by the finished handler afterwards, so the
    // two never use it at the same time and it needs no lock.
    auto skipped = std::make_shared<QStringList>();
    auto* watcher = new QFutureWatcher<ExportResult>(&window);
    // Connected before setFuture, so that even an export that ends at once is reported. With the
    // window as context, the handler runs on its thread and is dropped if the window goes first.
    QObject::connect(watcher, &QFutureWatcher<ExportResult>::finished, &window, [&window, watcher, progressBox, skipped, target] {
        // Cleared before Tell, which waits for the user: a new export may start while the summary
        // is still open.
        running = false;
        const ExportResult result = watcher->result();
        watcher->deleteLater();
        progressBox->deleteLater();
        Tell(&window, Summary(target, result, *skipped), result.written ? QMessageBox::Information : QMessageBox::Warning);
    });
    // Name and index are fetched here, on the window's thread, because the worker must not ask the
    // window for them.
    const QString archive = window.ArchiveName();
    // The window's reading of the archive where it is ready and still the
    // file's; otherwise the worker reads the archive itself.
    const ArchiveIndexPointer index = window.ReadyArchiveIndex();
    // Everything is captured by value and the window not at all, so the worker depends on nothing
    // that could vanish with it. The module pointer stays valid because the module is kept for the
    // whole run.
    watcher->setFuture(QtConcurrent::run(&ReadingPool(), [module, archive, index, from, to, target, skipped, count]() {
        ExportProgress progress;
        progress.day = [count](qsizetype done, qsizetype total) {
            count->total = total;
            count->done = done;
        };
        // Collected locally and handed over in one step once the export has returned.
        QStringList found;
        progress.skipped = [&found](const QString& message) { found << message; };
        ExportResult result = index ? module->exportIndexed(index, from, to, target, progress)
                                    : module->exportArchive(archive, from, to, target, progress);
        *skipped = found;
        return result;
    }));
}

void ExportChosen(Form1& window, QDate from, QDate to)
{
    if (window.Picking()) {
        Tell(&window, {QStringLiteral("Während die Tagesdaten gelesen werden, lässt sich nichts exportieren. "
                                      "Bitte danach noch einmal versuchen.")});
        return;
    }
    if (window.ArchiveName().isEmpty()) {
        Tell(&window, {QStringLiteral("Es ist noch kein Archiv geöffnet.")});
        return;
    }
    // A null date tells the dialog that no day is picked, also when a date is selected but has no
    // intervals.
    const QDate picked = window.IntervalCount() > 0 ? QDate::fromString(window.SelectedDate(), QStringLiteral("yyyyMMdd"))
                                                    : QDate();
    ExportDialog dialog(picked, &window, from, to);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The picked day takes its own path from here on, with its own target and question for the
    // file, and is written before this function returns.
    if (dialog.pickedDay()) {
        ExportPickedDayWith(window, dialog.dropSizes());
        return;
    }
    // Equal dates pass and export a single day. The check is skipped for the whole archive, where
    // the date fields do not count.
    if (!dialog.wholeArchive() && dialog.from() > dialog.to()) {
        Tell(&window, {QStringLiteral("Der Zeitraum endet vor seinem Anfang (%1 bis %2).")
                           .arg(DateText(dialog.from()), DateText(dialog.to()))});
        return;
    }
    ExportTarget target = TargetFor(window);
    dialog.fill(target);
    // From here on a pair of null dates stands for the whole archive; the parameters, until now
    // the dialog's preset, become the limits of the export.
    from = dialog.wholeArchive() ? QDate() : dialog.from();
    to = dialog.wholeArchive() ? QDate() : dialog.to();
    const QString stem = dialog.wholeArchive()
        ? QStringLiteral("Tropolux_Archiv")
        : QStringLiteral("Tropolux_%1_%2").arg(from.toString(QStringLiteral("yyyyMMdd")), to.toString(QStringLiteral("yyyyMMdd")));
    if (!AskForOutput(&window, QStringLiteral("Exportieren"), stem, target))
        return;
    ExportRangeBeside(window, from, to, target);
}

// Edits the station remembered under the archive's name, which is why an archive must be open. An
// export already running keeps the station it was started with, as it holds its own copy of the
// target.
void EditStation(Form1& window)
{
    if (window.ArchiveName().isEmpty()) {
        Tell(&window, {QStringLiteral("Es ist noch kein Archiv geöffnet; die Station gehört zu einem Archiv.")});
        return;
    }
    StationDialog dialog(RememberedStation(window.ArchiveName()), QFileInfo(window.ArchiveName()).fileName(), &window);
    // The station is dereferenced only after acceptance; cancelling leaves the remembered one as
    // it was.
    if (dialog.exec() == QDialog::Accepted)
        RememberStation(window.ArchiveName(), *dialog.station());
}

} // namespace

// The way in for other parts of the program, since ExportChosen is local to this unit. The same
// checks and dialog apply, so the user can still change the range.
void ExportDaysOf(Form1& window, QDate from, QDate to)
{
    ExportChosen(window, from, to);
}

void AddExportCommand(Form1& window, QWidget* menuHost)
{
    // Creates one action as the window's child. Adding it to the window makes its shortcut work
    // there even without a menu host.
    const auto add = [&](const char* text, const QString& objectName, QKeySequence keys, auto handler) {
        auto* action = new QAction(QString::fromUtf8(text), &window);
        action->setObjectName(objectName);
        action->setShortcut(keys);
        // The handler is copied into the connection, because the parameters of this lambda are
        // gone by the time the action is triggered.
        QObject::connect(action, &QAction::triggered, &window, [&window, handler] { handler(window); });
        window.addAction(action);
        if (menuHost)
            menuHost->addAction(action);
    };
    add(ExportDayCommandText, QStringLiteral("ExportDayAction"), QKeySequence(Qt::CTRL | Qt::Key_E), ExportPickedDay);
    // Null dates leave the dialog without a preset range, so it starts on the picked day if there
    // is one.
    add(ExportCommandText, QStringLiteral("ExportAction"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
        [](Form1& form) { ExportChosen(form, {}, {}); });
    add(StationCommandText, QStringLiteral("StationAction"), QKeySequence(), EditStation);
}

} // namespace tropolux
