// How fast the window-free work is: what a date pick and an interval click
// spend outside the extractor and the pause. The readers run beside the
// floor reader (FloorReader.h) on the same files in the same run, so the
// ratio between them holds whatever else the machine is doing.

#include "chart/ChartLayout.h"
#include "data/DayIndex.h"
#include "data/DaySummary.h"
#include "data/IntervalReader.h"
#include "BenchDay.h"
#include "FloorReader.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "util/FormatField.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tropolux;

namespace {

// A full day: 288 interval files with busy spectra.
class FullDay {
public:
    FullDay()
    {
        QString error;
        if (!bench::WriteBenchDay(dir_.path(), &error))
            qFatal("%s", qPrintable(error));
    }
    QString dataDir() const { return dir_.path() + QLatin1Char('/'); }

    // The day's file names as the day index lists them, and their full paths
    // for the floor reader.
    QStringList names() const { return BuildDayIndex(dataDir(), SelectedDateText(bench::BenchDate)).files; }
    std::vector<std::string> paths() const
    {
        std::vector<std::string> paths;
        for (const QString& name : names())
            paths.push_back(QFile::encodeName(dataDir() + name).toStdString());
        return paths;
    }

    QString shownFile() const { return dataDir() + fixtures::IntervalFileName(bench::BenchDate, 12, 35); }

private:
    QTemporaryDir dir_;
};

const FullDay& Day()
{
    static const FullDay day;
    return day;
}

void ReadOneInterval(benchmark::State& state)
{
    const QString path = Day().shownFile();
    for (auto _ : state) {
        auto reading = ReadIntervalFile(path);
        benchmark::DoNotOptimize(reading);
    }
}
BENCHMARK(ReadOneInterval);

void FloorReadOneInterval(benchmark::State& state)
{
    const std::string path = QFile::encodeName(Day().shownFile()).toStdString();
    floorreader::Reading reading;
    for (auto _ : state) {
        benchmark::DoNotOptimize(floorreader::ReadFile(path, reading));
        benchmark::DoNotOptimize(reading);
    }
}
BENCHMARK(FloorReadOneInterval);

// The parsing alone, from the file's text in memory.
QByteArray ShownFileText()
{
    QFile file(Day().shownFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ParseOneInterval(benchmark::State& state)
{
    const QByteArray text = ShownFileText();
    const QString path = Day().shownFile();
    for (auto _ : state) {
        auto reading = ParseIntervalFile(path, std::string_view(text.constData(), text.size()));
        benchmark::DoNotOptimize(reading);
    }
}
BENCHMARK(ParseOneInterval);

void FloorParseOneInterval(benchmark::State& state)
{
    const QByteArray text = ShownFileText();
    floorreader::Reading reading;
    for (auto _ : state) {
        benchmark::DoNotOptimize(floorreader::Parse(std::string_view(text.constData(), text.size()), reading));
        benchmark::DoNotOptimize(reading);
    }
}
BENCHMARK(FloorParseOneInterval);

// The day total over the 288 files of a full day, the names listed once.
void SumFullDay(benchmark::State& state)
{
    const QString dataDir = Day().dataDir();
    const QStringList names = Day().names();
    for (auto _ : state) {
        const DayTotal total = SumDayTotal(dataDir, names);
        benchmark::DoNotOptimize(total.sumMm);
    }
}
BENCHMARK(SumFullDay)->Unit(benchmark::kMillisecond);

void FloorSumFullDay(benchmark::State& state)
{
    const std::vector<std::string> paths = Day().paths();
    for (auto _ : state)
        benchmark::DoNotOptimize(floorreader::SumAmounts(paths));
}
BENCHMARK(FloorSumFullDay)->Unit(benchmark::kMillisecond);

void IndexAndSumFullDay(benchmark::State& state)
{
    for (auto _ : state) {
        const DayIndex index = BuildDayIndex(Day().dataDir(), SelectedDateText(bench::BenchDate));
        const DayTotal total = SumDayTotal(Day().dataDir(), index.files);
        benchmark::DoNotOptimize(total.sumMm);
    }
}
BENCHMARK(IndexAndSumFullDay)->Unit(benchmark::kMillisecond);

void LayOutChart(benchmark::State& state)
{
    for (auto _ : state) {
        auto layout = LayoutChart(ChartDesign{}, QLatin1Char(','));
        benchmark::DoNotOptimize(layout);
    }
}
BENCHMARK(LayOutChart);

void FormatIntensity(benchmark::State& state)
{
    const RegionalSeparators german{QStringLiteral(","), QStringLiteral(":")};
    float intensity = 1.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatField(intensity, QStringLiteral("F8.3"), german));
        intensity += 0.001f;
    }
}
BENCHMARK(FormatIntensity);

} // namespace

BENCHMARK_MAIN();
