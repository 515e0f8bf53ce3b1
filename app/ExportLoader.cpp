/*
 * Finds the export module in a short list of folders, loads it and hands out the table its entry
 * function returns. The first success is kept in a static and returned from then on, under a
 * mutex.
 */
#include "app/ExportLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

namespace tropolux {

// `problem` must not be null: it is written when no folder yields the module, and left alone on
// success.
const ExportModule* LoadExportModule(QString* problem)
{
    // The window's workers and its own thread may ask at once.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    // Only success is remembered; after a failure the next call searches again.
    static const ExportModule* loaded = nullptr;
    if (loaded)
        return loaded;

    QStringList folders;
    if (const QByteArray chosen = qgetenv("TROPOLUX_EXPORT_MODULE_DIR"); !chosen.isEmpty())
        folders << QFile::decodeName(chosen);
    const QDir program(QCoreApplication::applicationDirPath());
    folders << program.path() << program.filePath(QStringLiteral(TROPOLUX_MODULE_FROM_PROGRAM));
    QStringList failures;
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(ExportModuleFile));
        if (!QFileInfo(path).isFile())
            continue;
        // Never unloaded: the export's libraries stay until the program ends.
        QLibrary library(path);
        // Missing symbols thus show at loading, not in the middle of an export.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        using Entry = const ExportModule* (*)();
        if (const auto entry = reinterpret_cast<Entry>(library.resolve(ExportModuleEntry))) {
            loaded = entry();
            return loaded;
        }
        // A file that does not load does not end the search.
        failures << library.errorString();
    }
    *problem = failures.isEmpty()
        ? QStringLiteral("Das Exportmodul „%1“ fehlt; Tropolux ist unvollständig installiert.")
              .arg(QString::fromLatin1(ExportModuleFile))
        : QStringLiteral("Das Exportmodul lässt sich nicht laden: %1").arg(failures.join(QStringLiteral("; ")));
    return nullptr;
}

} // namespace tropolux
