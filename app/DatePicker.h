#pragma once

#include "archive/ArchiveDays.h"
#include "archive/ArchiveIndex.h"

#include <QCalendarWidget>
#include <QDate>
#include <QFutureWatcher>
#include <QList>

namespace tropolux {

// The date picker `Calendar1`: a German month calendar, Monday first.
// AfterUpdate is raised each time the user changes the picked day, by mouse
// or keyboard, and never when the program sets a date. The day selected
// before any pick (the first day, or the one the calendar moved to) is
// picked too by a click, a double click or Enter on it, once.
// The days that a month's page of the picker shows: six weeks from the
// Monday before the month (a whole week before it when it starts on one).
QList<QDate> DaysOnPage(int year, int month);

class DatePicker : public QCalendarWidget {
    Q_OBJECT

public:
    // The operation that the window invokes at the first opening: it marks
    // in bold the days for which the archive holds interval files. The
    // archive's index is read beside the window, which goes on painting and
    // taking input; the days turn bold when it has been read.
    static constexpr int MarkArchiveDaysOperation = 30;

    explicit DatePicker(QWidget* parent = nullptr);

    QDate Value() const { return selectedDate(); }
    // Sets the picked day without raising AfterUpdate.
    void setValue(QDate day);

    // Runs one of the picker's operations by its number on the archive's
    // reading (the window's one); unknown ones do nothing.
    void Invoke(int operation, const QFuture<ArchiveIndexPointer>& archive);

    // Days shown in bold because the archive holds files for them.
    const QList<QDate>& markedDays() const { return marked_; }
    // Forgets the marked days, and a listing still running, when another
    // archive takes the place of the one they came from.
    void ClearArchiveDays();

signals:
    void AfterUpdate();
    // The archive's days are marked: in bold, and in markedDays(). Also
    // when there are none.
    void ArchiveDaysMarked();
    // Reading the archive's directory beside the window found damage that
    // the check at opening (ArchiveProblem, which reads the end records
    // only) did not: a German message for the user. Raised after
    // ArchiveDaysMarked, which came with no days.
    void ArchiveUnreadable(const QString& message);

private:
    void describeDaysWithData();
    void announce();
    void showArchiveDays(const ArchiveDayList& list);

    bool settingValue_ = false;
    // The day last raised as picked; invalid before the first pick of an
    // archive.
    QDate announced_;
    QList<QDate> marked_;
    QFutureWatcher<ArchiveIndexPointer> listing_;
};

} // namespace tropolux
