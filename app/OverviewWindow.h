#pragma once

// The archive at a glance ("Übersicht"): a window beside the main one with
// a year's calendar coloured by day total, and beside it each month's
// total, rain duration and days with rain, and the year's. The figures are
// read beside the window, on both cores (ReadArchiveFigures); a progress
// bar shows how far, and the window answers throughout. A click on a day picks it in the main window, as
// the calendar does.

#include "archive/ArchiveIndex.h"
#include "chart/ChartLayout.h"
#include "chart/YearCalendar.h"
#include "export/ArchiveFigures.h"
#include "data/RainPeriods.h"

#include <QDate>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;
class QToolButton;

namespace tropolux {

class Form1;
class RainEventsModel;
struct ArchiveFigures;

// The calendar of one year: paints the days' colours from the figures it
// is given and tells which day was clicked.
class YearCalendarView : public QWidget {
    Q_OBJECT

public:
    explicit YearCalendarView(QWidget* parent = nullptr);

    // The days to colour, by date; none while they are read. Not owned.
    void setDays(const std::vector<DayFigures>* days);
    void setYear(int year);
    int year() const { return year_; }
    const YearCalendarGeometry& geometryShown() const { return geometry_; }
    // The tool-tip of the day at `point`, or the empty text.
    QString toolTipAt(QPoint point) const;
    QSize sizeHint() const override;

    // The days selected, first and last; invalid before any.
    QDate selectedFrom() const { return from_; }
    QDate selectedTo() const { return to_; }

signals:
    // A click on a day, without Shift and without a drag.
    void dayClicked(QDate day);
    // Days selected by a drag or by Shift+click, first and last.
    void rangeSelected(QDate from, QDate to);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paintHeader(QPainter& painter) const;
    void paintCells(QPainter& painter) const;
    void paintSelection(QPainter& painter) const;
    void paintLegend(QPainter& painter) const;
    const DayFigures* figuresOf(QDate day) const;
    void select(QDate anchor, QDate day);

    const std::vector<DayFigures>* days_ = nullptr;
    int year_ = QDate::currentDate().year();
    YearCalendarGeometry geometry_;
    QDate anchor_;      // where the selection began
    QDate from_, to_;   // the selection, in order
    bool dragged_ = false;
};

// The spectrum of the days selected in the overview, summed as the day
// course sums a day's, in a window of its own; read beside it.
class RangeSpectrumWindow : public QWidget {
    Q_OBJECT

public:
    RangeSpectrumWindow(QWidget* parent, QFuture<ArchiveIndexPointer> reading, QDate from, QDate to);
    ~RangeSpectrumWindow() override;

    bool ready() const { return ready_; }
    const DaySpectrum& spectrum() const { return result_.spectrum; }

signals:
    void SpectrumReady();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QDate from_, to_;
    ChartLayout classes_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    QFutureWatcher<RangeSpectrum>* watcher_ = nullptr;
    RangeSpectrum result_;
    bool ready_ = false;
};

class OverviewWindow : public QWidget {
    Q_OBJECT

public:
    // A window of its own that belongs to `form` and goes with it.
    explicit OverviewWindow(Form1& form);
    ~OverviewWindow() override;

    // Whether the figures of the archive are all read.
    bool ready() const { return ready_; }
    // The figures of a day; null for a day without members.
    const DayFigures* dayFigures(QDate day) const;
    YearCalendarView& calendar() { return *calendar_; }
    int year() const { return calendar_->year(); }
    void showYear(int year);

signals:
    // The figures of the whole archive are read and shown.
    void FiguresReady();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    // Reads the figures of the opened archive beside the window, unless
    // those of that archive are read or being read already.
    void readFigures();
    // Starts reading the figures of `archive` beside the window.
    void startReading(const QString& archive);
    void takeFigures();
    void showFigures(std::vector<DayFigures> days);
    void showProgress();
    void fillFiguresTable();
    void fillEventsTable();
    void showRange(QDate from, QDate to);
    // The course of the event in row `row` of the events' table, in a
    // window beside this one.
    void showEventCourse(int row);
    void pickDay(QDate day);

    Form1& form_;
    YearCalendarView* calendar_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QSpinBox* yearBox_ = nullptr;
    QTableWidget* table_ = nullptr;
    QTableView* events_ = nullptr; // the shown year's rain events
    RainEventsModel* eventsModel_ = nullptr;
    QLabel* range_ = nullptr;        // the figures of the selected days
    QPushButton* exportRange_ = nullptr;
    QPushButton* spectrumRange_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;

    // The reading beside the window: its days so far, of how many, and
    // the request to stop, shared with the worker.
    struct Reading {
        std::atomic<qsizetype> done = 0;
        std::atomic<qsizetype> total = 0;
        std::atomic<bool> cancelled = false;
        bool taken = false; // the figures are shown; the window's own
    };
    std::shared_ptr<Reading> reading_;
    // Shared, so that the figures are moved out of it, not copied.
    QFutureWatcher<std::shared_ptr<ArchiveFigures>>* watcher_ = nullptr;
    QTimer progressTimer_;
    QString archiveRead_; // the archive whose figures are read or being read
    bool ready_ = false;
    std::vector<DayFigures> days_; // sorted by day
};

// Adds "Übersicht …" (Ctrl+U) to `form` and to `menuHost`'s actions for
// its context menu; the window is made when first asked for.
void AddOverviewCommand(Form1& form, QWidget& menuHost);

} // namespace tropolux
