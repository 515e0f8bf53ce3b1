#include "app/Form1.h"

#include "app/Accessibility.h"
#include "app/DatePicker.h"
#include "app/Fonts.h"
#include "app/Panels.h"
#include "app/Settings.h"
#include "archive/ArchiveDays.h"
#include "chart/AxisScales.h"
#include "chart/ChartLayout.h"
#include "chart/ChartPixels.h"
#include "chart/CountColours.h"
#include "chart/SpectrumExport.h"
#include "data/Cleanup.h"
#include "data/DataFolder.h"
#include "data/DayIndex.h"
#include "data/DaySummary.h"
#include "data/Extractor.h"
#include "data/Printable.h"
#include "data/IntervalReader.h"
#include "readings/ReadingsPanel.h"
#include "readings/SpokenReadings.h"
#include "readings/WeatherCode.h"
#include "util/ThreadPriority.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <future>
#include <optional>
#include <QtConcurrent/QtConcurrentRun>

namespace tropolux {

namespace {

constexpr std::int32_t PauseAfterExtractorStartMs = 1000;
// After the window's first picture, before the user is likely to act.
constexpr std::int32_t ReadyAheadAfterMs = 250;
// How often the window looks whether the archive's directory has been read.
constexpr std::int32_t DirectoryPollMs = 5;
const QString CalendarToolTip =
    QStringLiteral("Nach Auswahl des Datums bitte ein Zeitintervall aus der Liste anklicken");

QColor Colour(std::uint32_t rgb)
{
    return QColor::fromRgb(rgb);
}

// The data folder claimed ahead, and the folder it was claimed for.
struct DataFolderAhead {
    QString programDir;
    std::future<std::unique_ptr<DataFolder>> folder;
};

std::optional<DataFolderAhead>& FolderClaimedAhead()
{
    static std::optional<DataFolderAhead> ahead;
    return ahead;
}

QString NoDataFolderMessage()
{
    return QStringLiteral("Es ließ sich kein Ordner anlegen, in den die Tagesdaten entpackt werden können; "
                          "ohne ihn kann kein Tag gelesen werden.");
}

// Marks a date pick as running for as long as its handler runs.
class PickRunning {
public:
    explicit PickRunning(bool& flag) : flag_(flag) { flag_ = true; }
    ~PickRunning() { flag_ = false; }
    PickRunning(const PickRunning&) = delete;
    PickRunning& operator=(const PickRunning&) = delete;

private:
    bool& flag_;
};

// The busy pointer over the whole program, for as long as it lives.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

void ClaimDataFolderAhead(const QString& programFile)
{
    const QString programDir = QFileInfo(programFile).absolutePath();
    FolderClaimedAhead() = DataFolderAhead{programDir, std::async(std::launch::async, [programDir] {
                                               RunBelowWindow();
                                               return std::make_unique<DataFolder>(programDir);
                                           })};
}

Form1::Form1(const QString& programFile, const QString& archive)
    : separators_(SeparatorsOf(QLocale::system()))
{
    ProgramDir_ = QFileInfo(programFile).absolutePath();
    buildControls();
    buildArchiveNotice();
    connectEvents();
    addCommands();
    pauseHooks_ = SystemWaitHooks();
    pauseHooks_.abandon = [this] { return ended_; };
    Form_Load();
    klassen_->setFocus();

    QStringList messages;
    if (DataDir_.isEmpty())
        messages << NoDataFolderMessage();
    if (!dataFolder_->recoveryFailures().isEmpty())
        messages << QStringLiteral("Ein früher beendeter Tropolux hat Dateien hinterlassen, die sich nicht "
                                   "löschen ließen:\n")
                + dataFolder_->recoveryFailures().join(QLatin1Char('\n'));
    if (!archive.isEmpty()) {
        // Kept even when it cannot be read: the date pick tells why, as
        // it does for the archive in the start folder.
        ArchiveName_ = QFileInfo(archive).absoluteFilePath();
        setWindowTitle(CaptionFor(ArchiveName_));
        if (const QString problem = ArchiveProblem(ArchiveName_); !problem.isEmpty()) {
            messages << problem;
        } else {
            RememberArchive(ArchiveName_);
            readArchive();
        }
    } else {
        takeRememberedArchive();
    }
    updateArchiveNotice();
    restoreWindowPosition();
    QTimer::singleShot(ReadyAheadAfterMs, this, [this] { readyAhead(); });
    // Once the window is on the screen, so that the message has a window.
    if (!messages.isEmpty())
        QTimer::singleShot(0, this, [this, messages] { showMessages(messages); });
}

Form1::~Form1() = default;

void Form1::readyAhead()
{
    if (ended_)
        return;
    // The overview, the day course and the dialogs draw in Qt's default
    // font, which this window never does.
    DrawDefaultFontAhead();
    // The date's font, which the first pick would otherwise measure.
    dateFont();
    // The picker's marks, a pick and the overview all ask for the archive's
    // directory; read on their first asking, the overview of five years
    // was made and painted while the reading held the other core.
    if (archiveAtHand())
        archiveReading();
}

void Form1::connectEvents()
{
    connect(cmdCalendar_, &QPushButton::clicked, this, [this] { CmdCalendar_Click(); });
    connect(cmdExit_, &QPushButton::clicked, this, [this] { CmdExit_Click(); });

    // Like a list box of the classic desktop, the list reports a click also
    // when the keyboard moves the selection. A mouse press moves it with the
    // button still down; the click follows on release and is reported then,
    // once, also for the entry that was already selected.
    connect(list1_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        if (QApplication::mouseButtons() != Qt::NoButton)
            return;
        List1_Click();
    });
    connect(list1_, &QListWidget::itemClicked, this, [this] { List1_Click(); });
    // The click hides the calendar; the press already does, so that the
    // calendar, which the press takes the keyboard from, is not painted
    // once more without its focus only to go on release.
    connect(list1_, &QListWidget::pressed, this, [this](const QModelIndex& entry) {
        if (entry.isValid() && !ended_)
            calFrame_->hide();
    });
}

void Form1::Form_Load()
{
    if (!ProgramDir_.endsWith(QLatin1Char('/')))
        ProgramDir_ += QLatin1Char('/');
    calFrame_->hide();
    layOutChart();
    ArchiveName_ = QStringLiteral("Tropolux.zip");
    std::optional<DataFolderAhead>& ahead = FolderClaimedAhead();
    if (ahead && QDir(ahead->programDir) == QDir(ProgramDir_)) {
        dataFolder_ = ahead->folder.get();
        ahead.reset();
    } else {
        dataFolder_ = std::make_unique<DataFolder>(ProgramDir_);
    }
    DataDir_ = dataFolder_->path();
}

DatePicker& Form1::Calendar1()
{
    if (!calendar1_) {
        buildCalendar();
        calendar1_->setToolTip(CalendarToolTip);
        connect(calendar1_, &DatePicker::AfterUpdate, this, [this] { Calendar1_AfterUpdate(); });
        connect(calendar1_, &DatePicker::ArchiveUnreadable, this,
                [this](const QString& message) { showMessages({message}); });
    }
    return *calendar1_;
}

void Form1::layOutChart()
{
    ChartDesign design;
    design.KlassenFullHeight = klassen_->height();
    design.LabelXWidth = labelX_[1].width();
    design.LabelYWidth = labelY_[1].width();
    design.LabelYHeight = labelY_[1].height();
    design.LabelXaxWidth = labelXax_.width();
    design.LabelYaxWidth = labelYax_.width();
    design.LabelYaxHeight = labelYax_.height();
    design.WeatherPicLeft = weatherPic_[0]->x();
    design.WeatherPicTop = weatherPic_[0]->y();
    for (int i = 1; i <= 8; ++i)
        design.ColorScaleLeft[i] = colorScale_[i]->x();
    design.ColorScaleWidth = colorScale_[1]->width();
    design.ColorValuesWidth = colorValues_[1].width();
    const ChartLayout layout = LayoutChart(design, separators_.decimal.at(0));

    for (int n = 1; n <= 1024; ++n) {
        const CellPlacement& cell = layout.Klasse[n];
        if (!cell.Visible)
            klasse_[n].setVisible(false);
        else
            klasse_[n].setGeometry(cell.Left, cell.Top, cell.Width, cell.Height);
    }
    const auto placeTick = [](Line& line, const LinePlacement& tick, Label& label,
                              const LabelPlacement& caption) {
        line.setX1(tick.X1), line.setY1(tick.Y1), line.setX2(tick.X2), line.setY2(tick.Y2);
        label.setLeft(caption.Left);
        label.setTop(caption.Top);
        label.setCaption(caption.Caption);
    };
    for (int i = 1; i <= 13; ++i)
        placeTick(line1_[i], layout.Line1[i], labelX_[i], layout.LabelX[i]);
    labelXax_.setLeft(layout.LabelXax.Left);
    labelXax_.setTop(layout.LabelXax.Top);
    for (int i = 1; i <= 12; ++i)
        placeTick(line2_[i], layout.Line2[i], labelY_[i], layout.LabelY[i]);
    labelYax_.setLeft(layout.LabelYax.Left);
    labelYax_.setTop(layout.LabelYax.Top);
    showFallVelocityCurve(layout);
    KlassenSurface().setLayout(layout, separators_.decimal.at(0));

    for (int i = 1; i <= 8; ++i)
        colorScale_[i]->setBackColour(Colour(LegendColour(i)));

    PicTop_ = layout.PicTop;
    PicLeft_ = layout.PicLeft;
    stackWeatherPictures();

    for (int i = 1; i <= 9; ++i)
        colorValues_[i].setLeft(layout.ColorValuesLeft[i]);
}

void Form1::showFallVelocityCurve(const ChartLayout& layout)
{
    // Clipped to the matrix: from the bottom-left cell to the top-right one.
    const CellPlacement& bottomLeft = layout.Klasse[1];
    const CellPlacement& topRight = layout.Klasse[(27 - 1) * 32 + 21];
    const PixelSpan across = ScreenSpan(bottomLeft.Left, topRight.Left + topRight.Width - bottomLeft.Left);
    const PixelSpan down = ScreenSpan(topRight.Top, bottomLeft.Top + bottomLeft.Height - topRight.Top);
    fallVelocityCurve_.setPoints(FallVelocityCurve(layout),
                                 QRect(QPoint(across.First, down.First), QPoint(across.Last, down.Last)));
}

void Form1::stackWeatherPictures()
{
    for (int i = 1; i <= 5; ++i) {
        weatherPic_[i]->hide();
        weatherPic_[i]->move(PicLeft_, PicTop_);
    }
}

void Form1::Form_Unload(std::int16_t& /*cancel: a close is never refused*/)
{
    endProgram();
}

void Form1::closeEvent(QCloseEvent* event)
{
    if (!ended_) {
        std::int16_t cancel = 0;
        Form_Unload(cancel);
    }
    event->accept();
}

void Form1::CmdExit_Click()
{
    endProgram();
    close();
}

void Form1::EndQuietly()
{
    quietEnding_ = true;
    endProgram();
}

void Form1::endProgram()
{
    if (ended_)
        return;
    ended_ = true;
    // The window goes before the disk is touched: deleting thousands of
    // files is the user's wait no more.
    if (!quietEnding_ && isVisible()) {
        RememberWindowPosition(pos());
        hide();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // A running extractor could still write files after they are deleted;
    // stopping it also deletes its staging folder.
    extractor_.stop();
    clearing_.waitForFinished();
    const QStringList failures = DeleteIntervalFiles(DataDir_);
    // A folder made for this run goes with it.
    dataFolder_->release();
    if (!failures.isEmpty())
        showMessages({QStringLiteral("Diese Intervalldateien ließen sich nicht löschen:\n")
                      + failures.join(QLatin1Char('\n'))});
    // A window hidden before its close is no "last window closed" to Qt.
    QCoreApplication::quit();
}

void Form1::CmdCalendar_Click()
{
    // A second press closes the picker again, so that what it covers can be
    // seen without clicking an interval.
    if (calFrame_->isVisible()) {
        calFrame_->hide();
        return;
    }
    // Without an archive no day can be read: the way to one comes first.
    if (!offerArchive())
        return;
    // Only the first click counts as the first: the counter stops at its top.
    if (OpenCount_ < std::numeric_limits<std::int16_t>::max())
        ++OpenCount_;
    Calendar1();
    calFrame_->show();
    if (OpenCount_ == 1)
        calendar1_->Invoke(DatePicker::MarkArchiveDaysOperation, archiveReading());
}

void Form1::resetCells()
{
    for (int n = 1; n <= 1024; ++n)
        klasse_[n].setFillColour(Qt::white);
    KlassenSurface().setCounts(std::nullopt);
    shownFile_.clear();
}

void Form1::Calendar1_AfterUpdate()
{
    if (ended_)
        return;
    if (DataDir_.isEmpty()) {
        showMessages({NoDataFolderMessage()});
        return;
    }
    const PickRunning running(picking_);
    // The pause is the viewer's own wait, not the user's to work in.
    std::optional<BusyCursor> busy(std::in_place);
    // Hiding the picker takes its keyboard focus; it gets it back at the end.
    const bool pickerHadFocus = Calendar1().isAncestorOf(QApplication::focusWidget());
    Calendar1().hide();
    resetCells();
    SelectedDate_ = SelectedDateText(Calendar1().Value());
    labelReadings_[0].setFont(dateFont());
    labelReadings_[0].setCaption(DatePickLabelText(Calendar1().Value()));
    weatherPic_[0]->show();
    for (int i = 1; i <= 5; ++i)
        weatherPic_[i]->hide();

    // The archive's index bounds what the extractor may write. It was read
    // when the archive was opened; only while that reading still runs, or
    // when the file has changed since, does the pick wait for it, and the
    // window goes on taking events meanwhile.
    const QFuture<ArchiveIndexPointer> reading = archiveReading();
    // The days of the archive before, too, must be gone.
    while (!reading.isFinished() || !clearing_.isFinished())
        pauseHooks_.pumpEvents(DirectoryPollMs);
    if (ended_)
        return;
    QStringList messages;
    const QString startFailure =
        extractor_.start(ArchiveName_, SelectedDate_, DataDir_, DayMembersOf(*reading.result(), Calendar1().Value()));
    if (!startFailure.isEmpty())
        messages << startFailure;

    FoundFile_.clear();
    IntervalCount_ = 0;
    refused_.clear();
    {
        const QSignalBlocker quiet(list1_);
        list1_->clear();
    }

    // The pause runs its full length. Once the extractor has ended inside
    // it, the day is got ready meanwhile, so that after it only the showing
    // is left; in two turns, the window answering between them: the day's
    // hundreds of files are moved in, then read for the list and the total.
    std::optional<ExtractionOutcome> finished;
    std::optional<PreparedDay> day;
    WaitHooks pause = pauseHooks_;
    pause.pumpEvents = [&](std::int32_t budgetMs) {
        pauseHooks_.pumpEvents(budgetMs);
        if (day || !startFailure.isEmpty() || ended_)
            return;
        if (finished)
            day = prepareDay(std::move(*finished));
        else if (extractor_.readyToFinish())
            finished = extractor_.finish();
    };
    WaitMs(PauseAfterExtractorStartMs, Pumping::Yes, pause);
    if (ended_)
        return;
    emit PauseOver();
    if (!day) {
        // The list is never built from a half-written day.
        if (startFailure.isEmpty()) {
            const ExtractorWait wait = WaitForExtractor(extractor_, pauseHooks_, [this] { return ended_; },
                                                        extractionLimitMs_);
            if (wait == ExtractorWait::Abandoned)
                return;
            if (wait == ExtractorWait::TimedOut)
                messages << QStringLiteral("Das Entpacken der Tagesdaten aus „%1“ dauerte länger als %2 "
                                           "Sekunden und wurde abgebrochen; keine Datei wurde übernommen.")
                                .arg(ArchiveName_, QLocale().toString(extractionLimitMs_ / 1000.0, 'g', 6));
        }
        day = prepareDay(finished ? std::move(*finished) : extractor_.finish());
    }
    messages << day->messages;
    showDay(*day);
    emit DayShown();

    Calendar1().show();
    if (pickerHadFocus)
        Calendar1().setFocus();
    busy.reset();
    showMessages(messages);
}

Form1::PreparedDay Form1::prepareDay(const ExtractionOutcome& outcome)
{
    PreparedDay day;
    day.messages = outcome.messages;
    // The list is what this viewer took from the archive, never whatever
    // else of the day's names lies in the folder.
    day.files = outcome.dayFiles;
    day.refused = outcome.refused;
    for (const QString& name : day.files)
        day.entries << IntervalListEntry(name);
    // Files are named as the archive's members, never by their place in the
    // data folder, which the user never chose.
    const DayTotal total = SumDayTotal(DataDir_, day.files, QFileInfo(ArchiveName_).fileName());
    day.totalText = DayTotalText(total.sumMm, separators_);
    if (!total.failures.isEmpty())
        day.messages << QStringLiteral("Nicht in der Tagessumme enthalten:\n")
                + total.failures.join(QLatin1Char('\n'));
    emit DayFilesReady(day.files);
    return day;
}

void Form1::showDay(const PreparedDay& day)
{
    // The whole list at once: its rows are laid out from their index, and
    // the list, the count, the duration and the total reach the screen
    // together in the next paint.
    {
        const QSignalBlocker quiet(list1_);
        list1_->addItems(day.entries);
    }
    for (const QString& name : day.files) {
        FoundFile_ = name;
        ++IntervalCount_;
        IntervalFiles_.at(IntervalCount_) = name;
    }
    FoundFile_.clear();
    refused_ = day.refused;
    label1_.setCaption(IntervalCountText(IntervalCount_));
    labelReadings_[16].setCaption(RainDurationText(IntervalCount_));
    if (!day.files.isEmpty())
        CurrentFile_ = DataDir_ + day.files.last();
    labelReadings_[8].setCaption(day.totalText);
}

void Form1::List1_Click()
{
    if (ended_)
        return;
    calFrame_->hide();
    SelectedInterval_ = static_cast<std::int16_t>(list1_->currentRow() + 1);
    // With no entry selected there is nothing to show.
    if (SelectedInterval_ < 1 || SelectedInterval_ > IntervalCount_)
        return;
    ShowInterval();
}

void Form1::ShowIntervalNumber(int n)
{
    if (ended_ || picking_ || n < 1 || n > IntervalCount_)
        return;
    {
        // The click's handler runs once, here, and not again for the
        // selection's change.
        const QSignalBlocker quiet(list1_);
        list1_->setCurrentRow(n - 1);
    }
    List1_Click();
}

void Form1::ShowInterval()
{
    CurrentFile_ = DataDir_ + IntervalFiles_.at(SelectedInterval_);
    // The whole file is read before anything is shown, so that a bad file
    // never shows half of its values.
    const auto reading = ReadIntervalFile(CurrentFile_);
    if (!reading.ok()) {
        // The list marks this interval now, so nothing of another may stay
        // on view beside it.
        clearIntervalDisplay();
        if (const QListWidgetItem* entry = list1_->item(SelectedInterval_ - 1))
            DescribeListEntry(*list1_, SelectedInterval_ - 1, SpokenUnreadable(entry->text()));
        emit IntervalShown(SelectedInterval_);
        showMessages({reading.failure.messageNaming(QFileInfo(ArchiveName_).fileName() + QStringLiteral(": ")
                                                    + IntervalFiles_.at(SelectedInterval_))});
        return;
    }

    const ReadingsPanelTexts texts = ReadingsPanelTextsOf(reading.value->record, separators_);
    for (int i = 0; i < ReadingsValueLabels; ++i)
        labelReadings_[i].setCaption(texts.labels[i]);
    showWeatherPicture(texts.picture);

    // No events are handled while the cells change; each asks for its place
    // to be drawn anew, and the one repaint of the chart panel, which holds
    // the cells, the readings and the pictures, shows them together. The
    // list's new selection follows in the next paint of the window.
    const ClassMatrix& counts = reading.value->counts;
    for (int n = 1; n <= 1024; ++n) {
        if (const auto colour = CountColour(counts.cell(n)))
            klasse_[n].setFillColour(Colour(*colour));
    }
    KlassenSurface().setCounts(counts);
    shownFile_ = IntervalFiles_.at(SelectedInterval_);
    klassen_->repaint();
    DescribeListEntry(*list1_, SelectedInterval_ - 1, SpokenReadings(reading.value->record, separators_));
    emit IntervalShown(SelectedInterval_);
}

void Form1::clearIntervalDisplay()
{
    resetCells();
    labelReadings_[0].setFont(dateFont());
    labelReadings_[0].setCaption(DatePickLabelText(Calendar1().Value()));
    for (int i = 1; i < ReadingsValueLabels; ++i)
        labelReadings_[i].setCaption(QString());
    showWeatherPicture(0);
    weatherPic_[0]->show();
    repaint();
}

void Form1::showWeatherPicture(int picture)
{
    // All are hidden first, the sun too: an unknown code shows no picture.
    for (int i = 0; i <= 5; ++i)
        weatherPic_[i]->hide();
    if (picture > 0)
        weatherPic_[picture]->show();
}

void Form1::showMessages(const QStringList& messages)
{
    if (messages.isEmpty() || quietEnding_)
        return;
    // However many names a damaged archive brings, the box fits on the
    // screen: what does not fit goes into its scrolling details.
    constexpr qsizetype MostLines = 30;
    const QString text = messages.join(QStringLiteral("\n\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tropolux Wettersensor"), text, QMessageBox::Ok, this);
    if (lines.size() > MostLines) {
        box.setText(lines.mid(0, MostLines).join(QLatin1Char('\n'))
                    + QStringLiteral("\n…\n\nDie ganze Meldung steht unter „Details“."));
        box.setDetailedText(text);
    }
    box.exec();
}

} // namespace tropolux
