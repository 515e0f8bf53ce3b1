#include "app/DatePicker.h"

#include <QFileInfo>
#include <QLocale>
#include <QTextCharFormat>
#include <QtConcurrent/QtConcurrentRun>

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
    connect(&listing_, &QFutureWatcherBase::finished, this, [this] {
        // The empty future that ClearArchiveDays leaves has no result.
        if (listing_.future().resultCount() > 0)
            showArchiveDays(listing_.result());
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

void DatePicker::Invoke(int operation, const QString& archiveName)
{
    if (operation == MarkArchiveDaysOperation)
        markArchiveDays(archiveName);
}

void DatePicker::markArchiveDays(const QString& archiveName)
{
    // Five years of intervals are some 180,000 members: too many to list on
    // the window's thread without a pause the user would feel. The archive
    // was only checked at its end when it was opened, so the damage that
    // its directory may hold is found and reported from here.
    listing_.setFuture(QtConcurrent::run(ArchiveDays, QFileInfo(archiveName).absoluteFilePath()));
}

void DatePicker::ClearArchiveDays()
{
    // A new future leaves the old listing's result unheard.
    listing_.setFuture(QFuture<ArchiveDayList>());
    setDateTextFormat(QDate(), QTextCharFormat());
    marked_.clear();
    // No day of the new archive has been picked yet.
    announced_ = QDate();
}

void DatePicker::showArchiveDays(const ArchiveDayList& list)
{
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
    emit ArchiveDaysMarked();
    // Only what the check at opening could not see: the rest the user has
    // heard of already. Last, since the window shows the message in a
    // dialog of its own, which keeps this call from returning until the
    // user closes it.
    if (!list.problem.isEmpty() && !list.problemAtTheEnd)
        emit ArchiveUnreadable(list.problem);
}

} // namespace tropolux
