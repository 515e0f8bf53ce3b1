#include "data/Cleanup.h"

#include "data/DayIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tropolux {

QStringList DeleteIntervalFiles(const QString& dataDir)
{
    const QDir dir(dataDir);
    // System brings in broken links, which must go like the others.
    const QFileInfoList entries = dir.entryInfoList({AllIntervalFilesPattern()},
                                                    QDir::AllEntries | QDir::System | QDir::Hidden
                                                        | QDir::NoDotAndDotDot);
    QStringList failures;
    for (const QFileInfo& entry : entries) {
        if (!entry.isSymLink() && !entry.isFile())
            continue;
        QFile file(entry.absoluteFilePath());
        // QFile::remove unlinks: a link goes, its target stays.
        if (!file.remove())
            failures << QStringLiteral("„%1“: %2").arg(entry.absoluteFilePath(), file.errorString());
    }
    return failures;
}

} // namespace tropolux
