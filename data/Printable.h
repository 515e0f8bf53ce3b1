#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace tropolux {

// A name or path as the user may see it: valid UTF-8 stays as it is; control
// and other unprintable characters and bytes that are no UTF-8 show as \xNN.
QString PrintableName(const QByteArray& name);
QString PrintableName(const QString& name);

// "„NAME“: reason" lines under a heading, at most `shown` of them and then
// how many more there are, so that a message about a flood of names still
// fits on the screen.
inline constexpr int NamesShownInMessage = 20;
QString NameListMessage(const QString& heading, const QList<std::pair<QByteArray, QString>>& reasons,
                        int shown = NamesShownInMessage);

} // namespace tropolux
