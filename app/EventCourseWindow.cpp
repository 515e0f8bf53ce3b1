/*
 * Shows the intervals of one stretch of archive time as a day course's picture, read in the
 * background. showSpan cancels the reading before it and starts a task on the reading pool; when
 * that finishes, the watcher calls takeSpan, which fills content_, lays the picture out and emits
 * CourseReady. Painting, clicks and tool-tips then work from the same content_ and geometry_;
 * until ready_ is set, the window paints a waiting text and the other two do nothing.
 */
#include "app/EventCourseWindow.h"

#include "app/Controls.h"
#include "app/ReadingPool.h"
#include "app/Settings.h"
#include "export/ArchiveFigures.h"

#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

namespace tropolux {

EventCourseWindow::EventCourseWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Regenereignis"));
    setWindowTitle(QStringLiteral("Regenereignis"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(DayPictureMinimumWidth, DayPictureMinimumHeight);
    resize(900, 700);
    content_.utc = DayCourseInUtc();
    watcher_ = new QFutureWatcher<std::shared_ptr<const SpanIntervals>>(this);
    connect(watcher_, &QFutureWatcherBase::finished, this, [this] {
        // A cancelled future finishes without a result, and result() may not be asked for one
        // then.
        if (watcher_->future().resultCount() > 0)
            takeSpan(*watcher_->result());
    });
    CloseOnEscape(*this);
}

EventCourseWindow::~EventCourseWindow()
{
    // Null until the first showSpan.
    if (cancelled_)
        cancelled_->store(true);
    watcher_->waitForFinished();
}

void EventCourseWindow::showSpan(QFuture<ArchiveIndexPointer> reading, const QString& archiveName, MezTime start,
                                 MezTime end)
{
    // A double click tells twice; the event shown or being read stays.
    if (cancelled_ && archiveName == archiveName_ && start == start_ && end == end_)
        return;
    archiveName_ = archiveName;
    // The event read before this one is of no more use.
    if (cancelled_)
        cancelled_->store(true);
    // Each reading gets a flag of its own, shared with its task: reusing the old one would revive
    // the cancelled reading.
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    start_ = start;
    end_ = end;
    ready_ = false;
    failure_.clear();
    content_.marked = 0;
    setWindowTitle(QStringLiteral("Regenereignis %1").arg(start.day.toString(QStringLiteral("dd.MM.yyyy"))));
    update();
    // The task works on copies and touches no member of the window. Handing the watcher a new
    // future also drops the old one, so a late finish of the earlier reading doesn't reach
    // takeSpan.
    watcher_->setFuture(QtConcurrent::run(&ReadingPool(), [reading, start, end, cancelled = cancelled_]() mutable {
        auto span = std::make_shared<SpanIntervals>();
        reading.waitForFinished();
        // A failed reading travels as text in the result, so takeSpan runs for it too and ends the
        // waiting text.
        if (reading.resultCount() == 0 || !reading.result())
            span->failure = QStringLiteral("Das Archiv ließ sich nicht lesen.");
        else
            *span = ReadSpanIntervals(reading.result(), start, end, cancelled.get());
        return std::shared_ptr<const SpanIntervals>(std::move(span));
    }));
}

void EventCourseWindow::takeSpan(const SpanIntervals& span)
{
    ready_ = true;
    failure_ = span.failure;
    content_.date = start_.day.toString(QStringLiteral("yyyyMMdd"));
    // Both ends count from the first day's midnight: 23:55 to 00:15 the next day gives 1435 and
    // 1440 + 15 = 1455.
    content_.span = {start_.minute, int(start_.day.daysTo(end_.day)) * MinutesPerDay + end_.minute};
    SetCourse(content_, span.intervals, span.refused, RememberedStation(archiveName_), start_.day);
    content_.listed = int(content_.course.intervals.size());
    // A higher minimum can enlarge the window, so it is set before layOut reads the size.
    setMinimumSize(DayPictureMinimumWidth,
                   content_.course.area.isSet() ? DayPictureMinimumHeightWithDrops : DayPictureMinimumHeight);
    layOut();
    update();
    emit CourseReady();
}

void EventCourseWindow::layOut()
{
    geometry_ = LayOutDayPicture(size(), fontMetrics(), content_.course.area.isSet(), content_.span);
}

void EventCourseWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void EventCourseWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (ready_ && failure_.isEmpty() && content_.listed > 0) {
        picture_.paint(painter, size(), geometry_, content_);
        return;
    }
    // With WA_OpaquePaintEvent Qt clears nothing beforehand, so the background is filled here.
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(rect().adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap,
                     !ready_                ? QStringLiteral("Das Regenereignis wird gelesen …")
                     : !failure_.isEmpty()  ? failure_
                                            : QStringLiteral("Das Archiv hält für diese Zeit keine Intervalle mehr."));
}

void EventCourseWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !ready_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A bar marks its interval: the table beside the spectrum shows its
    // drops. The event has no list of its own, so a refused member, which
    // has no number, marks nothing.
    if (const std::optional<int> hit = IntervalAtPoint(geometry_, content_.course, event->position().toPoint())) {
        // The hit is an index into the course, while marked takes the interval's number, where 0
        // means none.
        content_.marked = content_.course.intervals[std::size_t(*hit)].number;
        update();
    }
}

QString EventCourseWindow::toolTipAt(QPoint point) const
{
    return ready_ && failure_.isEmpty() ? picture_.toolTipAt(geometry_, content_, point) : QString();
}

bool EventCourseWindow::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    AnswerToolTip(*this, event, [this](QPoint point) { return toolTipAt(point); });
    return true;
}

} // namespace tropolux
