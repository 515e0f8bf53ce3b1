#include "export/ArchiveIntervals.h"

#include "archive/ArchiveDays.h"
#include "data/IntervalReader.h"
#include "data/Printable.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tropolux {

struct ArchiveIntervals::Zip {
    zip_t* archive = nullptr;
    ~Zip()
    {
        if (archive)
            zip_discard(archive); // opened read-only: nothing to write back; frees the source
    }
};

namespace {

// The archive file for libzip, read with pread() through a window of its
// own. libzip's own file source seeks three times for every member and
// reads through stdio; members come in the order they lie in the archive,
// so one read of the window serves a dozen of them.
class WindowedFile {
public:
    static zip_source_t* Open(const QString& path, zip_error_t* error)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            zip_error_set(error, ZIP_ER_OPEN, errno);
            return nullptr;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            zip_error_set(error, ZIP_ER_OPEN, errno);
            ::close(fd);
            return nullptr;
        }
        auto* file = new WindowedFile(fd, info);
        zip_source_t* source = zip_source_function_create(Command, file, error);
        if (!source)
            delete file;
        return source;
    }

private:
    static constexpr std::size_t WindowBytes = 64 * 1024;

    WindowedFile(int fd, const struct stat& info)
        : fd_(fd), size_(static_cast<zip_uint64_t>(info.st_size)), mtime_(info.st_mtime), window_(WindowBytes)
    {
        zip_error_init(&error_);
    }
    ~WindowedFile()
    {
        ::close(fd_);
        zip_error_fini(&error_);
    }

    zip_int64_t read(char* into, zip_uint64_t length)
    {
        if (position_ >= size_)
            return 0;
        length = std::min(length, size_ - position_);
        if (position_ < windowStart_ || position_ >= windowStart_ + windowLength_) {
            if (length >= WindowBytes)
                return readPast(into, length);
            ssize_t got = 0;
            do
                got = ::pread(fd_, window_.data(), WindowBytes, static_cast<off_t>(position_));
            while (got < 0 && errno == EINTR);
            if (got <= 0) {
                zip_error_set(&error_, ZIP_ER_READ, got < 0 ? errno : EIO);
                return -1;
            }
            windowStart_ = position_;
            windowLength_ = static_cast<zip_uint64_t>(got);
        }
        const zip_uint64_t offset = position_ - windowStart_;
        const zip_uint64_t count = std::min(length, windowLength_ - offset);
        std::memcpy(into, window_.data() + offset, count);
        position_ += count;
        return static_cast<zip_int64_t>(count);
    }

    zip_int64_t readPast(char* into, zip_uint64_t length)
    {
        ssize_t got = 0;
        do
            got = ::pread(fd_, into, length, static_cast<off_t>(position_));
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            zip_error_set(&error_, ZIP_ER_READ, errno);
            return -1;
        }
        position_ += static_cast<zip_uint64_t>(got);
        return got;
    }

    static zip_int64_t Command(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* file = static_cast<WindowedFile*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            file->position_ = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return file->read(static_cast<char*>(data), length);
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to = zip_source_seek_compute_offset(file->position_, file->size_, data, length, &file->error_);
            if (to < 0)
                return -1;
            file->position_ = static_cast<zip_uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(file->position_);
        case ZIP_SOURCE_STAT: {
            auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &file->error_);
            if (!stat)
                return -1;
            zip_stat_init(stat);
            stat->size = file->size_;
            stat->mtime = file->mtime_;
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&file->error_, data, length);
        case ZIP_SOURCE_FREE:
            delete file;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK,
                                                  ZIP_SOURCE_TELL, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&file->error_, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    int fd_;
    zip_uint64_t size_;
    time_t mtime_;
    zip_uint64_t position_ = 0;
    std::vector<char> window_;
    zip_uint64_t windowStart_ = 0;
    zip_uint64_t windowLength_ = 0;
    zip_error_t error_;
};

QString ZipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// What libzip reports, in German where a user meets it with a real archive.
QString FaultText(zip_error_t* error)
{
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

// hhmm after "Tropolux_YYYYMMDD" as minutes after midnight, or -1: the
// start that IntervalStartOfName reads, from the directory's bytes, for
// every member of years without a string made.
std::int32_t StartMinute(std::string_view name)
{
    if (name.size() < 21)
        return -1;
    int digits[4];
    for (int i = 0; i < 4; ++i) {
        const char c = name[17 + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9')
            return -1;
        digits[i] = c - '0';
    }
    const int hour = digits[0] * 10 + digits[1];
    const int minute = digits[2] * 10 + digits[3];
    return hour < 24 && minute < 60 ? hour * 60 + minute : -1;
}

} // namespace

ArchiveIntervals::~ArchiveIntervals() = default;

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
    reader->archiveName_ = PrintableName(QFileInfo(archivePath).fileName());
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = WindowedFile::Open(archivePath, &error);
    reader->zip_->archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!reader->zip_->archive) {
        if (source)
            zip_source_free(source);
        *problem = QStringLiteral("Das Zip-Archiv „%1“ lässt sich nicht lesen: %2.")
                       .arg(PrintableName(archivePath), ZipErrorText(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);

    zip_t* zip = reader->zip_->archive;
    const zip_int64_t entries = zip_get_num_entries(zip, 0);
    if (entries < 0 || entries > std::numeric_limits<std::uint32_t>::max()) {
        *problem = QStringLiteral("Das Zip-Archiv „%1“ ist beschädigt: sein Inhaltsverzeichnis passt nicht zur Datei.")
                       .arg(PrintableName(archivePath));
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
        listed.push_back({static_cast<std::int32_t>(day->toJulianDay()), StartMinute(bytes),
                          static_cast<std::uint32_t>(i)});
    }
    // Within a day by start time; of two members with the same start the
    // one earlier in the archive is taken.
    std::sort(listed.begin(), listed.end(), [](const Member& a, const Member& b) {
        return std::tie(a.julianDay, a.minute, a.index) < std::tie(b.julianDay, b.minute, b.index);
    });
    listed.shrink_to_fit();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (i == 0 || listed[i].julianDay != listed[i - 1].julianDay) {
            reader->days_.append(QDate::fromJulianDay(listed[i].julianDay));
            reader->dayStarts_.push_back(i);
        }
    }
    reader->dayStarts_.push_back(listed.size());
    reader->buffer_.resize(static_cast<std::size_t>(MaxIntervalFileBytes) + 1);
    return reader;
}

template <class Fault>
void ArchiveIntervals::skip(ArchiveDay& day, const QByteArray& member, Fault fault) const
{
    if (day.skipped.size() >= MaxNamedPerDay) {
        ++day.unnamed;
        return;
    }
    // The fault may quote the member's contents: printable too.
    day.skipped << QStringLiteral("Archiv „%1“, Datei „%2“: %3. Sie wird übergangen.")
                       .arg(archiveName_, PrintableName(member), PrintableName(fault()));
}

ArchiveDay ArchiveIntervals::readDay(qsizetype index)
{
    ArchiveDay day;
    day.day = days_.at(index);
    const std::size_t first = dayStarts_[static_cast<std::size_t>(index)];
    const std::size_t end = dayStarts_[static_cast<std::size_t>(index) + 1];
    day.intervals.reserve(end - first);
    for (std::size_t m = first; m < end; ++m)
        readMember(members_[m], day);
    return day;
}

void ArchiveIntervals::readMember(const Member& member, ArchiveDay& day)
{
    zip_t* zip = zip_->archive;
    // The name's bytes as they are: messages show them printable, the
    // netCDF file keeps them (NetcdfMemberText).
    const QByteArray name(zip_get_name(zip, member.index, ZIP_FL_ENC_RAW));
    if (member.minute < 0) {
        skip(day, name, [&] { return QStringLiteral("ihr Name trägt keine gültige Anfangszeit (hhmm nach dem Datum)"); });
        return;
    }
    if (!day.intervals.empty() && day.intervals.back().startMinute == member.minute) {
        skip(day, name, [&] { return QStringLiteral("sie beginnt zur selben Zeit wie „%1“")
                                             .arg(PrintableName(day.intervals.back().fileName)); });
        return;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, member.index, 0, &stat) != 0) {
        skip(day, name, [&] { return FaultText(zip_get_error(zip)); });
        return;
    }
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(MaxIntervalFileBytes)) {
        skip(day, name, [&] { return QStringLiteral("sie ist zu groß (%1 Bytes; höchstens 1 MB)").arg(stat.size); });
        return;
    }

    zip_file_t* file = zip_fopen_index(zip, member.index, 0);
    if (!file) {
        skip(day, name, [&] { return FaultText(zip_get_error(zip)); });
        return;
    }
    // Up to one byte more than a file may hold: the directory's size may lie.
    std::size_t size = 0;
    QString fault;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer_.data() + size, buffer_.size() - size);
        if (got < 0) {
            fault = FaultText(zip_file_get_error(file));
            break;
        }
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
        if (size == buffer_.size()) {
            fault = QStringLiteral("sie ist beim Entpacken größer als 1 MB, anders als ihr Eintrag im Verzeichnis sagt");
            break;
        }
    }
    zip_fclose(file);
    if (!fault.isEmpty()) {
        skip(day, name, [&] { return fault; });
        return;
    }

    ReadOutcome<IntervalReading> outcome = ParseIntervalFile(PrintableName(name), std::string_view(buffer_.data(), size));
    if (!outcome.ok()) {
        const ReadFailure& failure = outcome.failure;
        skip(day, name, [&] { return failure.kind == ReadFailure::Kind::BadItem
                                             ? QStringLiteral("Eintrag %1 %2").arg(failure.item).arg(failure.fault)
                                             : failure.fault; });
        return;
    }
    DayInterval interval;
    interval.fileName = name;
    interval.startMinute = member.minute;
    interval.reading = std::move(*outcome.value);
    day.intervals.push_back(std::move(interval));
}

} // namespace tropolux
