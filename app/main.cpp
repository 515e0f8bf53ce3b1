#include "app/Form1.h"
#include "app/SessionEnd.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("tropolux"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TROPOLUX_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tropolux zeigt die Daten des Tropolux Wettersensors an: die Intervalle eines Tages, "
                       "ihre Messwerte und ihr Partikelspektrum.\n"
                       "Tropolux shows the data of the Tropolux weather sensor: a day's intervals, their "
                       "readings and their particle spectrum."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("ARCHIV"),
        QStringLiteral("Das Zip-Archiv mit den Intervalldateien; ohne Angabe Tropolux.zip im Startordner.\n"
                       "The zip archive of interval files; without one, Tropolux.zip in the start folder."),
        QStringLiteral("[ARCHIV]"));

    // Read before the window system is asked for, so that --help and
    // --version answer without a display. Qt's own options (-platform, …)
    // are left to QApplication.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const bool understood = parser.parse(arguments);
    if (understood && parser.isSet(help)) {
        // Without an application object the help cannot know its own name.
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                        QStringLiteral("tropolux"))),
                   stdout);
        return 0;
    }
    if (understood && parser.isSet(version)) {
        std::printf("tropolux %s\n", TROPOLUX_VERSION);
        return 0;
    }

    QApplication app(argc, argv);
    parser.process(app);
    const QStringList archives = parser.positionalArguments();
    if (archives.size() > 1) {
        std::fprintf(stderr, "tropolux: nur ein Archiv auf einmal / one archive at a time\n\n%s",
                     qPrintable(parser.helpText()));
        return 1;
    }

    tropolux::Form1 window(QCoreApplication::applicationFilePath(), archives.value(0));
    tropolux::EndWithTheSession(window);
    window.show();
    return app.exec();
}
