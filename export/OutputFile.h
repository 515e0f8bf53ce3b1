#pragma once

// The file that an export writes: it appears under its name whole or not at
// all, and never in the place of anything but a regular file.
//
// Where the file system allows it, the file has no name while it is written
// (O_TMPFILE in the output's folder): a process ended on the way, even by
// SIGKILL, leaves nothing behind. linkat() gives it its name at the end and
// never replaces what has appeared there meanwhile; only a regular file is
// replaced, when asked to, by a rename from a hidden name that exists for
// microseconds. Elsewhere the file is a hidden ".NAME.XXXXXX" beside the
// output, renamed at the end, which a program ended by a signal removes.

#include <QByteArray>
#include <QString>

#include <functional>

namespace tropolux {

// A German message when `output` must not be written over: something other
// than a regular file is there (a folder, a FIFO, a device, a socket, a
// symbolic link, which is not followed), or a regular file and `replace` is
// false. Empty when nothing is there or it may be replaced.
QString OutputNameProblem(const QString& output, bool replace);

class OutputFile {
public:
    // How the writer reaches the file.
    enum class Writer {
        Descriptor, // it writes to descriptor()
        Name,       // it opens path() itself, as the netCDF library does
    };

    // `output` as the user named it: every message names it so, never the
    // file that is not yet it. `hidden` is told the path of a hidden file
    // while there is one, and an empty path once there is none, so that a
    // signal handler can remove it.
    OutputFile(const QString& output, std::function<void(const QString& path)> hidden);
    ~OutputFile(); // removes whatever has not been placed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file in the output's folder.
    bool create(Writer writer, QString& failure);
    int descriptor() const { return fd_; }
    const QString& path() const { return writerPath_; }
    // For Writer::Name, once the writer has opened path() and once it has
    // closed it again.
    void opened();
    bool closed(QString& failure);

    // Puts what is written on the disk, gives it the permissions a new file
    // gets (0666 less the umask) and its name. A regular file there is
    // replaced only with `replace`; anything else never. Looks again at what
    // is there right before, for it may have changed since the start.
    bool place(bool replace, QString& failure);

private:
    int createHidden();
    bool linkUnderHiddenName();
    void removeHidden();
    bool placeUnnamed(bool replace, QString& failure);
    bool placeHidden(bool replace, QString& failure);
    QString presentProblem(bool replace) const;
    QString writeFailure(int error) const;

    QString output_;
    QString folder_;
    QByteArray name_; // in folder_
    std::function<void(const QString&)> hidden_;
    int dir_ = -1;
    int fd_ = -1;
    bool unnamed_ = false;
    int scratch_ = -1;        // what a Writer::Name writes into, copied to fd_ at the end
    QByteArray hiddenName_;   // a hidden file in folder_ while there is one
    QString writerPath_;
};

} // namespace tropolux
