/*
 * Writes one file per five-minute step of the bench day, all with the same spectrum; time, amount
 * and intensity follow from the step's number, and the first failed write ends the run.
 */
#include "BenchDay.h"

#include "data/DayIndex.h"
#include "tools/fixtures/IntervalFileWriter.h"

#include <QDir>

namespace tropolux::bench {

bool WriteBenchDay(const QString& folder, QString* errorMessage)
{
    ClassMatrix counts;
    // Counts stay within 0 to 399: j = 3, k = 1 gives 410 % 400 = 10.
    for (int j = 1; j <= 32; ++j)
        for (int k = 1; k <= 32; ++k)
            counts.set(j, k, (j * 131 + k * 17) % 400);
    IntervalRecord record;
    record.date = BenchDate.toString(QStringLiteral("dd.MM.yyyy"));
    record.weatherCode2 = QStringLiteral("'RA'");
    record.weatherCode3 = QStringLiteral("'R'");
    for (int i = 0; i < MaxIntervalFiles; ++i) {
        // Step 151 becomes 12:35:00, as 151 / 12 is 12 and the rest 7 times 5 is 35.
        record.time = QStringLiteral("%1:%2:00").arg(i / 12, 2, 10, QLatin1Char('0')).arg(i % 12 * 5, 2, 10, QLatin1Char('0'));
        record.amount = 0.001f * i;
        record.intensity = 12.0f * record.amount;
        const QString name = fixtures::IntervalFileName(BenchDate, i / 12, i % 12 * 5);
        if (!fixtures::WriteIntervalFile(QDir(folder).filePath(name), record, counts, fixtures::LineEnd::CrLf,
                                         errorMessage))
            return false;
    }
    return true;
}

} // namespace tropolux::bench
