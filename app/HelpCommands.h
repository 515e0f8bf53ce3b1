#pragma once

// The two commands of help that a desktop program has: F1 shows the user
// guide, "Über Tropolux" tells the program's name, version and licence and
// where the day's files go. They live here, beside the window, because the
// design's window has no help of its own.

#include <functional>

#include <QString>

class QWidget;

namespace tropolux {

// The names of the two commands, as the window and its menus show them.
inline constexpr const char* GuideCommandText = "Anleitung";
inline constexpr const char* AboutCommandText = "Über Tropolux";

// Adds both commands to `window` (F1 for the guide) and, after a separator,
// to `menuHost`'s actions, for a context menu made of them; `menuHost` may
// be null. `dataFolder` is asked each time the about box opens, since the
// folder is known only once the window has loaded, and may be empty when
// none could be made.
void AddHelpCommands(QWidget& window, QWidget* menuHost, std::function<QString()> dataFolder);

// The user guide as Markdown: the README's "Kurzanleitung", compiled into
// the program.
QString GuideMarkdown();

} // namespace tropolux
