/*
 * Turns the argument list into one outcome, with an archive to open or a text to print, and itself
 * prints nothing. The order of the checks decides: the two commands are picked out before any
 * parsing, a parse error refuses, then the full help, the help and the version answer, and the
 * archives are counted last. Both parsers are filled by the same lambda, so the two helps differ
 * only in whether Qt's own options are shown.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <initializer_list>

namespace tropolux {

namespace {

// Holds plain C strings, so the table needs no application object or translator. A null `context`
// marks a description that is shown as it stands, without a look into Qt's catalogue.
struct QtOption {
    const char* name;
    const char* valueName; // nullptr for a switch
    const char* context;   // where Qt's catalogue keeps the description
    const char* description;
};

// What QGuiApplication and its X11 platform take from the command line,
// described in Qt's own words so that Qt's catalogue has them in German;
// and what QApplication takes besides, which Qt does not describe.
const std::initializer_list<QtOption> QtOptions = {
    {"platform", "platformName[:options]", "QGuiApplication",
     "QPA plugin. See QGuiApplication documentation for available options for each plugin."},
    {"platformpluginpath", "path", "QGuiApplication", "Path to the platform plugins."},
    {"platformtheme", "theme", "QGuiApplication", "Platform theme."},
    {"plugin", "plugin", "QGuiApplication", "Additional plugins to load, can be specified multiple times."},
    {"qwindowgeometry", "geometry", "QGuiApplication",
     "Window geometry for the main window, using the X11-syntax, like 100x100+50+50."},
    {"qwindowicon", "icon", "QGuiApplication", "Default window icon."},
    {"qwindowtitle", "title", "QGuiApplication", "Title of the first window."},
    {"reverse", nullptr, "QGuiApplication",
     "Sets the application's layout direction to Qt::RightToLeft (debugging helper)."},
    {"session", "session", "QGuiApplication", "Restores the application from an earlier session."},
    {"display", "display", "QGuiApplication", "Display name, overrides $DISPLAY."},
    {"name", "name", "QGuiApplication", "Instance name according to ICCCM 4.1.2.5."},
    {"nograb", nullptr, "QGuiApplication", "Disable mouse grabbing (useful in debuggers)."},
    {"dograb", nullptr, "QGuiApplication", "Force mouse grabbing (even when running in a debugger)."},
    {"visual", "id", "QGuiApplication", "ID of the X11 Visual to use."},
    {"geometry", "geometry", "QGuiApplication", "Alias for --qwindowgeometry."},
    {"icon", "icon", "QGuiApplication", "Alias for --qwindowicon."},
    {"title", "title", "QGuiApplication", "Alias for --qwindowtitle."},
    {"style", "style", nullptr, "Stil der Bedienelemente, z. B. Fusion / widget style, e.g. Fusion"},
    {"stylesheet", "file", nullptr, "Qt-Stylesheet aus einer Datei / Qt style sheet from a file"},
    {"widgetcount", nullptr, nullptr,
     "Zahl der Bedienelemente beim Beenden ausgeben / print the number of widgets at the end"},
};

void AddQtOptions(QCommandLineParser& parser, bool shown)
{
    for (const QtOption& qt : QtOptions) {
        // Translated at each call, not once in the table, so that the text follows the translators
        // installed by then.
        const QString description = qt.context ? QCoreApplication::translate(qt.context, qt.description)
                                               : QString::fromUtf8(qt.description);
        // An empty value name makes the option a switch. With a name, the parser takes the next
        // argument as the value: of "-style Fusion day.zip" only "day.zip" is left as an archive.
        QCommandLineOption option(QString::fromLatin1(qt.name), description,
                                  qt.valueName ? QString::fromLatin1(qt.valueName) : QString());
        // A hidden option is still parsed; it is only left out of the ordinary help.
        if (!shown)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// `executable` stands in for the program's name where no application
// object knows it yet.
QString HelpText(const QCommandLineParser& parser, const QString& executable)
{
    // The description set in makeParser holds the placeholder too, so the replacement is needed
    // even where an application object exists.
    QString text = parser.helpText();
    return text.replace(QStringLiteral("<executable_name>"), executable);
}

} // namespace

CommandLine ReadCommandLine(const QStringList& arguments)
{
    // Only the file name is kept, "/usr/bin/tropolux" giving "tropolux"; an empty list falls back
    // to the fixed name.
    const QString executable = QFileInfo(arguments.value(0, QStringLiteral("tropolux"))).fileName();
    const auto makeParser = [](QCommandLineParser& parser, bool qtOptionsShown) {
        parser.setApplicationDescription(
            QStringLiteral("Tropolux zeigt die Daten des Tropolux Wettersensors an: die Intervalle eines Tages, "
                           "ihre Messwerte und ihr Partikelspektrum.\n"
                           "Tropolux shows the data of the Tropolux weather sensor: a day's intervals, their "
                           "readings and their particle spectrum.\n"
                           "„<executable_name> export ARCHIV -o DATEI“ exportiert Tage nach netCDF oder CSV "
                           "(„<executable_name> export --help“). / "
                           "“<executable_name> export ARCHIVE -o FILE” exports days to netCDF or CSV "
                           "(“<executable_name> export --help”).\n"
                           "„<executable_name> summary ARCHIV“ summiert Tage, Monate, Jahre oder Regenereignisse "
                           "(„<executable_name> summary --help“). / "
                           "“<executable_name> summary ARCHIVE” sums days, months, years or rain events "
                           "(“<executable_name> summary --help”)."));
        // Qt's options are written "-platform xcb" as often as
        // "--platform xcb"; as Qt itself does, take both.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // Options may follow the archive: "day.zip -platform xcb" still sets the platform.
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
        // Adds "help-all" along with "help"; both are asked for by name below.
        parser.addHelpOption();
        parser.addVersionOption();
        AddQtOptions(parser, qtOptionsShown);
        // This only feeds the help text. The parser does not limit the number of archives, so they
        // are counted further down.
        parser.addPositionalArgument(
            QStringLiteral("ARCHIV"),
            QStringLiteral("Das Zip-Archiv mit den Intervalldateien; ohne Angabe Tropolux.zip im Startordner.\n"
                           "The zip archive of interval files; without one, Tropolux.zip in the start folder."),
            QStringLiteral("[ARCHIV]"));
    };

    // Starts as OpenWindow without an archive, so a path that sets no outcome opens the viewer.
    CommandLine line;
    // Commands of their own, with options of their own; "./export" opens
    // an archive of that name.
    if (arguments.value(1) == QStringLiteral("export")) {
        // Returned before parsing, because this parser would refuse the command's own options,
        // such as -o, and would answer its --help itself. Only the first argument counts: in
        // "-style Fusion export" the last word is an archive.
        line.outcome = CommandLine::Outcome::Export;
        return line;
    }
    if (arguments.value(1) == QStringLiteral("summary")) {
        line.outcome = CommandLine::Outcome::Summary;
        return line;
    }
    QCommandLineParser parser;
    makeParser(parser, false);
    // parse() hands an error back, where process() would print it and end the program.
    if (!parser.parse(arguments)) {
        line.outcome = CommandLine::Outcome::Refuse;
        // Both texts go in with one arg() call, so a "%1" typed as part of a wrong option is not
        // replaced in its turn.
        line.text = QStringLiteral("%1: %2\n„%1 --help“ nennt die Optionen. / “%1 --help” lists the options.\n")
                        .arg(executable, parser.errorText());
        return line;
    }
    // Asked before "help", so the fuller text wins if both are given. Both come before the
    // archives are counted: "--help a.zip b.zip" answers and does not refuse.
    if (parser.isSet(QStringLiteral("help-all"))) {
        // A second parser is needed because the first already has Qt's options as hidden ones, and
        // an option name can be added only once.
        QCommandLineParser everything;
        makeParser(everything, true);
        line.outcome = CommandLine::Outcome::Answer;
        line.text = HelpText(everything, executable);
        return line;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        line.outcome = CommandLine::Outcome::Answer;
        line.text = HelpText(parser, executable);
        return line;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        line.outcome = CommandLine::Outcome::Answer;
        // Name and version are the application's static settings, so they must be set before this
        // call to appear here.
        line.text = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                 QCoreApplication::applicationVersion());
        return line;
    }
    const QStringList archives = parser.positionalArguments();
    if (archives.size() > 1) {
        line.outcome = CommandLine::Outcome::Refuse;
        line.text = QStringLiteral("%1: nur ein Archiv auf einmal / one archive at a time\n\n%2")
                        .arg(executable, HelpText(parser, executable));
        return line;
    }
    // Without an archive value(0) gives an empty string, and the outcome is still OpenWindow.
    line.archive = archives.value(0);
    return line;
}

} // namespace tropolux
