#include "app/OverviewWindow.h"
#include "app/Controls.h"

#include "app/DatePicker.h"
#include "app/ExportCommands.h"
#include "app/DayPicture.h"
#include "app/EventCourseWindow.h"
#include "app/Form1.h"
#include "app/ReadingPool.h"
#include "app/WindowMemory.h"
#include "data/DaySummary.h"
#include "data/FiguresCache.h"
#include "util/FormatField.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace tropolux {

namespace {

const char* const MonthNames[] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

QColor ClassColour(int index)
{
    return QColor::fromRgb(QRgb(DayTotalClasses()[std::size_t(index)].rgb));
}

QString MmText(float mm)
{
    return DayTotalText(mm, SeparatorsOf(QLocale()));
}

// The legend's text under swatch `index`: where its class begins.
QString ClassStartText(int index)
{
    const float from = DayTotalClasses()[std::size_t(index)].fromMm;
    return QLocale().toString(double(from), 'g', 3);
}

// The days of `days`, sorted by day, from `from` to `to`, both included.
std::span<const DayFigures> DaysBetween(const std::vector<DayFigures>& days, QDate from, QDate to)
{
    const auto before = [](const DayFigures& figures, QDate day) { return figures.day < day; };
    const auto first = std::lower_bound(days.begin(), days.end(), from, before);
    return {first, std::lower_bound(first, days.end(), to.addDays(1), before)};
}

const DayFigures* FiguresOn(const std::vector<DayFigures>& days, QDate day)
{
    const std::span<const DayFigures> found = DaysBetween(days, day, day);
    return found.empty() ? nullptr : &found.front();
}

// Reads the figures of the archive that `reading` reads.
ArchiveFigures ReadFigures(QFuture<ArchiveIndexPointer> reading, std::atomic<qsizetype>* done,
                           std::atomic<qsizetype>* total, const std::atomic<bool>* cancelled)
{
    reading.waitForFinished();
    if (reading.resultCount() == 0 || !reading.result()) {
        ArchiveFigures failed;
        failed.failure = QStringLiteral("Das Archiv ließ sich nicht lesen.");
        return failed;
    }
    FiguresProgress progress;
    progress.cancelled = cancelled;
    progress.besideWindow = true;
    progress.day = [done, total](qsizetype daysDone, qsizetype days) {
        total->store(days);
        done->store(daysDone);
    };
    const ArchiveIndexPointer index = reading.result();
    ArchiveFigures figures = ReadArchiveFigures(index, {}, {}, progress);
    // Kept for the next opening only when whole, and under the identity
    // of the file that was read.
    if (figures.read && !cancelled->load() && index->identity())
        StoreCachedFigures(FiguresCacheFolder(), index->path(), *index->identity(),
                           CachedFigures{figures.days, figures.leftOut});
    return figures;
}

// The figures of `archive`: those kept from before when they are of the
// file as it is now, otherwise read from the archive that `reading` reads.
// Kept figures are megabytes for years of data, and so are read beside the
// window as well.
ArchiveFigures FiguresOf(const QString& archive, QFuture<ArchiveIndexPointer> reading, std::atomic<qsizetype>* done,
                         std::atomic<qsizetype>* total, const std::atomic<bool>* cancelled)
{
    if (const std::optional<FileIdentity> identity = FileIdentity::Of(archive)) {
        if (std::optional<CachedFigures> cached = LoadCachedFigures(FiguresCacheFolder(), archive, *identity)) {
            ArchiveFigures figures;
            figures.read = true;
            figures.days = std::move(cached->days);
            figures.leftOut = cached->leftOut;
            return figures;
        }
    }
    return ReadFigures(std::move(reading), done, total, cancelled);
}

} // namespace

// --- The calendar

YearCalendarView::YearCalendarView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OverviewCalendar"));
    setMouseTracking(true);
    setMinimumSize(fontMetrics().horizontalAdvance(QStringLiteral("Mär ")) + 31 * 14, 14 * 12 + 5 * fontMetrics().height());
}

QSize YearCalendarView::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("Mär ")) + 31 * 22, 22 * 12 + 5 * fontMetrics().height()};
}

void YearCalendarView::setDays(const std::vector<DayFigures>* days)
{
    days_ = days;
    update();
}

void YearCalendarView::setYear(int year)
{
    if (year == year_)
        return;
    year_ = year;
    update();
}

const DayFigures* YearCalendarView::figuresOf(QDate day) const
{
    return days_ ? FiguresOn(*days_, day) : nullptr;
}

void YearCalendarView::resizeEvent(QResizeEvent*)
{
    geometry_ = LayOutYearCalendar(size(), fontMetrics().height(),
                                   fontMetrics().horizontalAdvance(QStringLiteral("Mär ")));
}

void YearCalendarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    paintHeader(painter);
    paintCells(painter);
    paintSelection(painter);
    paintLegend(painter);
}

void YearCalendarView::paintSelection(QPainter& painter) const
{
    if (!from_.isValid())
        return;
    painter.setPen(QPen(palette().highlight().color(), 2));
    painter.setBrush(Qt::NoBrush);
    for (QDate day = std::max(from_, QDate(year_, 1, 1)); day <= to_ && day.year() == year_; day = day.addDays(1))
        painter.drawRect(geometry_.cell(year_, day.month(), day.day()).adjusted(1, 1, -1, -1));
}

void YearCalendarView::paintHeader(QPainter& painter) const
{
    painter.setPen(palette().windowText().color());
    for (int day = 1; day <= 31; day += day == 1 ? 4 : 5) {
        const QRect cell = geometry_.cell(2000, 1, day);
        painter.drawText(QRect(cell.left() - 10, 0, cell.width() + 20, geometry_.headerHeight), Qt::AlignCenter,
                         QString::number(day));
    }
    for (int month = 1; month <= 12; ++month) {
        const QRect cell = geometry_.cell(2000, month, 1);
        painter.drawText(QRect(0, cell.top(), geometry_.labelWidth, cell.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromUtf8(MonthNames[month - 1]));
    }
}

void YearCalendarView::paintCells(QPainter& painter) const
{
    const QColor outline(0xB0, 0xB0, 0xB0);
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= QDate(year_, month, 1).daysInMonth(); ++day) {
            const QRect cell = geometry_.cell(year_, month, day);
            const DayFigures* figures = figuresOf(QDate(year_, month, day));
            const QColor fill = figures ? ClassColour(DayTotalClassOf(figures->figures().totalMm())) : QColor(Qt::white);
            painter.fillRect(cell, fill);
            painter.setPen(outline);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            // Members left out: a red corner, whatever the colour beneath.
            if (figures && figures->leftOut > 0) {
                const int side = std::max(4, cell.width() / 2);
                const QPoint corner = cell.topRight() + QPoint(1, 0);
                const QPolygon mark({corner, corner - QPoint(side, 0), corner + QPoint(0, side)});
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0xD0, 0x20, 0x20));
                painter.drawPolygon(mark);
                painter.setBrush(Qt::NoBrush);
            }
        }
}

void YearCalendarView::paintLegend(QPainter& painter) const
{
    painter.setPen(palette().windowText().color());
    const int classes = int(DayTotalClasses().size());
    for (int i = 0; i < classes; ++i) {
        const QRect swatch = geometry_.swatch(i);
        painter.fillRect(swatch, ClassColour(i));
        painter.drawText(QRect(swatch.left(), swatch.bottom() + 2, swatch.width() + 20, fontMetrics().height()),
                         Qt::AlignLeft, i == classes - 1 ? ClassStartText(i) + QStringLiteral(" mm") : ClassStartText(i));
    }
    const QRect white(geometry_.legend.left() - geometry_.labelWidth, geometry_.legend.top(), geometry_.labelWidth,
                      geometry_.cellSize);
    painter.drawText(white, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("mm"));
}

QString YearCalendarView::toolTipAt(QPoint point) const
{
    const QDate day = geometry_.dayAt(year_, point);
    if (!day.isValid())
        return {};
    const QString date = QLocale().toString(day, QStringLiteral("ddd dd.MM.yyyy"));
    const DayFigures* figures = figuresOf(day);
    if (!figures)
        return days_ ? date + QStringLiteral("\nkeine Daten") : date;
    const RainFigures sum = figures->figures();
    QString text = QStringLiteral("%1\n%2, %3, %4 %5")
                       .arg(date, MmText(sum.totalMm()), RainDurationText(sum.intervals()))
                       .arg(sum.intervals())
                       .arg(sum.intervals() == 1 ? QStringLiteral("Intervall") : QStringLiteral("Intervalle"));
    if (figures->leftOut > 0)
        text += QStringLiteral("\n%1 %2 übergangen")
                    .arg(figures->leftOut)
                    .arg(figures->leftOut == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien"));
    return text;
}

bool YearCalendarView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void YearCalendarView::select(QDate anchor, QDate day)
{
    anchor_ = anchor;
    from_ = std::min(anchor, day);
    to_ = std::max(anchor, day);
    update();
}

void YearCalendarView::mousePressEvent(QMouseEvent* event)
{
    const QDate day = geometry_.dayAt(year_, event->position().toPoint());
    if (event->button() != Qt::LeftButton || !day.isValid())
        return;
    const bool extend = (event->modifiers() & Qt::ShiftModifier) && anchor_.isValid();
    select(extend ? anchor_ : day, day);
    dragged_ = extend;
}

void YearCalendarView::mouseMoveEvent(QMouseEvent* event)
{
    const QDate day = geometry_.dayAt(year_, event->position().toPoint());
    if (!(event->buttons() & Qt::LeftButton) || !anchor_.isValid() || !day.isValid())
        return;
    if (day != to_ && day != from_)
        dragged_ = true;
    if (dragged_)
        select(anchor_, day);
}

void YearCalendarView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !anchor_.isValid())
        return;
    if (dragged_)
        emit rangeSelected(from_, to_);
    else if (geometry_.dayAt(year_, event->position().toPoint()) == from_)
        emit dayClicked(from_);
    dragged_ = false;
}

// --- The spectrum of selected days

RangeSpectrumWindow::RangeSpectrumWindow(QWidget* parent, QFuture<ArchiveIndexPointer> reading, QDate from, QDate to)
    : QWidget(parent, Qt::Window), from_(from), to_(to),
      classes_(LayoutChart(ChartDesign{}, QLocale().decimalPoint().at(0)))
{
    setObjectName(QStringLiteral("Bereichsspektrum"));
    setWindowTitle(QStringLiteral("Spektrum %1 – %2").arg(from.toString(QStringLiteral("dd.MM.yyyy")),
                                                         to.toString(QStringLiteral("dd.MM.yyyy"))));
    resize(760, 560);
    setMinimumSize(520, 400);
    watcher_ = new QFutureWatcher<RangeSpectrum>(this);
    connect(watcher_, &QFutureWatcherBase::finished, this, [this] {
        result_ = watcher_->result();
        ready_ = true;
        update();
        emit SpectrumReady();
    });
    watcher_->setFuture(QtConcurrent::run(&ReadingPool(), [reading, from, to, cancelled = cancelled_]() mutable {
        reading.waitForFinished();
        if (reading.resultCount() == 0 || !reading.result()) {
            RangeSpectrum failed;
            failed.failure = QStringLiteral("Das Archiv ließ sich nicht lesen.");
            return failed;
        }
        return ReadRangeSpectrum(reading.result(), from, to, cancelled.get());
    }));
    CloseOnEscape(*this);
}

RangeSpectrumWindow::~RangeSpectrumWindow()
{
    cancelled_->store(true);
    watcher_->waitForFinished();
}

void RangeSpectrumWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QFontMetrics metrics = fontMetrics();
    const QString days = QStringLiteral("%1 – %2").arg(from_.toString(QStringLiteral("dd.MM.yyyy")),
                                                      to_.toString(QStringLiteral("dd.MM.yyyy")));
    if (!ready_ || !result_.failure.isEmpty() || result_.spectrum.summedIntervals == 0) {
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter,
                         !ready_ ? QStringLiteral("Die Tage werden gelesen …")
                                 : !result_.failure.isEmpty() ? result_.failure
                                                              : QStringLiteral("%1: kein lesbares Intervall").arg(days));
        return;
    }
    const int margin = 12;
    const int legendWidth = 150;
    const SpectrumPlace place{
        QRect(margin, margin, width() - 2 * margin, metrics.height() + 4),
        QRect(margin + 50, margin + metrics.height() + 14, width() - 2 * margin - 50 - legendWidth - 16,
              height() - 2 * margin - metrics.height() - 14 - 2 * metrics.height() - 14),
        QRect(width() - margin - legendWidth, margin + metrics.height() + 14, legendWidth,
              height() - 2 * margin - metrics.height() - 14)};
    PaintSpectrum(painter, classes_, place, result_.spectrum, LogColourScale(result_.spectrum.largestSum),
                  QStringLiteral("Spektrum %1: Partikel je Klasse, %2").arg(days, DaySpectrumNote(result_.spectrum)),
                  QStringLiteral("Partikel im Zeitraum"));
}

// --- The year's rain events

// The shown year's rain events, each cell's text made when the view asks
// for it: made for a year's hundreds of events at once, the texts and
// their items took the window longer than a frame.
class RainEventsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setEvents(std::vector<SummaryRow> events)
    {
        beginResetModel();
        events_ = std::move(events);
        endResetModel();
    }
    const SummaryRow* event(int row) const
    {
        return row >= 0 && row < int(events_.size()) ? &events_[std::size_t(row)] : nullptr;
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(events_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const SummaryRow* shown = event(index.row());
        if (!shown)
            return {};
        if (role == Qt::DisplayRole)
            return Text(*shown, index.column());
        if (role == Qt::TextAlignmentRole)
            return int(index.column() < 2 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const Titles[] = {"Beginn", "Ende", "Dauer", "Summe", "Spitze"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
            return QString::fromLatin1(Titles[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // The row whose text in `column` is the longest, or -1 without events.
    // A time is always as long; the other texts grow with their figure.
    int longestRow(int column) const
    {
        if (events_.empty())
            return -1;
        const auto figure = [column](const SummaryRow& row) -> double {
            switch (column) {
            case 2: return row.figures.intervals();
            case 3: return row.figures.totalMm();
            case 4: return row.figures.peakIntensity();
            default: return 0;
            }
        };
        return int(std::max_element(events_.begin(), events_.end(),
                                    [&](const SummaryRow& a, const SummaryRow& b) { return figure(a) < figure(b); })
                   - events_.begin());
    }

private:
    static QString TimeText(const MezTime& time)
    {
        return QStringLiteral("%1 %2:%3")
            .arg(time.day.toString(QStringLiteral("dd.MM.yyyy")))
            .arg(time.minute / 60, 2, 10, QLatin1Char('0'))
            .arg(time.minute % 60, 2, 10, QLatin1Char('0'));
    }
    static QString Text(const SummaryRow& event, int column)
    {
        switch (column) {
        case 0: return TimeText(event.start);
        case 1: return TimeText(event.end);
        case 2: return RainDurationText(event.figures.intervals());
        case 3: return MmText(event.figures.totalMm());
        case 4: return QLocale().toString(double(event.figures.peakIntensity()), 'f', 1) + QStringLiteral(" mm/h");
        default: return {};
        }
    }

    std::vector<SummaryRow> events_;
};

// --- The window

namespace {

// Keeps an item view from repainting when its window becomes active or
// inactive while the two look alike: the view repaints then for the
// colours of the other state, and with a year's figures in both tables
// that repaint held the window some 5 ms right after its first picture.
// Where the active and inactive colours differ, the view repaints.
class SameLookWhenActive : public QObject {
public:
    using QObject::QObject;

    void watch(QAbstractItemView& view) { view.viewport()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowActivate && event->type() != QEvent::WindowDeactivate)
            return false;
        const auto* viewport = static_cast<QWidget*>(watched);
        return viewport->palette().isEqual(QPalette::Active, QPalette::Inactive);
    }
};

} // namespace

OverviewWindow::OverviewWindow(Form1& form) : QWidget(&form, Qt::Window), form_(form)
{
    setObjectName(QStringLiteral("Übersicht"));
    setWindowTitle(QStringLiteral("Übersicht"));
    watcher_ = new QFutureWatcher<std::shared_ptr<ArchiveFigures>>(this);
    connect(watcher_, &QFutureWatcherBase::finished, this, [this] {
        // Once the window has its first picture, taken in a turn of their
        // own: taken in the turn after that picture, they and the repaint
        // they ask for held the window longer than a frame with it.
        // Not when another reading has begun meanwhile.
        if (testAttribute(Qt::WA_Mapped))
            QTimer::singleShot(0, this, [this, reading = reading_] {
                if (reading == reading_)
                    takeFigures();
            });
        else
            takeFigures();
    });
    // Begun before the controls are made: figures kept from before are
    // then mostly read by the time the window is, and taken in a turn of
    // their own before its first picture. Taken in the turn that makes and
    // shows the window, they held it longer than a frame.
    startReading(form.ArchiveName());
    buildControls();
    auto* sameLook = new SameLookWhenActive(this);
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{
             table_, table_->horizontalHeader(), table_->verticalHeader(), events_, events_->horizontalHeader()})
        sameLook->watch(*view);
    fillFiguresTable();
    fillEventsTable();
    progressTimer_.setInterval(50);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { showProgress(); });
    connect(&form, &Form1::DayShown, this, [this] {
        if (isVisible())
            readFigures();
    });
    CloseOnEscape(*this);
}

OverviewWindow::~OverviewWindow()
{
    // The worker stops at the next day; its figures are thrown away.
    if (reading_)
        reading_->cancelled = true;
    watcher_->waitForFinished();
}

void OverviewWindow::buildControls()
{
    previous_ = new QToolButton(this);
    previous_->setObjectName(QStringLiteral("OverviewPreviousYear"));
    previous_->setArrowType(Qt::LeftArrow);
    previous_->setToolTip(QStringLiteral("Jahr davor"));
    next_ = new QToolButton(this);
    next_->setObjectName(QStringLiteral("OverviewNextYear"));
    next_->setArrowType(Qt::RightArrow);
    next_->setToolTip(QStringLiteral("Jahr danach"));
    yearBox_ = new QSpinBox(this);
    yearBox_->setObjectName(QStringLiteral("OverviewYear"));
    yearBox_->setRange(1900, 2100);
    yearBox_->setValue(QDate::currentDate().year());
    yearBox_->setGroupSeparatorShown(false);
    calendar_ = new YearCalendarView(this);
    table_ = new QTableWidget(13, 3, this);
    table_->setObjectName(QStringLiteral("OverviewFigures"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Summe"), QStringLiteral("Regendauer"), QStringLiteral("Regentage")});
    QStringList rows;
    for (const char* month : MonthNames)
        rows << QString::fromUtf8(month);
    table_->setVerticalHeaderLabels(rows << QStringLiteral("Jahr"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setMinimumWidth(300);
    events_ = new QTableView(this);
    events_->setObjectName(QStringLiteral("OverviewEvents"));
    eventsModel_ = new RainEventsModel(events_);
    events_->setModel(eventsModel_);
    events_->setToolTip(QStringLiteral("Regenereignisse des Jahres: Regen, den weniger als %1 trockene Minuten "
                                       "trennen; ein Klick oder die Eingabetaste zeigt den Verlauf des Ereignisses.")
                            .arg(DefaultEventGapMinutes));
    events_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    events_->setSelectionBehavior(QAbstractItemView::SelectRows);
    events_->verticalHeader()->hide();
    // Sized to the contents once per fill: a header that sizes itself
    // to its contents measures every row again for each cell set.
    events_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    range_ = new QLabel(this);
    range_->setObjectName(QStringLiteral("OverviewRange"));
    range_->setText(QStringLiteral("Ziehen oder Umschalt+Klick wählt mehrere Tage."));
    exportRange_ = new QPushButton(QStringLiteral("&Exportieren …"), this);
    exportRange_->setObjectName(QStringLiteral("OverviewExport"));
    exportRange_->setToolTip(QStringLiteral("Die gewählten Tage exportieren"));
    exportRange_->setEnabled(false);
    spectrumRange_ = new QPushButton(QStringLiteral("&Spektrum …"), this);
    spectrumRange_->setObjectName(QStringLiteral("OverviewSpectrum"));
    spectrumRange_->setToolTip(QStringLiteral("Das Spektrum der gewählten Tage, ihre Intervalle summiert"));
    spectrumRange_->setEnabled(false);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("OverviewProgress"));
    progress_->hide(); // shown while the archive is read, not when its figures were kept
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("OverviewStatus"));

    auto* years = new QHBoxLayout;
    years->addWidget(previous_);
    years->addWidget(yearBox_);
    years->addWidget(next_);
    years->addStretch();
    years->addWidget(status_);
    years->addWidget(progress_);
    auto* left = new QVBoxLayout;
    left->addWidget(calendar_, 2);
    auto* selection = new QHBoxLayout;
    selection->addWidget(range_, 1);
    selection->addWidget(spectrumRange_);
    selection->addWidget(exportRange_);
    left->addLayout(selection);
    left->addWidget(events_, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(table_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(years);
    layout->addLayout(body, 1);

    connect(previous_, &QToolButton::clicked, this, [this] { yearBox_->stepDown(); });
    connect(next_, &QToolButton::clicked, this, [this] { yearBox_->stepUp(); });
    connect(yearBox_, &QSpinBox::valueChanged, this, [this](int year) { showYear(year); });
    connect(calendar_, &YearCalendarView::dayClicked, this, [this](QDate day) {
        showRange(day, day);
        pickDay(day);
    });
    connect(calendar_, &YearCalendarView::rangeSelected, this, [this](QDate from, QDate to) { showRange(from, to); });
    connect(spectrumRange_, &QPushButton::clicked, this, [this] {
        auto* window = new RangeSpectrumWindow(this, form_.ArchiveReading(), calendar_->selectedFrom(),
                                               calendar_->selectedTo());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    });
    connect(exportRange_, &QPushButton::clicked, this, [this] {
        ExportDaysOf(form_, calendar_->selectedFrom(), calendar_->selectedTo());
    });
    connect(events_, &QTableView::clicked, this, [this](const QModelIndex& index) { showEventCourse(index.row()); });
    connect(events_, &QTableView::activated, this, [this](const QModelIndex& index) { showEventCourse(index.row()); });
}

void OverviewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    readFigures();
}

void OverviewWindow::readFigures()
{
    const QString archive = form_.ArchiveName();
    if (archive != archiveRead_ && !archive.isEmpty()) {
        if (reading_)
            reading_->cancelled = true;
        watcher_->waitForFinished();
        // An event's course is of the archive before.
        if (auto* event = findChild<EventCourseWindow*>(QString(), Qt::FindDirectChildrenOnly))
            event->close();
        ready_ = false;
        days_.clear();
        calendar_->setDays(nullptr);
        fillFiguresTable();
        fillEventsTable();
        progress_->hide();
        status_->clear();
        startReading(archive);
    }
    if (reading_ && !reading_->taken && !watcher_->isFinished())
        progressTimer_.start();
}

void OverviewWindow::startReading(const QString& archive)
{
    if (archive.isEmpty())
        return;
    archiveRead_ = archive;
    reading_ = std::make_shared<Reading>();
    // The worker holds the shared counters for as long as it runs.
    watcher_->setFuture(QtConcurrent::run(&ReadingPool(), [reading = reading_, archive,
                                                           archiveReading = form_.ArchiveReading()] {
        return std::make_shared<ArchiveFigures>(
            FiguresOf(archive, archiveReading, &reading->done, &reading->total, &reading->cancelled));
    }));
}

void OverviewWindow::showProgress()
{
    if (!reading_)
        return;
    // Not at once: kept figures come within a frame or two, and a bar
    // that shows and goes as fast would only flicker.
    if (progress_->isHidden()) {
        status_->setText(QStringLiteral("Lese das Archiv …"));
        progress_->setRange(0, 0);
        progress_->show();
    }
    if (reading_->total > 0) {
        progress_->setRange(0, int(reading_->total));
        progress_->setValue(int(reading_->done));
    }
}

void OverviewWindow::takeFigures()
{
    // Once for each reading.
    if (!reading_ || reading_->taken)
        return;
    progressTimer_.stop();
    progress_->hide();
    if (reading_->cancelled || watcher_->future().resultCount() == 0)
        return;
    reading_->taken = true;
    // Moved, not copied: five years of figures are megabytes.
    const std::shared_ptr<ArchiveFigures> figures = watcher_->result();
    if (!figures->read) {
        status_->setText(figures->failure);
        return;
    }
    showFigures(std::move(figures->days));
}

void OverviewWindow::showFigures(std::vector<DayFigures> days)
{
    // Moved, not copied. In order, each day once, as the reading gives them
    // and the cache's loader takes them only: a year's days are then one
    // stretch, summed where they lie.
    days_ = std::move(days);
    ready_ = true;
    status_->setText(QStringLiteral("%1 Tage mit Daten").arg(days_.size()));
    calendar_->setDays(&days_);
    if (!days_.empty()) {
        {
            // The year is shown once, below, not again for the new range.
            const QSignalBlocker quiet(yearBox_);
            yearBox_->setRange(days_.front().day.year(), days_.back().day.year());
        }
        // The picked day from the main window's own record: asking its
        // picker would build the picker first, a freeze of its own.
        const QDate picked = QDate::fromString(form_.SelectedDate(), QStringLiteral("yyyyMMdd"));
        showYear(form_.IntervalCount() > 0 && FiguresOn(days_, picked) ? picked.year() : days_.back().day.year());
    } else {
        fillFiguresTable();
        fillEventsTable();
    }
    emit FiguresReady();
}

void OverviewWindow::showYear(int year)
{
    const QSignalBlocker quiet(yearBox_);
    yearBox_->setValue(year);
    previous_->setEnabled(year > yearBox_->minimum());
    next_->setEnabled(year < yearBox_->maximum());
    calendar_->setYear(year);
    fillFiguresTable();
    fillEventsTable();
}

void OverviewWindow::fillFiguresTable()
{
    const int year = calendar_->year();
    const std::span<const DayFigures> ofYear = DaysBetween(days_, QDate(year, 1, 1), QDate(year, 12, 31));
    std::array<int, 13> rainDays{};
    for (const DayFigures& day : ofYear)
        if (!day.intervals.empty()) {
            ++rainDays[std::size_t(day.day.month() - 1)];
            ++rainDays[12];
        }
    std::array<std::optional<RainFigures>, 13> rows;
    for (const SummaryRow& month : SummaryRows(ofYear, SummaryPeriod::Month))
        rows[std::size_t(month.start.day.month() - 1)] = month.figures;
    for (const SummaryRow& whole : SummaryRows(ofYear, SummaryPeriod::Year))
        rows[12] = whole.figures;
    // Each item set would tell the view on its own, and its headers would
    // measure every cell again each time; they are told once, below.
    std::optional<QSignalBlocker> quiet(std::in_place, table_->model());
    for (int row = 0; row < 13; ++row) {
        const std::optional<RainFigures>& figures = rows[std::size_t(row)];
        const QStringList texts = figures ? QStringList{MmText(figures->totalMm()), RainDurationText(figures->intervals()),
                                                         QString::number(rainDays[std::size_t(row)])}
                                          : QStringList{QString(), QString(), QString()};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(row, column, item);
        }
    }
    quiet.reset();
    table_->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    table_->verticalHeader()->resizeSections(QHeaderView::ResizeToContents);
    table_->viewport()->update();
}

namespace {

// Fits each column to its longest text, which the delegate measures as
// the view would: measuring every row's text took a year's hundreds of
// events longer than a frame. Kerning is allowed for by two pixels.
void FitColumnsToLongestTexts(QTableView& table, const RainEventsModel& events)
{
    for (int column = 0; column < events.columnCount(); ++column) {
        int width = table.horizontalHeader()->sectionSizeHint(column);
        if (const int longest = events.longestRow(column); longest >= 0)
            width = std::max(width, table.sizeHintForIndex(events.index(longest, column)).width()
                                        + (table.showGrid() ? 1 : 0) + 2);
        table.setColumnWidth(column, width);
    }
}

} // namespace

void OverviewWindow::fillEventsTable()
{
    // An event that begins on New Year's Eve may run into the year; one
    // that begins in the year may run out of it.
    const int year = calendar_->year();
    const std::span<const DayFigures> around = DaysBetween(days_, QDate(year - 1, 12, 31), QDate(year + 1, 1, 1));
    std::vector<SummaryRow> events;
    for (const SummaryRow& event : SummaryRows(around, SummaryPeriod::Event))
        if (event.start.day.year() == year)
            events.push_back(event);
    eventsModel_->setEvents(std::move(events));
    FitColumnsToLongestTexts(*events_, *eventsModel_);
}

void OverviewWindow::showRange(QDate from, QDate to)
{
    RainFigures sum;
    int rainDays = 0;
    qsizetype leftOut = 0;
    for (const DayFigures& day : DaysBetween(days_, from, to)) {
        for (const IntervalFigure& interval : day.intervals)
            interval.addTo(sum);
        rainDays += !day.intervals.empty();
        leftOut += day.leftOut;
    }
    const QString days = from == to ? from.toString(QStringLiteral("dd.MM.yyyy"))
                                    : QStringLiteral("%1 – %2").arg(from.toString(QStringLiteral("dd.MM.yyyy")),
                                                                   to.toString(QStringLiteral("dd.MM.yyyy")));
    QString text = QStringLiteral("%1: %2, %3, %4 %5, %6 %7")
                       .arg(days, MmText(sum.totalMm()), RainDurationText(sum.intervals()))
                       .arg(sum.intervals())
                       .arg(sum.intervals() == 1 ? QStringLiteral("Intervall") : QStringLiteral("Intervalle"))
                       .arg(rainDays)
                       .arg(rainDays == 1 ? QStringLiteral("Regentag") : QStringLiteral("Regentage"));
    if (leftOut > 0)
        text += QStringLiteral(", %1 %2 übergangen").arg(leftOut).arg(leftOut == 1 ? QStringLiteral("Datei")
                                                                                    : QStringLiteral("Dateien"));
    range_->setText(text);
    exportRange_->setEnabled(true);
    spectrumRange_->setEnabled(true);
}

void OverviewWindow::showEventCourse(int row)
{
    const SummaryRow* event = eventsModel_->event(row);
    if (!event)
        return;
    auto* window = findChild<EventCourseWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new EventCourseWindow(this);
    window->showSpan(form_.ArchiveReading(), form_.ArchiveName(),
                     event->start, event->end);
    window->show();
    window->raise();
    window->activateWindow();
}

const DayFigures* OverviewWindow::dayFigures(QDate day) const
{
    return FiguresOn(days_, day);
}

void OverviewWindow::pickDay(QDate day)
{
    // A pick already running finishes first; the calendar does the same.
    if (form_.Picking() || form_.Ended())
        return;
    form_.Calendar1().setValue(day);
    form_.Calendar1_AfterUpdate();
}

void AddOverviewCommand(Form1& form, QWidget& menuHost)
{
    auto* action = new QAction(QStringLiteral("Übersicht …"), &form);
    action->setObjectName(QStringLiteral("OverviewAction"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    QObject::connect(action, &QAction::triggered, &form, [&form] {
        const auto present = [](OverviewWindow* window) {
            window->show();
            FaultInWindowMemory(*window);
            window->raise();
            window->activateWindow();
        };
        if (auto* window = form.findChild<OverviewWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
            present(window);
            return;
        }
        // Made in one turn and shown in a later one, with the window
        // answering between them: together they held it longer than a
        // frame. Qt takes what is posted before the input that waits, so
        // shown from a turn posted there, after the input is answered.
        auto* window = new OverviewWindow(form);
        QTimer::singleShot(0, window, [window, present] {
            QTimer::singleShot(0, window, [window, present] { present(window); });
        });
    });
    form.addAction(action);
    menuHost.addAction(action);
}

} // namespace tropolux
