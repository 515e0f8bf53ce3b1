#include "app/Form1.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tropolux"));
    QApplication::setApplicationVersion(QStringLiteral(TROPOLUX_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tropolux zeigt die Daten des Tropolux Wettersensors an: die Intervalle eines Tages, "
                       "ihre Messwerte und ihr Partikelspektrum.\n"
                       "Tropolux shows the data of the Tropolux weather sensor: a day's intervals, their "
                       "readings and their particle spectrum."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("ARCHIV"),
        QStringLiteral("Das Zip-Archiv mit den Intervalldateien; ohne Angabe Tropolux.zip im Startordner.\n"
                       "The zip archive of interval files; without one, Tropolux.zip in the start folder."),
        QStringLiteral("[ARCHIV]"));
    parser.process(app);
    const QStringList archives = parser.positionalArguments();
    if (archives.size() > 1)
        parser.showHelp(1);

    tropolux::Form1 window(QCoreApplication::applicationFilePath(), archives.value(0));
    window.show();
    return app.exec();
}
