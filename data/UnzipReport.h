#pragma once

// What Info-ZIP UnZip says while it extracts, read member by member. Its
// report is the only word on whether a file it wrote is whole: a member that
// fails its checksum, ends early or could not be written still leaves a file
// behind.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>

namespace tropolux {

class UnzipReport {
public:
    // `output`: UnZip's standard output and error as one stream, run with
    // LC_ALL=C; `stagingPrefix`: what stands before each member's name in it,
    // e.g. "STAGING/". The report is read once and indexed by member name,
    // so asking about each of 50,000 members stays cheap.
    UnzipReport(const QByteArray& output, const QByteArray& stagingPrefix);

    // The empty text when UnZip unpacked `name` and it passed its checks,
    // else the German reason why the file it left must not be taken.
    QString verdictOf(const QByteArray& name) const;

    // Members that UnZip did not unpack at all, with the German reason:
    // those it skipped, those whose file it could not create.
    const QMap<QByteArray, QString>& notUnpacked() const { return notUnpacked_; }

private:
    struct Verdict {
        bool unpacked = false;
        bool link = false;
        QString fault;
    };
    QHash<QByteArray, Verdict> verdicts_;
    QMap<QByteArray, QString> notUnpacked_;
};

// The German reason for what a fault line of UnZip's says of a member.
QString UnzipFaultReason(const QByteArray& fault);

// UnZip's exit code when a file could not be created or written: a full
// disk, or a file that reached the bound on the size of what it writes.
inline constexpr int UnzipWriteFailure = 50;

// The German message for an exit code of Info-ZIP UnZip, or the empty text
// when the code means the day's files are there or the day had none.
// `diskFull`: whether the disk had no room left, which UnZip's code alone
// does not tell.
QString UnzipExitMessage(int exitCode, const QString& archiveName, bool diskFull = false);

// Why a member that UnZip never reached is missing, by its exit code, in a
// few German words ("der Datenträger ist voll").
QString UnzipStopReason(int exitCode, bool diskFull = false);

} // namespace tropolux
