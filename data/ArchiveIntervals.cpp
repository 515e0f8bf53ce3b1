/*
 * Reads the interval files of a range of days from a zip archive straight into memory. Open checks
 * the archive, lists the members in the range by day and start time, and notes where each day
 * begins. readDay then walks one day's slice of that list, and readMember turns each member into
 * an interval or a German line saying why it was left out. All members go through one open handle
 * and one buffer, so reads on the same object must not overlap. A bad member costs only itself,
 * whereas a failure in Open gives a null pointer and a message.
 */
#include "data/ArchiveIntervals.h"

#include "data/ArchiveDays.h"
#include "data/IntervalReader.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <limits>
#include <string_view>

namespace tropolux {

// Owns the libzip handle, so that it is closed on the early returns of Open as well as with the
// reader.
struct ArchiveIntervals::Zip {
    zip_t* archive = nullptr;
    ~Zip()
    {
        if (archive)
            zip_discard(archive); // opened read-only: nothing to write back
    }
};

namespace {

QString ZipErrorText(int code)
{
    // A failed zip_open leaves only a number and no archive to ask, so an error object is built
    // around it. The text belongs to that object and is copied before zip_error_fini releases it.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// What libzip reports, in German where a user meets it with a real archive.
QString FaultText(zip_error_t* error)
{
    // The phrases begin in lower case and have no full stop, because skippedText sets them into a
    // sentence after a colon.
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_CRC:
        return QStringLiteral("die Prüfsumme (CRC) stimmt nicht, die Datei ist beschädigt");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("sie ist mit einem unbekannten Verfahren komprimiert");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("sie ist verschlüsselt");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return QStringLiteral("ihre komprimierten Daten sind beschädigt");
    default:
        return QStringLiteral("sie lässt sich nicht entpacken (%1)").arg(QString::fromLocal8Bit(zip_error_strerror(error)));
    }
}

} // namespace

// Defaulted here, below the definition of Zip, because destroying zip_ needs the complete type.
ArchiveIntervals::~ArchiveIntervals() = default;

// An invalid from or to leaves that end of the range open. problem must not be null: it is written
// on failure and left alone on success. An archive without a member in the range still opens, with
// no days.
std::unique_ptr<ArchiveIntervals> ArchiveIntervals::Open(const QString& archivePath, QDate from, QDate to,
                                                         QString* problem)
{
    // The viewer's own words for a missing file or one that is no zip.
    if (QString text = ArchiveProblem(archivePath); !text.isEmpty()) {
        *problem = text;
        return nullptr;
    }
    std::unique_ptr<ArchiveIntervals> reader(new ArchiveIntervals);
    reader->zip_ = std::make_unique<Zip>();
    reader->archiveName_ = QFileInfo(archivePath).fileName();
    // ArchiveProblem has closed its own handle again, so this second opening can still fail, for
    // instance when the file has vanished in between.
    int error = 0;
    reader->zip_->archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error);
    if (!reader->zip_->archive) {
        *problem = QStringLiteral("Das Zip-Archiv „%1“ lässt sich nicht lesen: %2.")
                       .arg(archivePath, ZipErrorText(error));
        return nullptr;
    }

    zip_t* zip = reader->zip_->archive;
    const zip_int64_t entries = zip_get_num_entries(zip, 0);
    // A member's index is kept in 32 bits, so a larger number of entries would be cut off below.
    if (entries < 0 || entries > std::numeric_limits<std::uint32_t>::max()) {
        *problem = QStringLiteral("Das Zip-Archiv „%1“ ist beschädigt: sein Inhaltsverzeichnis passt nicht zur Datei.")
                       .arg(archivePath);
        return nullptr;
    }
    // Twelve bytes a member in the range; the names are asked for again
    // when their day is read.
    std::vector<Member>& listed = reader->members_;
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name)
            continue;
        const std::string_view bytes(name);
        const std::optional<QDate> day = DayOfMemberName(bytes);
        if (!day || (from.isValid() && *day < from) || (to.isValid() && *day > to))
            continue;
        // The 21 characters are the prefix (9), the date (8) and hhmm (4), and DayOfMemberName has
        // made sure that there are as many. A name that gives no start gets -1 and stays listed,
        // so that readMember can report it.
        const std::optional<IntervalStart> start = IntervalStartOfName(QString::fromLatin1(bytes.substr(0, 21)));
        listed.push_back({static_cast<std::int32_t>(day->toJulianDay()), start ? start->minute : -1,
                          static_cast<std::uint32_t>(i)});
    }
    // Within a day by start time; of two members with the same start the
    // one earlier in the archive is taken.
    std::sort(listed.begin(), listed.end(), [](const Member& a, const Member& b) {
        // The index as the last key settles equal starts, which std::sort by itself would leave in
        // any order.
        return std::tie(a.julianDay, a.minute, a.index) < std::tie(b.julianDay, b.minute, b.index);
    });
    listed.shrink_to_fit();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (i == 0 || listed[i].julianDay != listed[i - 1].julianDay) {
            reader->days_.append(QDate::fromJulianDay(listed[i].julianDay));
            reader->dayStarts_.push_back(i);
        }
    }
    // A closing entry, so that the last day has an end like the others: days of 3 and 2 members
    // give 0, 3, 5.
    reader->dayStarts_.push_back(listed.size());
    reader->buffer_.resize(static_cast<std::size_t>(MaxIntervalFileBytes) + 1);
    return reader;
}

QString ArchiveIntervals::skippedText(const QString& member, const QString& fault) const
{
    return QStringLiteral("Archiv „%1“, Datei „%2“: %3. Sie wird übergangen.").arg(archiveName_, member, fault);
}

ArchiveDay ArchiveIntervals::readDay(qsizetype index)
{
    ArchiveDay day;
    day.day = days_.at(index);
    const std::size_t first = dayStarts_[static_cast<std::size_t>(index)];
    const std::size_t end = dayStarts_[static_cast<std::size_t>(index) + 1];
    day.intervals.reserve(end - first);
    // Goes in order of start time, which the test for equal starts in readMember relies on.
    for (std::size_t m = first; m < end; ++m)
        readMember(members_[m], day);
    return day;
}

void ArchiveIntervals::readMember(const Member& member, ArchiveDay& day)
{
    zip_t* zip = zip_->archive;
    const QString name = QString::fromUtf8(zip_get_name(zip, member.index, ZIP_FL_ENC_RAW));
    if (member.minute < 0) {
        day.skipped << skippedText(name, QStringLiteral("ihr Name trägt keine gültige Anfangszeit (hhmm nach dem Datum)"));
        return;
    }
    // Compares with the last interval kept, not the last member seen: when the first of two with
    // the same start could not be read, the second takes its place.
    if (!day.intervals.empty() && day.intervals.back().startMinute == member.minute) {
        day.skipped << skippedText(name, QStringLiteral("sie beginnt zur selben Zeit wie „%1“")
                                             .arg(day.intervals.back().fileName));
        return;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, member.index, 0, &stat) != 0) {
        day.skipped << skippedText(name, FaultText(zip_get_error(zip)));
        return;
    }
    // Turns down a file before any unpacking, but only where the archive states a size; the loop
    // below holds the limit for what really comes out.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(MaxIntervalFileBytes)) {
        day.skipped << skippedText(name, QStringLiteral("sie ist zu groß (%1 Bytes; höchstens 1 MB)").arg(stat.size));
        return;
    }

    zip_file_t* file = zip_fopen_index(zip, member.index, 0);
    if (!file) {
        day.skipped << skippedText(name, FaultText(zip_get_error(zip)));
        return;
    }
    // Up to one byte more than a file may hold: the directory's size may lie.
    std::size_t size = 0;
    QString fault;
    // A read may bring less than asked for, so it goes on until 0. Stopping at the stated size
    // could miss a wrong checksum, which libzip reports only at the end of the data.
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer_.data() + size, buffer_.size() - size);
        if (got < 0) {
            // Worded before zip_fclose, since the error belongs to the open file.
            fault = FaultText(zip_file_get_error(file));
            break;
        }
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
        // A full buffer is one byte over the limit. Without this stop the next read would ask for
        // 0 bytes, and its 0 would look like the end of the file.
        if (size == buffer_.size()) {
            fault = QStringLiteral("sie ist beim Entpacken größer als 1 MB, anders als ihr Eintrag im Verzeichnis sagt");
            break;
        }
    }
    zip_fclose(file);
    if (!fault.isEmpty()) {
        day.skipped << skippedText(name, fault);
        return;
    }

    // The view points into buffer_, which the next member overwrites, so nothing kept from here
    // may refer to it.
    ReadOutcome<IntervalReading> outcome = ParseIntervalFile(name, std::string_view(buffer_.data(), size));
    if (!outcome.ok()) {
        const ReadFailure& failure = outcome.failure;
        day.skipped << skippedText(name, failure.kind == ReadFailure::Kind::BadItem
                                             ? QStringLiteral("Eintrag %1 %2").arg(failure.item).arg(failure.fault)
                                             : failure.fault);
        return;
    }
    DayInterval interval;
    interval.fileName = name;
    interval.startMinute = member.minute;
    interval.reading = std::move(*outcome.value);
    day.intervals.push_back(std::move(interval));
}

} // namespace tropolux
