#pragma once
// What screen readers and other assistive tools learn of the window. The
// labels, lines and cells of a Surface have no widget of their own, so the
// surface reports its named labels as children; the chart tells which
// interval it shows and the cell under the pointer; the picker tells which
// days hold data; a list entry, once its interval is shown, tells its
// readings.

#include <QListWidget>
#include <QString>

namespace tropolux {

class Form1;
class Label;
class Surface;

// Makes every Surface report its named labels, and the day course window
// its table of intervals. Before the first window is made: an assistive
// tool may ask about a widget as soon as it exists.
void InstallAccessibility();

// Names the window's controls for assistive tools.
void DescribeForAssistiveTools(Form1& form);

// Tells assistive tools that a named label of `surface` has a new text.
void AnnounceLabelChange(Surface& surface, const Label& label);

// The interval list. Its current entry is the screen reader's focus only
// while the list has the keyboard: when the day course steps through the
// day, the entry moves with it, and the reader's focus stays in the day
// course.
//
// The keyboard focus changes only how the marked and the current entry and
// the frame are drawn, and only those are painted again when it comes or
// goes. Qt's list paints every entry and the scroll bar: the first click
// after a pick, whose press takes the keyboard from the calendar, waited
// twice as long as the next one for that.
class IntervalList : public QListWidget {
    Q_OBJECT

public:
    using QListWidget::QListWidget;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateWhatTheFocusChanges();
};

// Gives entry `row` of `list` a description for assistive tools, such as
// the readings of the interval it stands for, and tells them of the change.
void DescribeListEntry(QListWidget& list, int row, const QString& description);

// The chart's description: the interval shown and the cell under the
// pointer, e.g. "Intervall 30.06.2009 16:30 MEZ. Durchmesser 1,000–1,125 mm,
// Fallgeschwindigkeit 3,2–3,6 m/s: 17 Partikel".
QString ChartDescription(const QString& date, const QString& time, const QString& cell);

} // namespace tropolux
