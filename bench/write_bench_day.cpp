// write_bench_day <folder>
//
// Writes into <folder> the full day that bench_core reads, byte for byte, so
// that other readers (Python's csv module) can be timed on the same files:
// 288 interval files of 5 July 2009 with busy spectra.

#include "data/DayIndex.h"
#include "tools/fixtures/IntervalFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

using namespace tropolux;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: write_bench_day <folder>\n";
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!QDir().mkpath(folder.path())) {
        QTextStream(stderr) << "cannot create " << folder.path() << '\n';
        return 1;
    }

    ClassMatrix counts;
    for (int j = 1; j <= 32; ++j)
        for (int k = 1; k <= 32; ++k)
            counts.set(j, k, (j * 131 + k * 17) % 400);
    IntervalRecord record;
    record.date = QStringLiteral("05.07.2009");
    record.weatherCode2 = QStringLiteral("'RA'");
    record.weatherCode3 = QStringLiteral("'R'");
    QString error;
    for (int i = 0; i < MaxIntervalFiles; ++i) {
        record.time = QStringLiteral("%1:%2:00").arg(i / 12, 2, 10, QLatin1Char('0')).arg(i % 12 * 5, 2, 10, QLatin1Char('0'));
        record.amount = 0.001f * i;
        record.intensity = 12.0f * record.amount;
        const QString name = fixtures::IntervalFileName(QDate(2009, 7, 5), i / 12, i % 12 * 5);
        if (!fixtures::WriteIntervalFile(folder.filePath(name), record, counts, fixtures::LineEnd::CrLf, &error)) {
            QTextStream(stderr) << error << '\n';
            return 1;
        }
    }
    return 0;
}
