#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tropolux {

// Whether `folder` is one that programs are installed into and that belongs
// to the system or a package, not to the user: /usr/bin, /opt/…, or the bin
// folder of any installation that carries our desktop entry beside it (a
// package unpacked into a scratch root is laid out the same way).
bool IsSystemProgramFolder(const QString& folder);

// The folder into which a run extracts its interval files and from which it
// deletes them at the end. As the viewer has always done, that is the
// program's own folder when the program runs from a folder the user may
// write and that is nobody else's: a build folder, a portable copy. The user
// must own it and nobody else may write it or the folders above it, so that
// no other user can plant, swap or move anything in it. It is a private
// folder made for the run (mode 0700, under the user's runtime folder or
// the temporary folder) when the program's folder belongs to the system,
// cannot be written, may be written by others, holds a claim that is no
// regular file of the user's, or is already the data folder of another
// running viewer, whose files this run must neither list nor delete.
//
// A run may end without its clean-up (kill -9, a crash, a power cut). What it
// left is found again by its claim: the program folder's claim and the lock
// inside each private folder name a process, and once that process is gone,
// the next viewer removes its interval files, staging folders and private
// folder before it starts its own work. A live viewer's files are never
// touched.
class DataFolder {
public:
    explicit DataFolder(const QString& programDir);
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // Ends with "/"; empty when not even a private folder could be made.
    const QString& path() const { return path_; }
    bool isPrivate() const { return private_ != nullptr; }

    // Gives up the folder at the end of the run: a private folder goes with
    // everything left in it, the program folder's claim is released.
    void release();

    // German lines naming what a dead run left and this one could not
    // remove; empty when all went.
    const QStringList& recoveryFailures() const { return recoveryFailures_; }

private:
    void removeDeadPrivateFolders(const QString& base);

    QString path_;
    std::unique_ptr<QLockFile> claim_;
    std::unique_ptr<QTemporaryDir> private_;
    QStringList recoveryFailures_;
};

// The name that staging folders of the extraction start with; they are
// hidden in the data folder and belong to whoever holds its claim.
inline constexpr const char* StagingFolderPrefix = ".Tropolux-Entpacken-";

// The desktop entry's file name, by which an installation is recognised.
inline constexpr const char* DesktopEntryName = "de.auenwiese.Tropolux.desktop";

} // namespace tropolux
