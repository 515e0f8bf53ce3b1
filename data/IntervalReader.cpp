#include "data/IntervalReader.h"

#include <QFile>
#include <QIODevice>

#include <charconv>
#include <cmath>
#include <limits>

namespace tropolux {

QString ReadFailure::message() const
{
    if (item == 0)
        return QStringLiteral("Die Intervalldatei „%1“ lässt sich nicht öffnen: %2.").arg(path, fault);
    return QStringLiteral("Die Intervalldatei „%1“ ist fehlerhaft: Eintrag %2 %3.")
        .arg(path)
        .arg(item)
        .arg(fault);
}

namespace {

// Splits an interval file into items, reading it as far as asked and no
// further. An item ends at a comma or a line end; blanks before it are
// skipped; a double-quoted item keeps its commas and loses its quotes. A comma
// at the end of a line and empty lines make no items of their own, so writers
// may end their lines either way.
class ItemScanner {
public:
    explicit ItemScanner(QIODevice& in) : in_(in) {}

    // The next item, or nothing at the end of the file.
    std::optional<QByteArray> next()
    {
        skipBlanks();
        skipLineEnds();
        if (peek() < 0)
            return std::nullopt;

        QByteArray item;
        if (peek() == '"') {
            ++pos_;
            for (int c = peek(); c >= 0 && c != '"'; c = peek()) {
                item += static_cast<char>(c);
                ++pos_;
            }
            if (peek() == '"')
                ++pos_;
            // Whatever stands between the closing quote and the separator
            // is not part of the item.
            for (int c = peek(); c >= 0 && !isSeparator(c); c = peek())
                ++pos_;
        } else {
            for (int c = peek(); c >= 0 && !isSeparator(c); c = peek()) {
                item += static_cast<char>(c);
                ++pos_;
            }
        }
        consumeSeparator();
        return item;
    }

private:
    static bool isSeparator(int c) { return c == ',' || isLineEnd(c); }
    static bool isLineEnd(int c) { return c == '\n' || c == '\r'; }
    static bool isBlank(int c) { return c == ' ' || c == '\t'; }

    // The character at the read position, or -1 at the end of the file.
    int peek()
    {
        if (pos_ >= buffer_.size()) {
            buffer_ = in_.read(ChunkBytes);
            pos_ = 0;
            if (buffer_.isEmpty())
                return -1;
        }
        return static_cast<unsigned char>(buffer_[pos_]);
    }

    void skipBlanks()
    {
        while (isBlank(peek()))
            ++pos_;
    }

    void skipLineEnds()
    {
        while (isLineEnd(peek())) {
            ++pos_;
            skipBlanks();
        }
    }

    void consumeSeparator()
    {
        if (peek() == ',') {
            ++pos_;
            skipBlanks();
        }
        // A comma that ends its line separates once, not twice.
        skipLineEnds();
    }

    static constexpr qint64 ChunkBytes = 16 * 1024;
    QIODevice& in_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
};

QString Shown(const QByteArray& item)
{
    constexpr qsizetype MaxShown = 40;
    QString text = QString::fromUtf8(item.left(MaxShown));
    if (item.size() > MaxShown)
        text += QStringLiteral("…");
    return QStringLiteral("(„%1“)").arg(text);
}

// A number written with "." as the decimal point, whatever the user's locale.
std::optional<double> ParseNumber(const QByteArray& item)
{
    QByteArray text = item.trimmed();
    if (text.startsWith('+'))
        text.remove(0, 1);
    if (text.isEmpty())
        return std::nullopt;
    double value = 0.0;
    const char* first = text.constData();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (end != last)
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<double>::infinity() * (text.startsWith('-') ? -1 : 1);
    if (error != std::errc())
        return std::nullopt;
    return value;
}

class RecordReader {
public:
    RecordReader(const QString& path, QIODevice& in) : path_(path), items_(in) {}

    const ReadFailure& failure() const { return failure_; }

    bool text(QString& out)
    {
        const auto item = nextItem();
        if (!item)
            return false;
        out = QString::fromUtf8(*item);
        return true;
    }

    bool single(float& out)
    {
        const auto item = nextItem();
        if (!item)
            return false;
        const auto value = ParseNumber(*item);
        if (!value || std::isnan(*value))
            return fail(QStringLiteral("%1 ist keine Zahl").arg(Shown(*item)));
        if (std::isinf(*value) || std::fabs(*value) > std::numeric_limits<float>::max())
            return fail(QStringLiteral("%1 ist zu groß für eine Gleitkommazahl").arg(Shown(*item)));
        out = static_cast<float>(*value);
        return true;
    }

    template <class Int>
    bool integer(Int& out)
    {
        const auto item = nextItem();
        if (!item)
            return false;
        const auto value = ParseNumber(*item);
        if (!value || std::isnan(*value))
            return fail(QStringLiteral("%1 ist keine Zahl").arg(Shown(*item)));
        // A fraction in an integer field rounds to the nearest, ties to even.
        const double rounded = std::nearbyint(*value);
        constexpr auto lowest = std::numeric_limits<Int>::min();
        constexpr auto highest = std::numeric_limits<Int>::max();
        if (!(rounded >= lowest && rounded <= highest))
            return fail(QStringLiteral("%1 liegt außerhalb des Bereichs %2 bis %3")
                            .arg(Shown(*item))
                            .arg(lowest)
                            .arg(highest));
        out = static_cast<Int>(rounded);
        return true;
    }

private:
    std::optional<QByteArray> nextItem()
    {
        ++itemNumber_;
        auto item = items_.next();
        if (!item)
            fail(QStringLiteral("fehlt: die Datei endet vorher"));
        return item;
    }

    bool fail(const QString& fault)
    {
        failure_ = ReadFailure{path_, itemNumber_, fault};
        return false;
    }

    QString path_;
    ItemScanner items_;
    int itemNumber_ = 0;
    ReadFailure failure_;
};

bool Open(QFile& file, ReadFailure& failure)
{
    if (file.open(QIODevice::ReadOnly))
        return true;
    failure = ReadFailure{file.fileName(), 0, file.errorString()};
    return false;
}

bool ReadRecord(RecordReader& reader, IntervalRecord& record)
{
    return reader.text(record.date) && reader.text(record.time)
        && reader.single(record.intensity) && reader.single(record.amount)
        && reader.integer(record.weatherCode1) && reader.text(record.weatherCode2)
        && reader.text(record.weatherCode3) && reader.integer(record.particleCount);
}

} // namespace

ReadOutcome<IntervalReading> ReadIntervalFile(const QString& path)
{
    ReadOutcome<IntervalReading> outcome;
    QFile file(path);
    if (!Open(file, outcome.failure))
        return outcome;

    RecordReader reader(path, file);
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

ReadOutcome<float> ReadIntervalAmount(const QString& path)
{
    ReadOutcome<float> outcome;
    QFile file(path);
    if (!Open(file, outcome.failure))
        return outcome;

    RecordReader reader(path, file);
    QString ignored;
    float amount = 0.0f;
    if (reader.text(ignored) && reader.text(ignored) && reader.text(ignored) && reader.single(amount))
        outcome.value = amount;
    else
        outcome.failure = reader.failure();
    return outcome;
}

} // namespace tropolux
