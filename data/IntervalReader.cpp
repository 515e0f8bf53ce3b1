#include "data/IntervalReader.h"

#include <QFile>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tropolux {

QString ReadFailure::message() const
{
    return messageNaming(path);
}

QString ReadFailure::messageNaming(const QString& shownName) const
{
    const QString& path = shownName;
    switch (kind) {
    case Kind::Unopenable:
        return QStringLiteral("Die Intervalldatei „%1“ lässt sich nicht öffnen: %2.").arg(path, fault);
    case Kind::TooLarge:
        return QStringLiteral("Die Intervalldatei „%1“ ist zu groß (%2; höchstens 1 MB) und wird nicht gelesen.")
            .arg(path, fault);
    case Kind::BadItem:
        break;
    }
    return QStringLiteral("Die Intervalldatei „%1“ ist fehlerhaft: Eintrag %2 %3.")
        .arg(path)
        .arg(item)
        .arg(fault);
}

namespace {

ReadFailure Unopenable(const QString& path, const QString& reason)
{
    return ReadFailure{path, 0, reason, ReadFailure::Kind::Unopenable};
}

ReadFailure TooLarge(const QString& path, qint64 bytes)
{
    return ReadFailure{path, 0, QStringLiteral("%1 Bytes").arg(bytes), ReadFailure::Kind::TooLarge};
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
bool IsSeparator(char c) { return c == ',' || IsLineEnd(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// White space that a number may carry around it; within an item only line
// ends cannot occur, as they end it.
bool IsSpaceWithinLine(char c) { return IsBlank(c) || c == '\v' || c == '\f'; }
bool IsSpace(char c) { return IsSpaceWithinLine(c) || IsLineEnd(c); }

// Splits the text of an interval file into items, as far as asked and no
// further. An item ends at a comma or a line end; blanks before it are
// skipped; a double-quoted item keeps its commas and loses its quotes. A comma
// at the end of a line and empty lines make no items of their own, so writers
// may end their lines either way. Items are views into the text: splitting
// allocates nothing.
class ItemScanner {
public:
    explicit ItemScanner(std::string_view text) : pos_(text.data()), end_(text.data() + text.size())
    {
        // Editors that save as "UTF-8 with signature" put a byte-order mark in
        // front of the first item; it belongs to no item.
        constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
        if (text.starts_with(ByteOrderMark))
            pos_ += ByteOrderMark.size();
    }

    // The next item, or false at the end of the text.
    bool next(std::string_view& item)
    {
        // Locals rather than members in the loops: the compiler keeps them
        // in registers, and this runs once for every byte of the file.
        const char* p = pos_;
        const char* const end = end_;
        // Blanks, and line ends with the blanks after them, come before an
        // item; a line end also ends the item before, with or without a comma.
        while (p != end && (IsBlank(*p) || IsLineEnd(*p)))
            ++p;
        if (p == end) {
            pos_ = p;
            return false;
        }

        if (*p == '"') {
            const char* first = p + 1;
            const void* quote = std::memchr(first, '"', static_cast<std::size_t>(end - first));
            p = quote ? static_cast<const char*>(quote) : end;
            item = span(first, p);
            // Whatever stands between the closing quote and the separator
            // is not part of the item.
            while (p != end && !IsSeparator(*p))
                ++p;
        } else {
            const char* first = p;
            while (p != end && !IsSeparator(*p))
                ++p;
            item = span(first, p);
        }
        // One comma separates; a line end is left to the next item's start.
        if (p != end && *p == ',')
            ++p;
        pos_ = p;
        return true;
    }

    enum class Next { End, Item, Integer };

    // Like next(), but reads an item written as a plain integer on the way:
    // a sign and up to 18 digits, blanks after them. Nearly every item of a
    // file is such a count, and reading it in the same pass that finds its
    // end halves the work. Any other item comes back as text, `Item`.
    Next nextInteger(std::string_view& item, std::int64_t& value)
    {
        constexpr std::ptrdiff_t MaxDigits = 18; // cannot overflow 64 bits
        const char* p = pos_;
        const char* const end = end_;
        while (p != end && (IsBlank(*p) || IsLineEnd(*p)))
            ++p;
        const char* const first = p;
        bool negative = false;
        if (p != end && (*p == '-' || *p == '+')) {
            negative = *p == '-';
            ++p;
        }
        const char* const digits = p;
        std::int64_t magnitude = 0;
        while (p != end && IsDigit(*p) && p - digits < MaxDigits)
            magnitude = magnitude * 10 + (*p++ - '0');
        if (p != digits) {
            while (p != end && IsSpaceWithinLine(*p))
                ++p;
            if ((p == end || IsSeparator(*p)) && p - first <= MaxItemCharacters) {
                item = span(first, p);
                value = negative ? -magnitude : magnitude;
                if (p != end && *p == ',')
                    ++p;
                pos_ = p;
                return Next::Integer;
            }
        }
        pos_ = first;
        return next(item) ? Next::Item : Next::End;
    }

private:
    static std::string_view span(const char* first, const char* last)
    {
        return {first, static_cast<std::size_t>(last - first)};
    }

    const char* pos_;
    const char* end_;
};

QString Shown(std::string_view item)
{
    constexpr std::size_t MaxShown = 40;
    QString text = QString::fromUtf8(item.data(), static_cast<qsizetype>(std::min(item.size(), MaxShown)));
    if (item.size() > MaxShown)
        text += QStringLiteral("…");
    return QStringLiteral("(„%1“)").arg(text);
}

// Characters, not bytes: a UTF-8 sequence counts once.
std::size_t CharacterCount(std::string_view item)
{
    std::size_t count = 0;
    for (const char c : item)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The text of a number as the file format writes it: an optional sign,
// digits with at most one point, and an optional exponent, with blanks
// around it allowed. "." is the decimal point whatever the user's locale.
struct NumberText {
    std::string_view text; // for std::from_chars: no "+", no blanks
    bool negative = false;
    // The power of ten of the leading digit, saturated; tells an underflow
    // from an overflow when the value is out of its type's range.
    long magnitude = 0;
};

std::optional<NumberText> ScanNumber(std::string_view item)
{
    while (!item.empty() && IsSpace(item.front()))
        item.remove_prefix(1);
    while (!item.empty() && IsSpace(item.back()))
        item.remove_suffix(1);

    NumberText number;
    const char* p = item.data();
    const char* const end = p + item.size();
    if (p != end && (*p == '+' || *p == '-')) {
        number.negative = *p == '-';
        if (*p == '+')
            item.remove_prefix(1);
        ++p;
    }

    // Mantissa: at least one digit, at most one point.
    long integerDigits = 0;  // after leading zeros
    long leadingFraction = 0; // zeros after the point before the first other digit
    bool seenNonZero = false;
    bool anyDigit = false;
    for (; p != end && IsDigit(*p); ++p) {
        anyDigit = true;
        seenNonZero = seenNonZero || *p != '0';
        if (seenNonZero && integerDigits < 1'000'000)
            ++integerDigits;
    }
    if (p != end && *p == '.') {
        for (++p; p != end && IsDigit(*p); ++p) {
            anyDigit = true;
            if (!seenNonZero) {
                if (*p != '0')
                    seenNonZero = true;
                else if (leadingFraction < 1'000'000)
                    ++leadingFraction;
            }
        }
    }
    if (!anyDigit)
        return std::nullopt;

    long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        if (p == end || !IsDigit(*p))
            return std::nullopt;
        for (; p != end && IsDigit(*p); ++p) {
            if (exponent < 1'000'000)
                exponent = exponent * 10 + (*p - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (p != end)
        return std::nullopt;

    number.text = item;
    number.magnitude = (integerDigits > 0 ? integerDigits - 1 : -(leadingFraction + 1)) + exponent;
    return number;
}

// Reads the items of one file in order and keeps the first fault.
class RecordReader {
public:
    RecordReader(const QString& path, std::string_view text) : path_(path), items_(text) {}

    const ReadFailure& failure() const { return failure_; }

    bool skip() { return nextItem().has_value(); }

    bool text(QString& out)
    {
        const auto item = nextItem();
        if (!item)
            return false;
        out = QString::fromUtf8(item->data(), static_cast<qsizetype>(item->size()));
        return true;
    }

    bool single(float& out)
    {
        const auto item = nextItem();
        if (!item)
            return false;
        const auto number = ScanNumber(*item);
        if (!number)
            return fail(QStringLiteral("%1 ist keine Zahl").arg(Shown(*item)));
        // Read as a float directly: going through a double would round twice
        // and turn away the largest float's own shortest text.
        float value = 0.0f;
        const auto [end, error] = std::from_chars(number->text.data(), number->text.data() + number->text.size(), value);
        if (error == std::errc::result_out_of_range) {
            if (number->magnitude >= 0)
                return fail(QStringLiteral("%1 ist zu groß für eine Gleitkommazahl").arg(Shown(*item)));
            value = number->negative ? -0.0f : 0.0f; // too small to hold: it is 0
        } else if (error != std::errc() || end != number->text.data() + number->text.size()) {
            return fail(QStringLiteral("%1 ist keine Zahl").arg(Shown(*item)));
        }
        out = value;
        return true;
    }

    template <class Int>
    bool integer(Int& out)
    {
        constexpr auto lowest = std::numeric_limits<Int>::min();
        constexpr auto highest = std::numeric_limits<Int>::max();
        ++itemNumber_;
        std::string_view item;
        std::int64_t plain = 0;
        bool inRange = false;
        switch (items_.nextInteger(item, plain)) {
        case ItemScanner::Next::End:
            return missing();
        case ItemScanner::Next::Integer:
            inRange = plain >= lowest && plain <= highest;
            if (inRange)
                out = static_cast<Int>(plain);
            break;
        case ItemScanner::Next::Item: {
            if (!withinLength(item))
                return false;
            const auto number = ScanNumber(item);
            if (!number)
                return fail(QStringLiteral("%1 ist keine Zahl").arg(Shown(item)));
            double value = 0.0;
            const char* first = number->text.data();
            const auto [end, error] = std::from_chars(first, first + number->text.size(), value);
            if (error == std::errc::result_out_of_range)
                value = number->magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
            else if (error != std::errc())
                return fail(QStringLiteral("%1 ist keine Zahl").arg(Shown(item)));
            // A fraction in an integer field rounds to the nearest, ties to even.
            const double rounded = std::nearbyint(value);
            inRange = rounded >= lowest && rounded <= highest;
            if (inRange)
                out = static_cast<Int>(rounded);
            break;
        }
        }
        if (!inRange)
            return fail(QStringLiteral("%1 liegt außerhalb des Bereichs %2 bis %3")
                            .arg(Shown(item))
                            .arg(lowest)
                            .arg(highest));
        return true;
    }

private:
    std::optional<std::string_view> nextItem()
    {
        ++itemNumber_;
        std::string_view item;
        if (!items_.next(item)) {
            missing();
            return std::nullopt;
        }
        if (!withinLength(item))
            return std::nullopt;
        return item;
    }

    bool missing() { return fail(QStringLiteral("fehlt: die Datei endet vorher")); }

    bool withinLength(std::string_view item)
    {
        if (item.size() <= MaxItemCharacters || CharacterCount(item) <= MaxItemCharacters)
            return true;
        return fail(QStringLiteral("%1 ist länger als %2 Zeichen").arg(Shown(item)).arg(MaxItemCharacters));
    }

    bool fail(const QString& fault)
    {
        failure_ = ReadFailure{path_, itemNumber_, fault, ReadFailure::Kind::BadItem};
        return false;
    }

    const QString& path_;
    ItemScanner items_;
    int itemNumber_ = 0;
    ReadFailure failure_;
};

bool ReadRecord(RecordReader& reader, IntervalRecord& record)
{
    return reader.text(record.date) && reader.text(record.time)
        && reader.single(record.intensity) && reader.single(record.amount)
        && reader.integer(record.weatherCode1) && reader.text(record.weatherCode2)
        && reader.text(record.weatherCode3) && reader.integer(record.particleCount);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

ssize_t ReadSome(int fd, char* into, std::size_t bytes)
{
    ssize_t got = 0;
    do
        got = ::read(fd, into, bytes);
    while (got < 0 && errno == EINTR);
    return got;
}

// The whole contents of a file, read with plain system calls: opening
// through QFile costs more than reading a whole interval file does, and the
// day total opens up to 288 of them. An interval file takes one open(), one
// read() into a buffer on the stack and one close(), the least there is;
// only an empty file or one that fills the buffer is looked at further.
class FileContents {
public:
    std::string_view view() const { return {whole_ ? whole_.get() : first_, size_}; }

    bool read(const QString& path, ReadFailure& failure)
    {
        const QByteArray name = QFile::encodeName(path);
        // Without O_NONBLOCK a named pipe in the data folder would hold the
        // window until some other program writes to it.
        const Descriptor file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (file.get() < 0)
            return unopenable(path, errno, failure);
        const ssize_t got = ReadSome(file.get(), first_, sizeof first_);
        if (got < 0)
            return unopenable(path, errno, failure); // a folder ends here
        size_ = static_cast<std::size_t>(got);
        if (size_ > 0 && size_ < sizeof first_)
            return true; // a short read of an ordinary file is its end

        struct stat info {};
        if (::fstat(file.get(), &info) != 0)
            return unopenable(path, errno, failure);
        if (!S_ISREG(info.st_mode)) {
            failure = Unopenable(path, QStringLiteral("keine gewöhnliche Datei"));
            return false;
        }
        if (size_ == 0)
            return true;
        if (info.st_size > MaxIntervalFileBytes) {
            failure = TooLarge(path, info.st_size);
            return false;
        }
        return readRest(file.get(), path, static_cast<std::size_t>(info.st_size), failure);
    }

private:
    static bool unopenable(const QString& path, int error, ReadFailure& failure)
    {
        failure = Unopenable(path, qt_error_string(error));
        return false;
    }

    // Past the first buffer, up to MaxIntervalFileBytes; one byte beyond the
    // size tells a file that grew since fstat().
    bool readRest(int fd, const QString& path, std::size_t statSize, ReadFailure& failure)
    {
        constexpr auto Limit = static_cast<std::size_t>(MaxIntervalFileBytes);
        std::size_t capacity = std::min(std::max(statSize, size_) + 1, Limit + 1);
        whole_ = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(whole_.get(), first_, size_);
        for (;;) {
            if (size_ == capacity) {
                if (size_ > Limit) {
                    failure = TooLarge(path, static_cast<qint64>(size_));
                    return false;
                }
                capacity = std::min(2 * capacity, Limit + 1);
                auto larger = std::make_unique_for_overwrite<char[]>(capacity);
                std::memcpy(larger.get(), whole_.get(), size_);
                whole_ = std::move(larger);
            }
            const ssize_t got = ReadSome(fd, whole_.get() + size_, capacity - size_);
            if (got < 0)
                return unopenable(path, errno, failure);
            if (got == 0)
                return true;
            size_ += static_cast<std::size_t>(got);
        }
    }

    static constexpr std::size_t FirstReadBytes = 64 * 1024;
    char first_[FirstReadBytes];
    std::unique_ptr<char[]> whole_; // only for a file larger than first_
    std::size_t size_ = 0;
};

} // namespace

QString WeatherCodeWithoutEnclosing(const QString& item)
{
    if (item.size() < 2)
        return {};
    return item.mid(1, item.size() - 2);
}

ReadOutcome<IntervalReading> ParseIntervalFile(const QString& path, std::string_view contents)
{
    ReadOutcome<IntervalReading> outcome;
    if (contents.size() > static_cast<std::size_t>(MaxIntervalFileBytes)) {
        outcome.failure = TooLarge(path, static_cast<qint64>(contents.size()));
        return outcome;
    }

    RecordReader reader(path, contents);
    IntervalReading reading;
    if (!ReadRecord(reader, reading.record)) {
        outcome.failure = reader.failure();
        return outcome;
    }
    for (int n = 1; n <= ClassMatrix::Cells; ++n) {
        std::int32_t count = 0;
        if (!reader.integer(count)) {
            outcome.failure = reader.failure();
            return outcome;
        }
        reading.counts.setCell(ClassMatrix::CellOfFileCount(n), count);
    }
    outcome.value = std::move(reading);
    return outcome;
}

ReadOutcome<IntervalHead> ParseIntervalHead(const QString& path, std::string_view contents)
{
    ReadOutcome<IntervalHead> outcome;
    if (contents.size() > static_cast<std::size_t>(MaxIntervalFileBytes)) {
        outcome.failure = TooLarge(path, static_cast<qint64>(contents.size()));
        return outcome;
    }

    // The first four items under the same rules as the whole record, so
    // that a file bad within them is named alike by the day total and by
    // the click on its interval.
    RecordReader reader(path, contents);
    QString date;
    QString time;
    IntervalHead head;
    if (reader.text(date) && reader.text(time) && reader.single(head.intensityMmH) && reader.single(head.amountMm))
        outcome.value = head;
    else
        outcome.failure = reader.failure();
    return outcome;
}

ReadOutcome<float> ParseIntervalAmount(const QString& path, std::string_view contents)
{
    ReadOutcome<IntervalHead> head = ParseIntervalHead(path, contents);
    ReadOutcome<float> outcome;
    if (head.ok())
        outcome.value = head.value->amountMm;
    else
        outcome.failure = std::move(head.failure);
    return outcome;
}

ReadOutcome<IntervalReading> ReadIntervalFile(const QString& path)
{
    FileContents contents;
    ReadOutcome<IntervalReading> outcome;
    if (!contents.read(path, outcome.failure))
        return outcome;
    return ParseIntervalFile(path, contents.view());
}

ReadOutcome<float> ReadIntervalAmount(const QString& path)
{
    FileContents contents;
    ReadOutcome<float> outcome;
    if (!contents.read(path, outcome.failure))
        return outcome;
    return ParseIntervalAmount(path, contents.view());
}

} // namespace tropolux
