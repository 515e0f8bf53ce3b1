#include "export/OutputFile.h"

#include "data/Printable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tropolux {

namespace {

// What a node that is no regular file is, for a message.
QString KindOf(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return QStringLiteral("ein Ordner");
    case S_IFLNK:
        return QStringLiteral("eine symbolische Verknüpfung");
    case S_IFIFO:
        return QStringLiteral("eine benannte Pipe (FIFO)");
    case S_IFCHR:
    case S_IFBLK:
        return QStringLiteral("eine Gerätedatei");
    case S_IFSOCK:
        return QStringLiteral("ein Socket");
    default:
        return QStringLiteral("etwas Unbekanntes");
    }
}

// The problem with what `info` says is at the output's name; `meanwhile`
// when it has appeared since the export began.
QString NodeProblem(const QString& output, const struct stat& info, bool replace, bool meanwhile)
{
    const QString shown = PrintableName(output);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("„%1“ ist %2%3, keine gewöhnliche Datei; an ihre Stelle wird nichts geschrieben.")
            .arg(shown, meanwhile ? QStringLiteral("inzwischen ") : QString(), KindOf(info.st_mode));
    if (replace)
        return {};
    return meanwhile ? QStringLiteral("„%1“ gibt es inzwischen; sie wird nicht überschrieben.").arg(shown)
                     : QStringLiteral("„%1“ gibt es schon; sie wird nicht überschrieben (--force erlaubt es).").arg(shown);
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QByteArray ProcPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// ".NAME.XXXXXX" with six random letters and digits; a long name is cut so
// that the whole stays within a file name's 255 bytes.
QByteArray HiddenName(const QByteArray& name)
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray hidden = '.' + name.left(240) + '.';
    for (int i = 0; i < 6; ++i)
        hidden += Letters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof Letters - 1))];
    return hidden;
}

// Copies the whole of `from` to `to`, in the kernel where it can.
bool CopyAll(int from, int to)
{
    loff_t in = 0;
    loff_t out = 0;
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, std::size_t{1} << 30, 0);
        if (copied > 0)
            continue;
        if (copied == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            return false;
        break; // a file system or kernel without it: read and write
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), in);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(got - done), out);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return false;
            done += put;
            out += put;
        }
        in += got;
    }
}

} // namespace

QString OutputNameProblem(const QString& output, bool replace)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(output).constData(), &info) != 0)
        return {}; // nothing there, or a folder that cannot be looked into: creating the file will tell
    return NodeProblem(output, info, replace, false);
}

OutputFile::OutputFile(const QString& output, std::function<void(const QString&)> hidden)
    : output_(output),
      folder_(QFileInfo(output).absolutePath()),
      name_(QFile::encodeName(QFileInfo(output).fileName())),
      hidden_(std::move(hidden))
{
}

OutputFile::~OutputFile()
{
    removeHidden();
    for (const int fd : {scratch_, fd_, dir_})
        if (fd >= 0)
            ::close(fd);
}

bool OutputFile::create(Writer writer, QString& failure)
{
    const auto fail = [&](int error) {
        failure = QStringLiteral("„%1“ lässt sich nicht anlegen: %2.").arg(PrintableName(output_), qt_error_string(error));
        return false;
    };
    dir_ = ::open(QFile::encodeName(folder_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0)
        return fail(errno);
    fd_ = ::openat(dir_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR)
        return fail(errno);
    // linkat() reaches the unnamed file through /proc; without it, too,
    // the file is written the old way.
    struct stat info {};
    unnamed_ = fd_ >= 0 && ::stat(ProcPath(fd_).constData(), &info) == 0;
    if (!unnamed_) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = createHidden();
        if (fd_ < 0)
            return fail(errno);
    }
    if (writer == Writer::Descriptor)
        return true;
    // The netCDF library reaches HDF5, which takes the real path of the
    // name it is given: of "/proc/self/fd/N" that is "/folder/#123
    // (deleted)", which it cannot open, so nc_create refuses the unnamed
    // file. It writes to a hidden file instead, whose name goes as soon as
    // the library has opened it (opened()), and which is copied into the
    // unnamed file at the end (closed()): even SIGKILL leaves nothing but in
    // the milliseconds that the library takes to open it.
    if (unnamed_) {
        scratch_ = createHidden();
        if (scratch_ < 0)
            return fail(errno);
    }
    writerPath_ = QDir(folder_).filePath(QFile::decodeName(hiddenName_));
    return true;
}

void OutputFile::opened()
{
    if (scratch_ >= 0)
        removeHidden();
}

bool OutputFile::closed(QString& failure)
{
    if (scratch_ < 0)
        return true;
    const bool copied = CopyAll(scratch_, fd_);
    const int error = errno;
    ::close(scratch_);
    scratch_ = -1;
    if (!copied)
        failure = writeFailure(error);
    return copied;
}

bool OutputFile::place(bool replace, QString& failure)
{
    if (::fsync(fd_) != 0) {
        failure = writeFailure(errno);
        return false;
    }
    ::fchmod(fd_, NewFileMode());
    return unnamed_ ? placeUnnamed(replace, failure) : placeHidden(replace, failure);
}

bool OutputFile::placeUnnamed(bool replace, QString& failure)
{
    // No replace: a file that has appeared since the check stays.
    if (::linkat(AT_FDCWD, ProcPath(fd_).constData(), dir_, name_.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST) {
        failure = QStringLiteral("„%1“ ließ sich nicht anlegen: %2.").arg(PrintableName(output_), qt_error_string(errno));
        return false;
    }
    if (!replace) {
        failure = presentProblem(false);
        return false;
    }
    // Only rename() replaces at once, and only a file with a name.
    if (!linkUnderHiddenName()) {
        failure = QStringLiteral("„%1“ ließ sich nicht anlegen: %2.").arg(PrintableName(output_), qt_error_string(errno));
        return false;
    }
    failure = presentProblem(true);
    if (failure.isEmpty() && ::renameat(dir_, hiddenName_.constData(), dir_, name_.constData()) != 0)
        failure = QStringLiteral("„%1“ ließ sich nicht ersetzen: %2.").arg(PrintableName(output_), qt_error_string(errno));
    if (!failure.isEmpty()) {
        removeHidden();
        return false;
    }
    hiddenName_.clear();
    if (hidden_)
        hidden_(QString());
    return true;
}

bool OutputFile::placeHidden(bool replace, QString& failure)
{
    int status = 0;
    if (replace) {
        failure = presentProblem(true);
        if (!failure.isEmpty())
            return false;
        status = ::renameat(dir_, hiddenName_.constData(), dir_, name_.constData());
    } else {
        status = ::renameat2(dir_, hiddenName_.constData(), dir_, name_.constData(), RENAME_NOREPLACE);
        if (status != 0 && (errno == EINVAL || errno == ENOSYS)) {
            status = ::linkat(dir_, hiddenName_.constData(), dir_, name_.constData(), 0);
            if (status == 0)
                ::unlinkat(dir_, hiddenName_.constData(), 0);
        }
    }
    if (status != 0) {
        failure = errno == EEXIST ? presentProblem(false)
                                  : QStringLiteral("„%1“ ließ sich nicht anlegen: %2.").arg(PrintableName(output_), qt_error_string(errno));
        return false;
    }
    hiddenName_.clear();
    if (hidden_)
        hidden_(QString());
    return true;
}

QString OutputFile::presentProblem(bool replace) const
{
    struct stat info {};
    if (::fstatat(dir_, name_.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return NodeProblem(output_, info, replace, true);
}

QString OutputFile::writeFailure(int error) const
{
    return QStringLiteral("„%1“ ließ sich nicht schreiben: %2.").arg(PrintableName(output_), qt_error_string(error));
}

int OutputFile::createHidden()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = HiddenName(name_);
        const int fd = ::openat(dir_, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd >= 0) {
            hiddenName_ = name;
            if (hidden_)
                hidden_(QDir(folder_).filePath(QFile::decodeName(name)));
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

bool OutputFile::linkUnderHiddenName()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = HiddenName(name_);
        if (::linkat(AT_FDCWD, ProcPath(fd_).constData(), dir_, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            hiddenName_ = name;
            if (hidden_)
                hidden_(QDir(folder_).filePath(QFile::decodeName(name)));
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void OutputFile::removeHidden()
{
    if (hiddenName_.isEmpty())
        return;
    ::unlinkat(dir_, hiddenName_.constData(), 0);
    hiddenName_.clear();
    if (hidden_)
        hidden_(QString());
}

} // namespace tropolux
