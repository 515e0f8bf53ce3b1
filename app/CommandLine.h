#pragma once

// The viewer's command line, read before any window system is asked for:
// a wrong option, --help, --help-all and --version answer on the terminal
// even where there is no display (over ssh, in a build, in a package
// check), where QApplication would end the program with an X error.

#include <QString>
#include <QStringList>

namespace tropolux {

struct CommandLine {
    enum class Outcome {
        OpenWindow, // start the viewer, on `archive` if one is named
        Answer,     // print `text` on standard output, exit 0
        Refuse,     // print `text` on standard error, exit 1
        Export,     // "tropolux export …": RunExportCommand, no window
        Summary,    // "tropolux summary …": RunSummaryCommand, no window
    };
    Outcome outcome = Outcome::OpenWindow;
    QString archive;
    QString text;
};

// Reads `arguments` (the program's name first). Qt's own options (-platform,
// -style, -display, -reverse, …) are known here so that their values are not
// taken for an archive; QApplication acts on them itself. Texts come in the
// language of the translators installed at the time of the call, so call it
// again under a QCoreApplication with Qt's translations for what is printed.
CommandLine ReadCommandLine(const QStringList& arguments);

} // namespace tropolux
