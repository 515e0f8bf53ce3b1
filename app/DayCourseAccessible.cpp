/*
 * Shows the day-course window to assistive tools as a table with a row for each interval of the
 * day. Qt calls the factory for the window's interface, which adds one table behind the window's
 * own child widgets, and the table makes its cells as they are asked for. Table and cells keep no
 * readings: they look up the course and the marked row in the window at each question. The two
 * Announce functions tell listening tools of a new day or a moved mark, and expect the window to
 * hold the new state already. The table's map of cells must be emptied when the day changes, since
 * its keys are plain row and column numbers.
 */
#include "app/DayCourseAccessible.h"

#include "app/DayCourseWindow.h"
#include "readings/DayCourseTable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDate>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <map>
#include <utility>

namespace tropolux {

namespace {

constexpr int Columns = DayCourseColumnCount;

class DayCourseAccessible;
class IntervalTable;

// Declared ahead because a cell finds its table through the window's interface, whose class is
// complete only further down. For the same reason parent() and columnHeaderCells() are defined
// after that class.
IntervalTable* TableOf(DayCourseWindow* window);

// The window's rectangle on the screen.
QRect ScreenRect(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return {};
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// A cell of the table, or with row -1 the header of its column. It holds
// only its place and reads everything else from the window when asked, so
// that it never tells a day that has gone.
class IntervalCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    IntervalCell(DayCourseWindow* window, int row, int column) : window_(window), row_(row), column_(column) {}

    bool isValid() const override
    {
        // The cast to int matters: compared with the unsigned size, the header's row -1 would turn
        // into a huge number and each header would be invalid. A row left over from a longer day
        // fails here, which protects the indexing in text() and rect().
        return window_ && row_ < int(window_->course().intervals.size()) && column_ < Columns;
    }
    // Without an object Qt cannot tie the cell's lifetime to a widget, so the table registers the
    // cell by id and deletes it itself.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const DayCourseColumn column = DayCourseColumn(column_);
        // Headers must be answered before the next step, which would otherwise index the intervals
        // with -1.
        if (row_ < 0)
            return t == QAccessible::Name ? DayCourseColumnName(column) : QString();
        const CourseInterval& interval = window_->course().intervals[row_];
        switch (t) {
        case QAccessible::Name:
            return DayCourseCellText(interval, column, SeparatorsOf(QLocale::system()), window_->course().area);
        case QAccessible::Description: return DayCourseCellDescription(interval, column);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        // A cell lies where its interval's five minutes lie on the time axis,
        // so that a magnifier follows the mark; one without a time has the
        // window's place.
        if (!isValid() || row_ < 0 || window_->course().intervals[row_].startMinute < 0)
            return ScreenRect(window_);
        const DayPictureGeometry& g = window_->geometryShown();
        const double x = g.axis.xOfMinute(window_->course().intervals[row_].startMinute);
        // The width is cut to whole pixels but kept at 1 or more, so that a narrow interval still
        // has a place: x = 100.6 with a width of 0.4 gives a left edge of 100 and a width of 1.
        // The column plays no part, so the cells of one row share the same rectangle.
        const QRect span(int(x), g.intensityPlot.top(), std::max(1, int(g.axis.intervalWidth())), g.intensityPlot.height());
        return span.translated(window_->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !window_ || !window_->isVisible();
        if (row_ >= 0 && isValid()) {
            state.selectable = true;
            // Focus on a row is shown by its first cell alone, the same cell that
            // FocusDayCourseTable names in its event. The two must stay in step.
            state.focusable = column_ == 0;
            state.selected = isSelected();
            state.focused = column_ == 0 && isSelected() && window_->hasFocus();
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast has to be made before the pointer becomes a void*: the cell has two base
        // classes, and the caller needs the address of the table-cell part. Headers get null and
        // so do not offer themselves as cells of a row.
        return t == QAccessible::TableCellInterface && row_ >= 0 ? static_cast<QAccessibleTableCellInterface*>(this)
                                                                 : nullptr;
    }

    // The window gives a negative row when nothing is marked, so without the test for row_ >= 0 a
    // header at row -1 could pass for selected.
    bool isSelected() const override { return row_ >= 0 && window_ && window_->markedRow() == row_; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    // Becomes null when the window is destroyed, so a cell that outlives it answers as invalid
    // instead of reaching into freed memory.
    QPointer<DayCourseWindow> window_;
    int row_;
    int column_;
};

// The table of the day's intervals. It has no object of its own: the
// window's interface holds it as its one child. Its children are the cells
// row by row, child row * DayCourseColumnCount + column, as the AT-SPI bridge counts them; the
// column headers hang from the cells and the table, outside that count.
class IntervalTable : public QAccessibleInterface, public QAccessibleTableInterface {
public:
    explicit IntervalTable(DayCourseWindow* window) : window_(window) {}
    ~IntervalTable() override { forgetCells(); }

    bool isValid() const override { return !window_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_.data()); }
    int childCount() const override { return Columns * rowCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // With 4 columns, say, index 9 would be row 2, column 1; indexOfChild makes 2 * 4 + 1 = 9
        // of it again.
        return cell(index / Columns, index % Columns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searching the cells already made is enough, since a caller can hold no other. Headers
        // are passed over because row -1 would give a negative index.
        for (const auto& [place, id] : cells_)
            if (place.first >= 0 && QAccessible::accessibleInterface(id) == child)
                return place.first * Columns + place.second;
        return -1;
    }
    // The header of a column: no child of the table, but its cells' header.
    QAccessibleInterface* header(int column) const { return cell(-1, column); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!window_ || t != QAccessible::Name)
            return {};
        // A shown date of 20090630 is read as "Intervalle am 30.06.2009"; an empty or unreadable
        // one leaves the name without a day.
        const QDate day = QDate::fromString(window_->shownDate(), QStringLiteral("yyyyMMdd"));
        return day.isValid() ? QStringLiteral("Intervalle am %1").arg(day.toString(QStringLiteral("dd.MM.yyyy")))
                             : QStringLiteral("Intervalle");
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return ScreenRect(window_); }
    QAccessible::Role role() const override { return QAccessible::Table; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.focusable = true;
        state.invisible = !window_ || !window_->isVisible();
        // The table claims the focus only while no row is marked; otherwise the marked row's first
        // cell does, so the two do not claim it together.
        state.focused = window_ && window_->hasFocus() && window_->markedRow() < 0;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QString columnDescription(int column) const override
    {
        return column >= 0 && column < Columns ? DayCourseColumnName(DayCourseColumn(column)) : QString();
    }
    QString rowDescription(int row) const override
    {
        if (!window_ || row < 0 || row >= rowCount())
            return {};
        // A row is named by its start column, in the same wording as the cell itself.
        return DayCourseCellText(window_->course().intervals[row], DayCourseColumn::Start, SeparatorsOf(QLocale::system()),
                                 window_->course().area);
    }
    int columnCount() const override { return Columns; }
    int rowCount() const override { return window_ ? int(window_->course().intervals.size()) : 0; }
    // The window marks one row at a time and a mark covers the whole row, so the count is either 0
    // or Columns.
    int selectedCellCount() const override { return selectedRowCount() * Columns; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return window_ && window_->markedRow() >= 0 ? 1 : 0; }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> selected;
        if (selectedRowCount() > 0)
            for (int column = 0; column < Columns; ++column)
                selected << cell(window_->markedRow(), column);
        return selected;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        return selectedRowCount() > 0 ? QList<int>{window_->markedRow()} : QList<int>{};
    }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // The range is checked here because cell() makes and keeps a cell for whatever place it is
        // given.
        return row >= 0 && row < rowCount() && column >= 0 && column < Columns ? cell(row, column) : nullptr;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return window_ && row >= 0 && window_->markedRow() == row; }
    // Selecting a row shows its interval in the main window, as a click on
    // its bar does; a row that the main window does not list stays unselected.
    bool selectRow(int row) override
    {
        if (!window_ || row < 0 || row >= rowCount() || !window_->course().intervals[row].listed)
            return false;
        window_->markRow(row);
        // The answer is read back from the window, so a mark that it did not take is reported as a
        // failure.
        return window_->markedRow() == row;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Qt hands table model events to this method. Whatever the kind of change, all cells go, as a
    // row number may now stand for another interval. After the reset from AnnounceDayCourseRows
    // the map is already empty and nothing happens.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

    // Deletes the cells themselves, not just their ids: a cell pointer obtained earlier must not
    // be used after this call. The map has to be cleared as well, or cell() would look up ids that
    // no longer lead to an interface.
    void forgetCells()
    {
        for (const auto& [place, id] : cells_)
            QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

private:
    // Gives the same pointer for the same place until forgetCells() runs, which indexOfChild()
    // relies on when it compares pointers. Registering hands the new cell to Qt's cache, and the
    // id kept here is what later deletes it. Callers see to it that row and column are in range.
    QAccessibleInterface* cell(int row, int column) const
    {
        if (const auto found = cells_.find({row, column}); found != cells_.end())
            return QAccessible::accessibleInterface(found->second);
        auto* made = new IntervalCell(window_, row, column);
        cells_.emplace(std::pair(row, column), QAccessible::registerAccessibleInterface(made));
        return made;
    }

    QPointer<DayCourseWindow> window_;
    // Row and column to the cell's id, row -1 for the headers; cells are
    // made when first asked for.
    mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
};

// The window: its own widgets, if any, and then the table.
class DayCourseAccessible : public QAccessibleWidget {
public:
    explicit DayCourseAccessible(DayCourseWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}
    ~DayCourseAccessible() override
    {
        // The id is 0 if no one ever asked for the table. Deleting the table also deletes its
        // cells, through its destructor.
        if (tableId_)
            QAccessible::deleteAccessibleInterface(tableId_);
    }

    // The table is counted even before it is made. With 2 child widgets the count is 3: indexes 0
    // and 1 are the widgets and 2 is the table, built when child(2) is first called.
    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface* child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        return index == widgets ? table() : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (tableId_ && child == QAccessible::accessibleInterface(tableId_))
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

    IntervalTable* table() const
    {
        // Made once and kept by id. The cast of the widget holds because the constructor takes
        // nothing but a DayCourseWindow.
        if (!tableId_)
            tableId_ = QAccessible::registerAccessibleInterface(new IntervalTable(static_cast<DayCourseWindow*>(widget())));
        return static_cast<IntervalTable*>(QAccessible::accessibleInterface(tableId_));
    }

private:
    mutable QAccessible::Id tableId_ = 0;
};

// Asking Qt for the interface creates it through the installed factory if there is none yet. The
// result is null for a null window or when the window's interface is of another class, so callers
// must test it.
IntervalTable* TableOf(DayCourseWindow* window)
{
    auto* accessible = dynamic_cast<DayCourseAccessible*>(QAccessible::queryAccessibleInterface(window));
    return accessible ? accessible->table() : nullptr;
}

QAccessibleInterface* IntervalCell::parent() const
{
    return TableOf(window_.data());
}

QList<QAccessibleInterface*> IntervalCell::columnHeaderCells() const
{
    IntervalTable* table = TableOf(window_.data());
    // The header comes from the table's map, so the cells of one column all name the same header
    // object.
    return table ? QList<QAccessibleInterface*>{table->header(column_)} : QList<QAccessibleInterface*>{};
}

void Send(QAccessibleInterface* about, QAccessible::Event type)
{
    // cellAt() gives null for a place outside the table, and an event cannot be built without an
    // interface.
    if (!about)
        return;
    QAccessibleEvent event(about, type);
    QAccessible::updateAccessibility(&event);
}

} // namespace

QAccessibleInterface* DayCourseAccessibleFactory(const QString&, QObject* object)
{
    if (auto* window = qobject_cast<DayCourseWindow*>(object))
        return new DayCourseAccessible(window);
    // Null tells Qt to go on to its other factories for this object.
    return nullptr;
}

// Call this once the window holds the new day, because a listening tool may read rows while the
// events are being sent.
void AnnounceDayCourseRows(DayCourseWindow& window)
{
    IntervalTable* table = TableOf(&window);
    if (!table)
        return;
    // Cells of the day before must not answer for the new one, whether or
    // not an assistive tool listens.
    table->forgetCells();
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent reset(table, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
    // The table's name contains the date, so it changes along with the rows.
    Send(table, QAccessible::NameChanged);
}

// Call this after the mark has moved: the new row is read from the window, while the old one is
// worked out from previousMarked. If the mark goes from row 3 to row 5, each column sends a
// removal for row 3 and an addition for row 5, and then the focus goes to the first cell of row 5.
// A negative row on either side sends no selection event for that side.
void AnnounceMarkedRow(DayCourseWindow& window, int previousMarked)
{
    IntervalTable* table = TableOf(&window);
    if (!table || !QAccessible::isActive())
        return;
    const int before = window.rowOfInterval(previousMarked);
    const int now = window.markedRow();
    if (before == now)
        return;
    for (int column = 0; column < Columns; ++column) {
        if (before >= 0)
            Send(table->cellAt(before, column), QAccessible::SelectionRemove);
        if (now >= 0)
            Send(table->cellAt(now, column), QAccessible::SelectionAdd);
    }
    // Sent last, so that the selection is already up to date when a tool follows the focus to the
    // new row.
    FocusDayCourseTable(window);
}

void FocusDayCourseTable(DayCourseWindow& window)
{
    IntervalTable* table = TableOf(&window);
    // A mark that moves while another window has the focus must not draw a screen reader over
    // here.
    if (!table || !window.hasFocus() || !QAccessible::isActive())
        return;
    const int row = window.markedRow();
    Send(row >= 0 ? table->cellAt(row, 0) : table, QAccessible::Focus);
}

} // namespace tropolux
