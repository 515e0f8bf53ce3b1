#include "app/Accessibility.h"
#include "app/CommandLine.h"
#include "app/ExportLoader.h"
#include "app/Fonts.h"
#include "app/Form1.h"
#include "app/Settings.h"
#include "app/SessionEnd.h"
#include "app/Translations.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("tropolux"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TROPOLUX_VERSION));
    // The desktop entry's name: desktops find our icon and entry by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.auenwiese.Tropolux"));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Read before the window system is asked for, so that a wrong option and
    // the help answer without a display.
    const tropolux::CommandLine line = tropolux::ReadCommandLine(arguments);
    if (line.outcome == tropolux::CommandLine::Outcome::Export
        || line.outcome == tropolux::CommandLine::Outcome::Summary) {
        QCoreApplication terminal(argc, argv);
        tropolux::LoadQtTranslations(terminal);
        QString problem;
        const tropolux::ExportModule* module = tropolux::LoadExportModule(&problem);
        if (!module) {
            std::fputs(qPrintable(QStringLiteral("tropolux %1: ").arg(arguments.value(1)) + problem + QLatin1Char('\n')),
                       stderr);
            return 1;
        }
        return line.outcome == tropolux::CommandLine::Outcome::Export ? module->runCommand(arguments)
                                                                       : module->runSummary(arguments);
    }
    if (line.outcome != tropolux::CommandLine::Outcome::OpenWindow) {
        // An application object that needs no display, for Qt's texts in the
        // user's language; read again, so that they are in it.
        QCoreApplication terminal(argc, argv);
        tropolux::LoadQtTranslations(terminal);
        const tropolux::CommandLine told = tropolux::ReadCommandLine(arguments);
        const bool answered = told.outcome == tropolux::CommandLine::Outcome::Answer;
        std::fputs(qPrintable(told.text), answered ? stdout : stderr);
        return answered ? 0 : 1;
    }

    tropolux::FontConfigurationAhead fonts;
    QApplication app(argc, argv);
    // Not before: Qt takes the first thread that uses it for its main one.
    tropolux::ClaimDataFolderAhead(QCoreApplication::applicationFilePath());
    tropolux::LoadQtTranslations(app);
    tropolux::InstallAccessibility();
    fonts.wait();
    tropolux::Form1 window(QCoreApplication::applicationFilePath(), line.archive);
    tropolux::EndWithTheSession(window);
    window.show();
    const int status = app.exec();
    tropolux::WaitForSettingsWrites();
    return status;
}
