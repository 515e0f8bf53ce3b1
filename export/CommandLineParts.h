#pragma once

// What the commands without a window ("tropolux export", "tropolux
// summary") share: printing in printable form, a progress bar on the
// terminal, and the days asked for by --from and --to.

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class QCommandLineOption;
class QCommandLineParser;

namespace tropolux {

// The parser's help with the exit statuses that export and summary share.
QString CommandHelpText(const QCommandLineParser& parser, const QString& executable);

void Print(std::FILE* stream, const QString& text);

// A sub-command's line ("tropolux export …", "tropolux summary …") as far
// as they read it alike: refused with the reason and a pointer to the
// help, the help when asked, and the one archive.
class CommandStart {
public:
    CommandStart(const QStringList& arguments, QString command);
    // Parses the line; the archive, or nothing when the line is done with
    // (status() then says how).
    std::optional<QString> archive(QCommandLineParser& parser, const QStringList& arguments);
    // Says why the line is refused, on standard error; ExportFailed.
    int refuse(const QString& why);
    int status() const { return status_; }
    const QString& executable() const { return executable_; }

private:
    QString executable_;
    QString command_;
    int status_ = 0;
};

// A message for the terminal, line by line in printable form: names come
// from the archive, the command line and the file system, and an escape
// sequence among them must not reach the terminal as one. The library
// shows names printable already (from their bytes, which only it has);
// this holds for whatever else a message quotes.
void Say(std::FILE* stream, const QString& message);

// A bar on one terminal line, redrawn only when its tenth of a per cent
// changes: years of days would otherwise write more to the terminal than
// the export writes to its file.
class ProgressBar {
public:
    explicit ProgressBar(bool shown) : shown_(shown) {}
    void day(qsizetype done, qsizetype total);
    // Clears the bar's line for a message or the end.
    void clear();

private:
    bool shown_;
    bool drawn_ = false;
    int permille_ = -1;
};

// The process as a long run over an archive wants it, set once before it
// starts: the heap kept, the time zone named once, and a signal that ends
// the run taking the hidden file of its output along (KeepHiddenPath).
void PrepareProcessForCommand();
// The hidden file of the output, while there is one (ExportProgress::hidden).
void KeepHiddenPath(const QString& path);

// The days asked for; an end not asked for stays invalid.
struct AskedDays {
    QDate from;
    QDate to;
};

// Reads --from and --to; empty when they name days in order, else why not.
QString ReadDays(const QCommandLineParser& parser, const QCommandLineOption& from, const QCommandLineOption& to,
                 AskedDays& days);

} // namespace tropolux
