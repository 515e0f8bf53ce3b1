// make_export_archives FOLDER
//
// Writes the archives that tools/export-test exports:
//   month.zip  interval files from 30 June to 1 August 2009 with known
//              readings and counts, −1 cells among them, and the members an
//              export must leave out and name: a bad item, a wrong checksum,
//              one too large by its directory entry, one that is larger
//              than its entry says, a second file of the same start time;
//              and members that are no interval files at all (in a folder,
//              a text file), and a weather code too long for netCDF. One
//              name is in capitals.
//   flood.zip  one day with 150 doubles of its one interval file.
//   long.zip   60 sound days, for an export to be ended on its way.
//   clean.zip  two sound days for the window, the newest with −1 cells.
// The check reads the members back from the archives themselves; nothing
// here is the export's.

#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/RawZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdint>

using namespace tropolux;
using namespace tropolux::fixtures;

namespace {

// A small generator of its own, so that the files hold varied values.
std::uint32_t Next(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

QByteArray Interval(QDate date, int hour, int minute, std::uint32_t seed, bool withUnmeasured)
{
    std::uint32_t state = seed;
    IntervalRecord record;
    record.date = date.toString(QStringLiteral("dd.MM.yyyy"));
    record.time = QStringLiteral("%1:%2:00").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    const float intensities[] = {0.195f, 12.5f, 0.001f, 3.14159f, 47.25f, 0.0f};
    const float amounts[] = {0.016f, 1.04f, 0.0001f, 0.262f, 3.9375f, 0.0f};
    record.intensity = intensities[Next(state) % 6];
    record.amount = amounts[Next(state) % 6];
    const std::int16_t codes[] = {0, 51, 61, 63, 71, 89};
    record.weatherCode1 = codes[Next(state) % 6];
    const char* codes2[] = {"RA", "SN", "DZ", "", "GS", "R;A"};
    const char* codes3[] = {"R", "S", "L", "", "P", "R+"};
    record.weatherCode2 = EncloseWeatherCode(QString::fromLatin1(codes2[Next(state) % 6]));
    record.weatherCode3 = EncloseWeatherCode(QString::fromLatin1(codes3[Next(state) % 6]));
    record.particleCount = static_cast<std::int32_t>(Next(state) % 5000);
    ClassMatrix counts;
    for (int cell = 1; cell <= ClassMatrix::Cells; ++cell) {
        const std::uint32_t roll = Next(state) % 100;
        counts.setCell(cell, roll < 60 ? 0 : static_cast<std::int32_t>(Next(state) % 400));
        if (withUnmeasured && roll >= 97)
            counts.setCell(cell, -1);
    }
    // The corners and the top row's last cell, so that the file order's
    // turn (fastest class first) shows wherever it goes wrong.
    counts.set(32, 32, withUnmeasured ? -1 : 7);
    counts.set(1, 1, 11);
    counts.set(32, 1, 23);
    counts.set(1, 32, withUnmeasured ? -1 : 5);
    return IntervalFileContents(record, counts, (seed % 2) ? LineEnd::CrLf : LineEnd::Lf);
}

RawZipMember Member(const QString& name, const QByteArray& contents)
{
    RawZipMember member(name.toUtf8(), contents);
    member.method = RawZipMember::Deflated;
    return member;
}

QList<RawZipMember> SoundDay(QDate date, int first, int intervals, std::uint32_t seed, bool withUnmeasured)
{
    QList<RawZipMember> members;
    for (int i = 0; i < intervals; ++i) {
        const int slot = first + 7 * i;
        members << Member(IntervalFileName(date, slot / 12, slot % 12 * 5),
                          Interval(date, slot / 12, slot % 12 * 5, seed + static_cast<std::uint32_t>(i), withUnmeasured));
    }
    return members;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: make_export_archives FOLDER\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());

    QList<RawZipMember> month;
    month << SoundDay(QDate(2009, 6, 30), 200, 3, 100, true);
    month << SoundDay(QDate(2009, 7, 1), 60, 12, 200, true);
    // Capitals in the name: the viewer takes it, so does the export.
    month << Member(QStringLiteral("TROPOLUX_200907011230.CSV"), Interval(QDate(2009, 7, 1), 12, 30, 250, true));
    // The same start as the first of 1 July, later in the archive: left out.
    month << Member(QStringLiteral("Tropolux_200907010500.csv"), Interval(QDate(2009, 7, 1), 5, 0, 260, false));
    // No interval files: in a folder, and a text.
    month << Member(QStringLiteral("alt/Tropolux_20090701070000.csv"), Interval(QDate(2009, 7, 1), 7, 0, 270, false));
    month << Member(QStringLiteral("liesmich.txt"), QByteArrayLiteral("Tropolux archive\n"));

    month << SoundDay(QDate(2009, 7, 2), 0, 5, 300, false);
    QByteArray bad = Interval(QDate(2009, 7, 2), 23, 55, 310, false);
    bad.replace(bad.indexOf(",0,", bad.size() / 2), 3, ",abc,");
    month << Member(QStringLiteral("Tropolux_20090702235500.csv"), bad);

    month << SoundDay(QDate(2009, 7, 15), 100, 20, 400, true);
    RawZipMember broken = Member(QStringLiteral("Tropolux_20090715000000.csv"), Interval(QDate(2009, 7, 15), 0, 0, 410, false));
    broken.checksumOf = QByteArrayLiteral("something else");
    month << broken;
    RawZipMember huge = Member(QStringLiteral("Tropolux_20090715000500.csv"), Interval(QDate(2009, 7, 15), 0, 5, 420, false));
    huge.zeros = 2 << 20;
    month << huge;

    month << SoundDay(QDate(2009, 7, 31), 230, 8, 500, true);
    RawZipMember liar = Member(QStringLiteral("Tropolux_20090731000000.csv"), Interval(QDate(2009, 7, 31), 0, 0, 510, false));
    liar.zeros = 3 << 20;
    liar.declaredSize = 6000;
    month << liar;

    // A weather code longer than the netCDF file's 32 bytes.
    QByteArray wordy = Interval(QDate(2009, 7, 31), 22, 0, 520, false);
    const qsizetype code = wordy.indexOf(",'");
    wordy.insert(code + 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    month << Member(QStringLiteral("Tropolux_20090731220000.csv"), wordy);

    month << SoundDay(QDate(2009, 8, 1), 10, 4, 600, true);

    QString error;
    if (!WriteRawZipArchive(folder.filePath(QStringLiteral("month.zip")), month, &error)) {
        err << "month.zip: " << error << '\n';
        return 1;
    }
    // A flooded day: one interval file and 150 more with its start time.
    QList<RawZipMember> flood = SoundDay(QDate(2009, 7, 3), 72, 1, 900, false);
    for (int copy = 1; copy <= 150; ++copy)
        flood << Member(QStringLiteral("Tropolux_200907030600_Kopie%1.csv").arg(copy, 3, 10, QLatin1Char('0')),
                        Interval(QDate(2009, 7, 3), 6, 0, 900, false));
    if (!WriteRawZipArchive(folder.filePath(QStringLiteral("flood.zip")), flood, &error)) {
        err << "flood.zip: " << error << '\n';
        return 1;
    }
    // Long enough that a signal reaches the export on its way: 60 full days.
    QList<RawZipMember> year;
    for (int d = 0; d < 60; ++d) {
        const QDate date = QDate(2010, 1, 1).addDays(d);
        for (int slot = 0; slot < 288; ++slot)
            year << Member(IntervalFileName(date, slot / 12, slot % 12 * 5),
                           Interval(date, slot / 12, slot % 12 * 5, static_cast<std::uint32_t>(d * 288 + slot), false));
    }
    if (!WriteRawZipArchive(folder.filePath(QStringLiteral("long.zip")), year, &error)) {
        err << "long.zip: " << error << '\n';
        return 1;
    }
    QList<RawZipMember> clean = SoundDay(QDate(2009, 7, 1), 72, 4, 700, false);
    clean << SoundDay(QDate(2009, 7, 2), 120, 6, 800, true);
    if (!WriteRawZipArchive(folder.filePath(QStringLiteral("clean.zip")), clean, &error)) {
        err << "clean.zip: " << error << '\n';
        return 1;
    }
    return 0;
}
