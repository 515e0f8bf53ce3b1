/*
 * Turns name bytes into text for messages, one character at a time, copying what shows and
 * escaping the rest; the list message passes its names, but not its reasons, through that.
 */
#include "data/Printable.h"

#include <QStringList>

namespace tropolux {

QString PrintableName(const QByteArray& name)
{
    QString printable;
    qsizetype i = 0;
    while (i < name.size()) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // The length the lead byte promises; 0 for a byte that cannot start a character, such as a
        // continuation byte.
        const int length = lead < 0x80 ? 1
            : lead >= 0xc2 && lead <= 0xdf ? 2
            : lead >= 0xe0 && lead <= 0xef ? 3
            : lead >= 0xf0 && lead <= 0xf4 ? 4
                                           : 0;
        int escaped = 1; // a byte that starts no valid character
        if (length > 0 && i + length <= name.size()) {
            const QByteArray sequence = name.mid(i, length);
            const QString character = QString::fromUtf8(sequence);
            // Unless re-encoding gives the same bytes, only the first one is escaped and the next
            // is tried as a lead byte.
            if (!character.contains(QChar::ReplacementCharacter) && character.toUtf8() == sequence) {
                // U+202E, which turns the direction of the text after it, comes out as
                // \xe2\x80\xae.
                if (QChar::isPrint(character.toUcs4().value(0))) {
                    printable += character;
                    i += length;
                    continue;
                }
                escaped = length; // a whole character, but one that shows nothing or moves text
            }
        }
        for (int k = 0; k < escaped; ++k)
            printable += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(name[i + k]), 2, 16, QLatin1Char('0'));
        i += escaped;
    }
    return printable;
}

QString PrintableName(const QString& name)
{
    return PrintableName(name.toUtf8());
}

QString NameListMessage(const QString& heading, const QList<std::pair<QByteArray, QString>>& reasons, int shown)
{
    QStringList lines{heading};
    // Both markers are filled in one call, so a "%2" inside a name stays as it is.
    for (qsizetype i = 0; i < reasons.size() && i < shown; ++i)
        lines << QStringLiteral("„%1“: %2").arg(PrintableName(reasons[i].first), reasons[i].second);
    if (reasons.size() > shown)
        lines << QStringLiteral("und %1 weitere").arg(reasons.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

} // namespace tropolux
