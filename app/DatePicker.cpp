#include "app/DatePicker.h"

#include "data/ArchiveDays.h"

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
            emit AfterUpdate();
    });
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
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const QDate& day : ArchiveDays(archiveName)) {
        setDateTextFormat(day, bold);
        marked_.append(day);
    }
}

} // namespace tropolux
