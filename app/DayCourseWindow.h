#pragma once

// The day's course ("Tagesverlauf"): a second window beside the main one
// that shows the whole picked day on a 0-24 h axis (intensity bars, the
// cumulative amount, the particle count, the present weather as a coloured
// strip) and below it the day's spectrum, summed over all its intervals. It
// follows the main window's day and interval, and a click on a bar or an
// arrow key shows that interval in the main window. A screen reader finds
// the day as a table (see DayCourseAccessible).

#include "app/DayPicture.h"

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

template <typename T> class QFutureWatcher;

namespace tropolux {

class Form1;
struct DayOrder;
struct DayReadAhead;
struct PaintedDay;

class DayCourseWindow : public QWidget {
    Q_OBJECT

public:
    // A window of its own that belongs to `form` and goes with it.
    explicit DayCourseWindow(Form1& form);

    // The day as read at the last pick.
    const DayCourse& course() const { return content_.course; }
    const DaySpectrum& spectrum() const { return content_.spectrum; }
    // The interval shown in the main window, 1-based; 0 for none.
    int markedInterval() const { return content_.marked; }
    // The row of course().intervals that holds interval `number` (as the
    // main window's list counts them), and that of the marked interval;
    // -1 for none.
    int rowOfInterval(int number) const;
    int markedRow() const { return rowOfInterval(content_.marked); }
    // Shows the interval of row `row` of course() in the main window, as a
    // click on its bar does; a row that the list does not hold is ignored.
    void markRow(int row);
    // "YYYYMMDD" of the day shown; empty before a pick.
    const QString& shownDate() const { return content_.date; }
    const DayPictureGeometry& geometryShown() const { return geometry_; }
    // The marked interval's drops as the table beside the spectrum shows them.
    IntervalDropTable intervalDropTable() const { return IntervalDropTableOf(content_); }

    // The picture as the window shows it, at the window's size.
    QImage picture() const;
    // The same picture as SVG drawing, which the export's module writes;
    // empty, with a German message in *problem, when that cannot be loaded.
    QByteArray svgPicture(QString* problem) const;
    // The proposed file name, without folder and extension:
    // "Tagesverlauf_20090701"; "Tagesverlauf" before a day.
    QString fileStem() const;

    // The tool-tip at a point of the window, or the empty text.
    QString toolTipAt(QPoint point) const;

    // Reads the day of `files` beside the window, to be taken when the
    // main window shows that day or this window opens on it.
    void readAhead(const QStringList& files);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The files of the main window's list, as the data folder names them.
    QStringList listedFiles() const;
    // Takes the day read ahead when it is the main window's day now, or
    // waits for it; false when what was read ahead is another day.
    bool takeReadAhead();
    // The day read ahead, or, when one of its files has been written again
    // since, the day read now.
    void takeOrReadAgain(const std::shared_ptr<const DayReadAhead>& ahead);
    void followDay();
    void readDay();
    void takeDay(const std::vector<DayInterval>& day);
    // Lays out and titles the window for content_, and tells the screen
    // reader of its rows.
    void showContent();
    // The day as the main window shows it now, and the window's size,
    // font and zone: what the day's content and picture are made for.
    DayOrder orderNow() const;
    // Paints the day read ahead with interval `marked` on another core.
    void paintAhead(int marked);
    void followInterval(int number);
    void showInterval(int number);
    // The row that an arrow, Home or End key moves the mark to; -1 for none.
    int rowForKey(int key) const;
    void copyPicture();
    void savePicture(const QString& extension);
    void showMessage(const QString& text);

    Form1& form_;
    // The day must be read again before it is shown.
    bool stale_ = true;
    // The day read beside the window while the pick's pause runs, and its
    // files; it is taken once the main window has shown that day, or when
    // the window opens on it.
    // Shared, so that the day is taken from it, not copied.
    QFutureWatcher<std::shared_ptr<const DayReadAhead>>* readingAhead_ = nullptr;
    QStringList filesAhead_;
    bool waitingForReading_ = false;
    // The last day read ahead, and the picture painted beside the window
    // that paintEvent shows while it is the window's picture; the day
    // read ahead that content_ was taken from, if it was.
    std::shared_ptr<const DayReadAhead> dayAhead_;
    QFutureWatcher<std::shared_ptr<const PaintedDay>>* paintingAhead_ = nullptr;
    QTimer paintAheadTimer_;
    std::shared_ptr<const PaintedDay> painted_;
    quint64 readingsAhead_ = 0;
    quint64 contentSource_ = 0; // 0: read by the window itself
    DayPictureContent content_;
    DayPicture picture_;
    DayPictureGeometry geometry_;
    QString saveFolder_;
};

// Adds "Tagesverlauf …" (Ctrl+T) to `form` and to `menuHost`'s actions for
// its context menu; the window is made when first asked for.
void AddDayCourseCommand(Form1& form, QWidget& menuHost);

} // namespace tropolux
