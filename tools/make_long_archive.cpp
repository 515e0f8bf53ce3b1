// make_long_archive <output-folder> <years>
//
// Writes <output-folder>/Tropolux.zip: the interval files of `years` years
// (a fraction is allowed) from 1 January 2009 on, as a logger on a wet, high
// site collects them: three days in ten dry, one in eight raining or snowing
// all day long, the others with one to five events; snow in winter, showers
// with graupel and hail in summer; about 100 intervals a day on average. It
// shows how the viewer copes with an archive of 37,000 or 186,000 members.
// The same bytes come out on every run in the same time zone (zip keeps
// local times).
//
// Prints one line per day, "YYYY-MM-DD: N intervals", then a summary line.

#include "tools/demo/DemoWeather.h"
#include "tools/fixtures/IntervalFileWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTextStream>

#include <zip.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace tropolux::demo {
namespace {

constexpr std::uint64_t Seed = 20090101;
const QDate FirstDay(2009, 1, 1);

// The compression level of Info-ZIP zip's default, as a logger's archive
// would have it; libzip's own default is the slowest level.
constexpr zip_uint32_t CompressionLevel = 6;

enum class Season { Winter, Spring, Summer, Autumn };

Season SeasonOf(QDate date)
{
    switch (date.month()) {
    case 12: case 1: case 2: return Season::Winter;
    case 3: case 4: case 5: return Season::Spring;
    case 6: case 7: case 8: return Season::Summer;
    default: return Season::Autumn;
    }
}

// A value spread evenly on a log scale between low and high.
double LogUniform(SplitMix64& random, double low, double high)
{
    return low * std::exp(random.uniform() * std::log(high / low));
}

int UniformInt(SplitMix64& random, int low, int high)
{
    return low + static_cast<int>(random.uniform() * (high - low + 1));
}

// One event of the day, its kind drawn after the season.
void AddSeasonalEvent(std::vector<PlannedInterval>& event, QDate date, int slot, SplitMix64& random)
{
    const int hour = slot / 12;
    const int minute = slot % 12 * 5;
    const double kind = random.uniform();
    switch (SeasonOf(date)) {
    case Season::Winter:
        if (kind < 0.6)
            AddEvent(event, date, hour, minute, UniformInt(random, 12, 150), Profile::Stratiform,
                     Weather::Snow, LogUniform(random, 0.5, 4.0), random);
        else if (kind < 0.85)
            AddEvent(event, date, hour, minute, UniformInt(random, 6, 60), Profile::Stratiform,
                     Weather::RainSnow, LogUniform(random, 0.5, 3.0), random);
        else
            AddEvent(event, date, hour, minute, UniformInt(random, 3, 12), Profile::Convective,
                     Weather::SnowGrains, LogUniform(random, 0.5, 4.0), random);
        return;
    case Season::Spring:
    case Season::Autumn:
        if (kind < 0.7)
            AddEvent(event, date, hour, minute, UniformInt(random, 12, 180), Profile::Stratiform,
                     Weather::Rain, LogUniform(random, 0.5, 6.0), random);
        else if (kind < 0.85)
            AddEvent(event, date, hour, minute, UniformInt(random, 6, 48), Profile::Stratiform,
                     Weather::RainSnow, LogUniform(random, 0.5, 3.0), random);
        else
            AddEvent(event, date, hour, minute, UniformInt(random, 3, 12), Profile::Convective,
                     Weather::Graupel, LogUniform(random, 1.0, 5.0), random);
        return;
    case Season::Summer:
        if (kind < 0.45) {
            AddEvent(event, date, hour, minute, UniformInt(random, 12, 150), Profile::Stratiform,
                     Weather::Rain, LogUniform(random, 0.5, 6.0), random);
        } else if (kind < 0.9) {
            AddEvent(event, date, hour, minute, UniformInt(random, 6, 36), Profile::Convective,
                     Weather::Rain, LogUniform(random, 5.0, 60.0), random);
        } else {
            // A thunderstorm with hail or graupel at its front.
            const int front = UniformInt(random, 2, 4);
            const Weather ice = kind < 0.95 ? Weather::Graupel : Weather::Hail;
            AddEvent(event, date, hour, minute, front, Profile::Convective, ice,
                     LogUniform(random, 5.0, 30.0), random);
            const int after = slot + front;
            AddEvent(event, date, after / 12, after % 12 * 5, UniformInt(random, 6, 30),
                     Profile::Convective, Weather::Rain, LogUniform(random, 10.0, 60.0), random);
        }
        return;
    }
}

// The day's intervals in the order of their slots.
std::vector<PlannedInterval> DayPlan(QDate date)
{
    SplitMix64 random(Seed ^ static_cast<std::uint64_t>(date.toJulianDay()));
    std::vector<PlannedInterval> day;
    const double kind = random.uniform();
    if (kind < 0.3)
        return day;
    if (kind < 0.42) {
        if (SeasonOf(date) == Season::Winter)
            AddEvent(day, date, 0, 0, IntervalsPerDay, Profile::Stratiform, Weather::Snow,
                     LogUniform(random, 1.0, 3.0), random);
        else
            AddRainyDay(day, date, random);
        return day;
    }

    // Events may overlap and run past midnight: a slot goes to the first
    // event that claims it, and the day ends at midnight.
    std::array<bool, IntervalsPerDay> taken{};
    const int events = UniformInt(random, 1, 5);
    for (int e = 0; e < events; ++e) {
        std::vector<PlannedInterval> event;
        AddSeasonalEvent(event, date, UniformInt(random, 0, IntervalsPerDay - 1), random);
        for (const PlannedInterval& interval : event) {
            if (interval.slot < IntervalsPerDay && !taken[interval.slot]) {
                taken[interval.slot] = true;
                day.push_back(interval);
            }
        }
    }
    std::sort(day.begin(), day.end(),
              [](const PlannedInterval& a, const PlannedInterval& b) { return a.slot < b.slot; });
    return day;
}

QString MemberName(const PlannedInterval& planned)
{
    return fixtures::IntervalFileName(planned.date, planned.slot / 12, planned.slot % 12 * 5);
}

// Runs work(0) ... work(count - 1) spread over every core.
void OnEveryCore(std::size_t count, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next = 0;
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::max(1u, std::thread::hardware_concurrency()); ++w) {
        workers.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < count;)
                work(i);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
}

// Drawing every particle of 180,000 intervals would take minutes, so each
// kind of weather gets a few spectra per step of intensity, drawn once and
// shared by the intervals of that step; which one an interval gets is drawn
// for it alone.
class SpectrumBook {
public:
    explicit SpectrumBook(const std::vector<PlannedInterval>& plan)
    {
        std::vector<Page> pages;
        for (const PlannedInterval& planned : plan)
            for (int variant = 0; variant < Variants; ++variant)
                pages.push_back({planned.weather, Step(planned.intensityMmH), variant});
        std::sort(pages.begin(), pages.end());
        pages.erase(std::unique(pages.begin(), pages.end()), pages.end());

        entries_.resize(pages.size());
        OnEveryCore(pages.size(), [&](std::size_t i) {
            const Page& page = pages[i];
            // A planned interval that stands for the page; its date and slot
            // only seed the generator.
            const PlannedInterval model{FirstDay, page.variant, page.weather, StepIntensity(page.step)};
            entries_[i] = {page, MakeInterval(model, Seed + static_cast<std::uint64_t>(page.step))};
        });
    }

    // The interval file of `planned`, its spectrum taken from the book.
    DemoInterval interval(const PlannedInterval& planned) const
    {
        SplitMix64 random(Seed ^ (static_cast<std::uint64_t>(planned.date.toJulianDay()) << 16)
                          ^ static_cast<std::uint64_t>(planned.slot));
        const Page page{planned.weather, Step(planned.intensityMmH),
                        static_cast<int>(random.uniform() * Variants)};
        const auto found = std::lower_bound(
            entries_.begin(), entries_.end(), page,
            [](const Entry& entry, const Page& wanted) { return entry.page < wanted; });
        DemoInterval interval = found->interval;
        interval.record.date = planned.date.toString(u"dd.MM.yyyy");
        interval.record.time = QTime(0, 0).addSecs(planned.slot * 300).toString(u"HH:mm:ss");
        return interval;
    }

private:
    static constexpr int Variants = 4;
    static constexpr double StepsPerDecade = 16.0;

    struct Page {
        Weather weather;
        int step;
        int variant;
        auto operator<=>(const Page&) const = default;
    };
    struct Entry {
        Page page;
        DemoInterval interval;
    };

    static int Step(double intensityMmH)
    {
        return static_cast<int>(std::lround(std::log10(intensityMmH) * StepsPerDecade));
    }
    static double StepIntensity(int step) { return std::pow(10.0, step / StepsPerDecade); }

    std::vector<Entry> entries_;
};

// The logger writes an interval's file when the interval ends.
time_t FileTime(const PlannedInterval& planned)
{
    const QDateTime end = QDateTime(planned.date, QTime(0, 0)).addSecs((planned.slot + 1) * 300);
    return static_cast<time_t>(end.toSecsSinceEpoch());
}

// The members' contents, made in batches on every core when libzip first
// asks for one of them: it asks in the order of the members, one at a time.
class MemberContents {
public:
    MemberContents(const SpectrumBook& book, const std::vector<PlannedInterval>& plan)
        : book_(book), plan_(plan), contents_(plan.size()), sizes_(plan.size(), -1)
    {
    }

    const std::vector<PlannedInterval>& plan() const { return plan_; }

    qsizetype size(std::size_t index)
    {
        if (sizes_[index] < 0)
            makeBatch(index);
        return sizes_[index];
    }

    const QByteArray& contents(std::size_t index)
    {
        if (contents_[index].isEmpty())
            makeBatch(index);
        return contents_[index];
    }

    // Written: the memory goes back at once, not when the archive is done.
    void release(std::size_t index) { contents_[index] = QByteArray(); }

private:
    static constexpr std::size_t Batch = 2048;

    void makeBatch(std::size_t first)
    {
        const std::size_t end = std::min(plan_.size(), first + Batch);
        OnEveryCore(end - first, [&](std::size_t i) {
            const DemoInterval interval = book_.interval(plan_[first + i]);
            contents_[first + i] = fixtures::IntervalFileContents(interval.record, interval.counts);
            sizes_[first + i] = contents_[first + i].size();
        });
    }

    const SpectrumBook& book_;
    const std::vector<PlannedInterval>& plan_;
    std::vector<QByteArray> contents_;
    std::vector<qsizetype> sizes_;
};

struct MemberSource {
    MemberContents* members;
    std::size_t index;
    qsizetype position = 0;
};

zip_int64_t ReadMember(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* member = static_cast<MemberSource*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        member->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const QByteArray& contents = member->members->contents(member->index);
        const auto count = std::min<zip_uint64_t>(length, contents.size() - member->position);
        std::memcpy(data, contents.constData() + member->position, count);
        member->position += static_cast<qsizetype>(count);
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
        member->members->release(member->index);
        return 0;
    case ZIP_SOURCE_STAT: {
        // Without the size libzip would give every member Zip64 fields.
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, nullptr);
        zip_stat_init(stat);
        stat->size = static_cast<zip_uint64_t>(member->members->size(member->index));
        stat->mtime = FileTime(member->members->plan()[member->index]);
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        delete member;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
        return -1;
    }
}

int Run(const QString& outputFolder, double years)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!QDir().mkpath(outputFolder)) {
        err << "cannot create " << outputFolder << '\n';
        return 1;
    }

    const int days = static_cast<int>(std::lround(years * 365.25));
    std::vector<PlannedInterval> plan;
    for (int d = 0; d < days; ++d) {
        const QDate date = FirstDay.addDays(d);
        const std::vector<PlannedInterval> day = DayPlan(date);
        out << date.toString(u"yyyy-MM-dd") << ": " << day.size() << " intervals\n";
        plan.insert(plan.end(), day.begin(), day.end());
    }

    const QString archive = QDir(outputFolder).filePath(QStringLiteral("Tropolux.zip"));
    QFile::remove(archive);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        err << "cannot create " << archive << ": " << zip_error_strerror(&reason) << '\n';
        zip_error_fini(&reason);
        return 1;
    }

    const SpectrumBook book(plan);
    MemberContents members(book, plan);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        auto* member = new MemberSource{&members, i};
        zip_source_t* source = zip_source_function(zip, ReadMember, member);
        if (!source) {
            delete member;
            err << "cannot add a member: " << zip_strerror(zip) << '\n';
            zip_discard(zip);
            return 1;
        }
        const QByteArray name = MemberName(plan[i]).toLatin1();
        const zip_int64_t index = zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            err << "cannot add " << name << ": " << zip_strerror(zip) << '\n';
            zip_discard(zip);
            return 1;
        }
        const auto added = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(zip, added, ZIP_CM_DEFLATE, CompressionLevel);
        zip_file_set_external_attributes(zip, added, 0, ZIP_OPSYS_UNIX, 0100644u << 16);
    }
    if (zip_close(zip) != 0) {
        err << "cannot write " << archive << ": " << zip_strerror(zip) << '\n';
        zip_discard(zip);
        return 1;
    }
    out << "wrote " << archive << " (" << plan.size() << " files, " << days << " days)\n";
    return 0;
}

} // namespace
} // namespace tropolux::demo

int main(int argc, char* argv[])
{
    // zlib takes and gives back a quarter megabyte for every member; without
    // this the heap shrinks and grows each time, and the system calls that
    // do it stall the worker threads.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool isNumber = false;
    const double years = arguments.size() == 3 ? arguments.at(2).toDouble(&isNumber) : 0.0;
    if (!isNumber || years <= 0.0 || years > 100.0) {
        QTextStream(stderr) << "usage: make_long_archive <output-folder> <years>\n";
        return 2;
    }
    return tropolux::demo::Run(arguments.at(1), years);
}
