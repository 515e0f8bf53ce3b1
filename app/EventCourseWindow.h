#pragma once

// A rain event's course ("Regenereignis"), opened from the overview's list
// of events: the day course's picture over the event's hours, from its
// first interval to the end of its last, on past midnight where it rains
// on, and the spectrum summed over the event. The intervals are read
// beside the window from the archive's members, as the overview's
// figures are. A click on a bar shows that
// interval's drops in the table beside the spectrum.

#include "app/DayPicture.h"
#include "archive/ArchiveIndex.h"
#include "data/RainPeriods.h"

#include <QFuture>
#include <QWidget>

#include <atomic>
#include <memory>

template <typename T> class QFutureWatcher;

namespace tropolux {

struct SpanIntervals;

class EventCourseWindow : public QWidget {
    Q_OBJECT

public:
    // A window of its own that goes with `parent`.
    explicit EventCourseWindow(QWidget* parent);
    ~EventCourseWindow() override;

    // Reads and shows the event from `start` to `end` of the archive
    // `archiveName`, from its index that `reading` gives; its station's
    // sampling area is what the drops' values rest on. An event still
    // being read is left.
    void showSpan(QFuture<ArchiveIndexPointer> reading, const QString& archiveName, MezTime start, MezTime end);

    // Whether the event shown is read; what went wrong, German, if it
    // could not be.
    bool ready() const { return ready_; }
    const QString& failure() const { return failure_; }
    const DayCourse& course() const { return content_.course; }
    const DaySpectrum& spectrum() const { return content_.spectrum; }
    const DayPictureContent& content() const { return content_; }
    const DayPictureGeometry& geometryShown() const { return geometry_; }
    QString toolTipAt(QPoint point) const;

signals:
    void CourseReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void takeSpan(const SpanIntervals& span);
    void layOut();

    QString archiveName_;
    MezTime start_, end_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    QFutureWatcher<std::shared_ptr<const SpanIntervals>>* watcher_ = nullptr;
    bool ready_ = false;
    QString failure_;
    DayPictureContent content_;
    DayPicture picture_;
    DayPictureGeometry geometry_;
};

} // namespace tropolux
