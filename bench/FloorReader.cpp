/*
 * Splits a file's text into items and turns them into a reading or a sum. ReadInto fills a stack
 * buffer, and Items walks it forward only, so fields must be asked for in file order. Parse takes
 * the whole record, while SumAmounts stops at the fourth item.
 */
#include "FloorReader.h"

#include <charconv>

#include <fcntl.h>
#include <unistd.h>

namespace floorreader {

namespace {

constexpr std::size_t BufferBytes = 64 * 1024;

class Items {
public:
    explicit Items(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // A run of separators counts as one, so CR LF needs no care of its own and an empty field
    // yields no item. Leading spaces must go because from_chars accepts none.
    bool next(std::string_view& item)
    {
        while (p_ != end_ && (*p_ == ',' || *p_ == '\r' || *p_ == '\n' || *p_ == ' '))
            ++p_;
        if (p_ == end_)
            return false;
        const char* first = p_;
        while (p_ != end_ && *p_ != ',' && *p_ != '\r' && *p_ != '\n')
            ++p_;
        item = {first, static_cast<std::size_t>(p_ - first)};
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
            item = item.substr(1, item.size() - 2);
        return true;
    }

    template <class T>
    bool number(T& value)
    {
        std::string_view item;
        if (!next(item))
            return false;
        // The result tells only that an item was there: where it is no number, from_chars leaves
        // value as it was.
        std::from_chars(item.data(), item.data() + item.size(), value);
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

// The whole file with one read(); 0 bytes when it cannot be opened.
std::size_t ReadInto(const std::string& path, char* buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    const ssize_t got = ::read(fd, buffer, BufferBytes);
    ::close(fd);
    // A failed read() gives -1, which the cast alone would turn into a huge size.
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

} // namespace

bool Parse(std::string_view text, Reading& reading)
{
    Items items(text);
    bool ok = items.next(reading.date) && items.next(reading.time) && items.number(reading.intensity)
        && items.number(reading.amount) && items.number(reading.weatherCode1)
        && items.next(reading.weatherCode2) && items.next(reading.weatherCode3)
        && items.number(reading.particleCount);
    for (std::size_t n = 0; ok && n < reading.counts.size(); ++n)
        ok = items.number(reading.counts[n]);
    return ok;
}

bool ReadFile(const std::string& path, Reading& reading)
{
    char buffer[BufferBytes];
    const std::size_t size = ReadInto(path, buffer);
    return size > 0 && Parse({buffer, size}, reading);
}

float SumAmounts(const std::vector<std::string>& paths)
{
    float sum = 0.0f;
    char buffer[BufferBytes];
    for (const std::string& path : paths) {
        const std::size_t size = ReadInto(path, buffer);
        Items items({buffer, size});
        std::string_view skipped;
        float amount = 0.0f;
        // Passes over date, time and intensity. An unreadable file has size 0, yields no item and
        // adds nothing.
        if (items.next(skipped) && items.next(skipped) && items.next(skipped) && items.number(amount))
            sum += amount;
    }
    return sum;
}

} // namespace floorreader
