#include "app/DatePicker.h"

#include <QLocale>
#include <QTextCharFormat>

namespace tropolux {

DatePicker::DatePicker(QWidget* parent) : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("Calendar1"));
    setLocale(QLocale(QLocale::German, QLocale::Germany));
    setFirstDayOfWeek(Qt::Monday);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    setValue(QDate(2009, 6, 30));
    connect(this, &QCalendarWidget::selectionChanged, this, [this] {
        if (!settingValue_)
            announce();
    });
    // A click or Enter on the day already selected changes no selection;
    // before that day was picked it must still pick it.
    const auto pickSelected = [this](QDate day) {
        if (day == selectedDate() && day != announced_)
            announce();
    };
    connect(this, &QCalendarWidget::clicked, this, pickSelected);
    connect(this, &QCalendarWidget::activated, this, pickSelected);
    // The month arrows show pictures alone; assistive tools need words.
    const std::pair<const char*, const char*> named[] = {
        {"qt_calendar_prevmonth", "Vorheriger Monat"}, {"qt_calendar_nextmonth", "Nächster Monat"},
        {"qt_calendar_monthbutton", "Monat"}, {"qt_calendar_yearedit", "Jahr"},
        {"qt_calendar_calendarview", "Tage"}};
    for (const auto& [object, name] : named)
        if (auto* widget = findChild<QWidget*>(QString::fromLatin1(object)))
            widget->setAccessibleName(QString::fromUtf8(name));
    connect(this, &QCalendarWidget::currentPageChanged, this, &DatePicker::describeDaysWithData);
    describeDaysWithData();
    connect(&listing_, &QFutureWatcherBase::finished, this, [this] {
        // The empty future that ClearArchiveDays leaves has no result.
        if (listing_.future().resultCount() > 0)
            showArchiveDays(DayListOf(*listing_.result()));
    });
}

void DatePicker::announce()
{
    announced_ = selectedDate();
    emit AfterUpdate();
}

void DatePicker::setValue(QDate day)
{
    settingValue_ = true;
    setSelectedDate(day);
    settingValue_ = false;
}

void DatePicker::Invoke(int operation, const QFuture<ArchiveIndexPointer>& archive)
{
    // The archive was only checked at its end when it was opened, so the
    // damage that its directory may hold is reported from here, once the
    // reading beside the window has found it.
    if (operation == MarkArchiveDaysOperation)
        listing_.setFuture(archive);
}

void DatePicker::ClearArchiveDays()
{
    // A new future leaves the old listing's result unheard.
    listing_.setFuture(QFuture<ArchiveIndexPointer>());
    setDateTextFormat(QDate(), QTextCharFormat());
    marked_.clear();
    // No day of the new archive has been picked yet.
    announced_ = QDate();
    describeDaysWithData();
}

QList<QDate> DaysOnPage(int year, int month)
{
    // Six weeks from Monday; a month that begins on a Monday still shows
    // the week before it.
    const QDate first(year, month, 1);
    const int before = first.dayOfWeek() - 1;
    const QDate start = first.addDays(-(before == 0 ? 7 : before));
    QList<QDate> days;
    for (int i = 0; i < 42; ++i)
        days << start.addDays(i);
    return days;
}

void DatePicker::describeDaysWithData()
{
    // Bold type says nothing to a screen reader: the picker's description
    // names the days with data that its page shows.
    const QLocale german(QLocale::German, QLocale::Germany);
    QStringList names;
    for (const QDate& day : DaysOnPage(yearShown(), monthShown()))
        if (marked_.contains(day))
            names << german.toString(day, QStringLiteral("d. MMMM yyyy"));
    setAccessibleDescription(names.isEmpty() ? QStringLiteral("Keine Tage mit Daten auf diesem Blatt")
                                             : QStringLiteral("Tage mit Daten: ") + names.join(QStringLiteral(", ")));
}

void DatePicker::showArchiveDays(const ArchiveDayList& list)
{
    // A new reading of a changed archive replaces the days of the old one.
    setDateTextFormat(QDate(), QTextCharFormat());
    marked_.clear();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const QDate& day : list.days) {
        setDateTextFormat(day, bold);
        marked_.append(day);
    }
    // Before any pick, a selected day without data would leave the user to
    // find the archive's years by hand: the calendar goes to its newest day
    // instead, without picking it.
    if (!announced_.isValid() && !marked_.isEmpty() && !marked_.contains(selectedDate())) {
        setValue(marked_.last());
        setCurrentPage(marked_.last().year(), marked_.last().month());
    }
    describeDaysWithData();
    emit ArchiveDaysMarked();
    // Only what the check at opening could not see: the rest the user has
    // heard of already. Last, since the window shows the message in a
    // dialog of its own, which keeps this call from returning until the
    // user closes it.
    if (!list.problem.isEmpty() && !list.problemAtTheEnd)
        emit ArchiveUnreadable(list.problem);
}

} // namespace tropolux
