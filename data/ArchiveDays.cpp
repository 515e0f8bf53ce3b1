#include "data/ArchiveDays.h"

#include "data/Extractor.h"

#include <QProcess>
#include <QRegularExpression>

#include <set>

namespace tropolux {

QList<QDate> DaysInListing(const QString& listing)
{
    // Like the day index: prefix and date, then anything, then ".csv".
    static const QRegularExpression member(QStringLiteral("^Tropolux_(\\d{8}).*\\.csv$"),
                                           QRegularExpression::CaseInsensitiveOption);
    std::set<QDate> days;
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto match = member.match(line.trimmed());
        if (!match.hasMatch())
            continue;
        const QDate day = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
        if (day.isValid())
            days.insert(day);
    }
    return QList<QDate>(days.begin(), days.end());
}

QList<QDate> ArchiveDays(const QString& archiveName)
{
    constexpr int ListingTimeLimitMs = 10000;
    QProcess unzip;
    unzip.setStandardInputFile(QProcess::nullDevice());
    unzip.start(ExtractorProgram(),
                {QStringLiteral("-Z1"), archiveName});
    if (!unzip.waitForFinished(ListingTimeLimitMs)) {
        unzip.kill();
        unzip.waitForFinished();
        return {};
    }
    if (unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        return {};
    return DaysInListing(QString::fromLocal8Bit(unzip.readAllStandardOutput()));
}

} // namespace tropolux
