#include "data/UnzipReport.h"

#include "data/Printable.h"

#include <QDir>
#include <QList>

#include <algorithm>

namespace tropolux {

namespace {

// Exit codes of Info-ZIP UnZip.
constexpr int UnzipFine = 0;
constexpr int UnzipWarnings = 1;         // e.g. "../" stripped from a member name
constexpr int UnzipFormatError = 2;      // some members damaged, the others extracted
constexpr int UnzipSevereFormatError = 3;
constexpr int UnzipFirstMemoryError = 4; // 4 to 8: not enough memory at some stage
constexpr int UnzipLastMemoryError = 8;
constexpr int UnzipArchiveNotFound = 9;
constexpr int UnzipBadOptions = 10;
constexpr int UnzipNoMatchingMembers = 11;
constexpr int UnzipDiskFull = UnzipWriteFailure; // also when a file cannot be created at all
constexpr int UnzipEarlyEnd = 51;
constexpr int UnzipInterrupted = 80;
constexpr int UnzipUnsupported = 81;
constexpr int UnzipBadPassword = 82;

// The member's name at the start of `rest`: UnZip puts two blanks after it,
// and a fault, if any, after those.
QByteArray NameIn(const QByteArray& rest)
{
    const qsizetype gap = rest.indexOf("  ");
    return gap < 0 ? rest : rest.left(gap);
}

QString CreateFailureReason(const QByteArray& systemText)
{
    if (systemText.contains("name too long"))
        return QStringLiteral("Name zu lang für das Dateisystem");
    if (systemText.contains("No space left"))
        return QStringLiteral("Datenträger voll");
    return QStringLiteral("ließ sich nicht anlegen (%1)").arg(PrintableName(systemText));
}

} // namespace

// UnZip writes "VERBing: PATH  " before it unpacks a member and ends that
// line once the member has passed its checksum. What goes wrong with the
// member follows on the same line (" bad CRC …") or on lines of its own
// ("  error:  invalid compressed data to inflate"); a member it does not
// unpack at all gets "skipping: NAME  reason", one whose file it cannot make
// "error:  cannot create PATH" with the system's reason on the next line.
// Other unindented lines concern the archive as a whole.
UnzipReport::UnzipReport(const QByteArray& output, const QByteArray& stagingPrefix)
{
    const auto withoutPrefix = [&stagingPrefix](const QByteArray& path) {
        return path.startsWith(stagingPrefix) ? path.mid(stagingPrefix.size()) : path;
    };
    const QList<QByteArray> pieces = output.split('\n');
    // The member whose line is still open, and its faults so far.
    Verdict* current = nullptr;
    bool currentEnded = false;
    QList<QByteArray> currentFaults;
    QByteArray currentAfter;
    QByteArray currentVerb;
    const auto settle = [&] {
        if (!current)
            return;
        if (currentVerb == "linking")
            current->link = true;
        else if (!currentAfter.isEmpty() || currentVerb == "skipping")
            current->fault = UnzipFaultReason(currentAfter);
        else if (!currentFaults.isEmpty())
            current->fault = UnzipFaultReason(currentFaults.first());
        else if (!currentEnded)
            current->fault = QStringLiteral("unvollständig entpackt");
        else
            current->unpacked = true;
        current = nullptr;
    };

    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QByteArray& piece = pieces[i];
        const QByteArray text = piece.trimmed();
        if (text.startsWith("finishing deferred symbolic links:"))
            break; // only the links themselves follow
        if (text.startsWith("error:  cannot create ")) {
            settle();
            const QByteArray name = withoutPrefix(text.mid(qsizetype(sizeof "error:  cannot create ") - 1));
            const QByteArray why = i + 1 < pieces.size() ? pieces[i + 1].trimmed() : QByteArray();
            notUnpacked_.insert(name, CreateFailureReason(why));
            continue;
        }
        const qsizetype colon = text.indexOf(": ");
        const QByteArray verb = colon > 0 ? text.left(colon) : QByteArray();
        const bool memberLine = verb.endsWith("ing") && verb != "warning"
            && std::all_of(verb.begin(), verb.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        if (memberLine) {
            settle();
            const QByteArray rest = withoutPrefix(text.mid(colon + 2));
            const QByteArray name = NameIn(rest);
            if (verb == "creating")
                continue; // a folder
            if (verb == "skipping")
                notUnpacked_.insert(name, UnzipFaultReason(rest.mid(name.size())));
            current = &verdicts_[name];
            currentVerb = verb;
            currentAfter = rest.mid(name.size()).trimmed();
            currentFaults.clear();
            currentEnded = i + 1 < pieces.size();
            continue;
        }
        if (!current)
            continue;
        const bool indentedError = piece.startsWith("  error") || piece.startsWith("\terror");
        if (indentedError || text.contains("is probably truncated") || text.contains("write error"))
            currentFaults.append(text);
    }
    settle();
}

QString UnzipReport::verdictOf(const QByteArray& name) const
{
    const auto found = verdicts_.constFind(name);
    if (found == verdicts_.cend())
        return QStringLiteral("nicht als fehlerfrei gemeldet");
    if (found->link)
        return QStringLiteral("symbolischer Verweis");
    if (!found->fault.isEmpty())
        return found->fault;
    return found->unpacked ? QString() : QStringLiteral("nicht als fehlerfrei gemeldet");
}

QString UnzipFaultReason(const QByteArray& fault)
{
    if (fault.contains("bad CRC"))
        return QStringLiteral("Prüfsumme falsch");
    if (fault.contains("method") || fault.contains("compat."))
        return QStringLiteral("Kompressionsverfahren nicht unterstützt");
    if (fault.contains("password") || fault.contains("encrypt"))
        return QStringLiteral("verschlüsselt");
    if (fault.contains("not enough memory"))
        return QStringLiteral("zu wenig Arbeitsspeicher");
    if (fault.contains("truncated") || fault.contains("write error"))
        return QStringLiteral("unvollständig geschrieben");
    return QStringLiteral("Daten beschädigt");
}

QString UnzipExitMessage(int exitCode, const QString& archiveName, bool diskFull)
{
    switch (exitCode) {
    case UnzipFine:
    case UnzipWarnings:
    case UnzipNoMatchingMembers:
        return {};
    case UnzipArchiveNotFound:
        return QStringLiteral("Das Archiv „%1“ wurde im Ordner „%2“ nicht gefunden oder ist "
                              "kein lesbares Zip-Archiv.")
            .arg(archiveName, PrintableName(QDir::toNativeSeparators(QDir::currentPath())));
    case UnzipFormatError:
    case UnzipSevereFormatError:
    case UnzipEarlyEnd:
        return QStringLiteral("Das Archiv „%1“ ist beschädigt; es ließ sich nicht vollständig entpacken.")
            .arg(archiveName);
    case UnzipDiskFull:
        return diskFull ? QStringLiteral("Beim Entpacken aus „%1“ ließen sich nicht alle Dateien schreiben: "
                                         "der Datenträger ist voll.")
                              .arg(archiveName)
                        : QStringLiteral("Beim Entpacken aus „%1“ ließen sich nicht alle Dateien schreiben: "
                                         "eine Datei ließ sich nicht anlegen oder schreiben.")
                              .arg(archiveName);
    case UnzipUnsupported:
        return QStringLiteral("Das Archiv „%1“ verwendet ein Kompressionsverfahren oder eine "
                              "Verschlüsselung, die das Entpackprogramm nicht kennt.")
            .arg(archiveName);
    case UnzipBadPassword:
        return QStringLiteral("Die Einträge des Tages in „%1“ sind verschlüsselt.").arg(archiveName);
    default:
        if (exitCode >= UnzipFirstMemoryError && exitCode <= UnzipLastMemoryError)
            return QStringLiteral("Zum Entpacken aus „%1“ reichte der Arbeitsspeicher nicht.").arg(archiveName);
        return QStringLiteral("Das Archiv „%1“ ließ sich nicht fehlerfrei entpacken "
                              "(das Entpackprogramm meldet Fehler %2).")
            .arg(archiveName)
            .arg(exitCode);
    }
}

QString UnzipStopReason(int exitCode, bool diskFull)
{
    switch (exitCode) {
    case UnzipDiskFull:
        return diskFull ? QStringLiteral("das Entpacken brach ab, der Datenträger ist voll")
                        : QStringLiteral("das Entpacken brach an einer Datei ab, die sich nicht schreiben ließ");
    case UnzipFormatError:
    case UnzipSevereFormatError:
    case UnzipEarlyEnd:
        return QStringLiteral("das Archiv ist beschädigt");
    case UnzipInterrupted:
        return QStringLiteral("das Entpacken wurde abgebrochen");
    case UnzipBadOptions:
        return QStringLiteral("das Entpackprogramm verstand den Aufruf nicht");
    default:
        if (exitCode >= UnzipFirstMemoryError && exitCode <= UnzipLastMemoryError)
            return QStringLiteral("zu wenig Arbeitsspeicher");
        return QStringLiteral("nicht entpackt (Fehler %1)").arg(exitCode);
    }
}

} // namespace tropolux
