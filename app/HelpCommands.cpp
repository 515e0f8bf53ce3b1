/*
 * Builds the help actions of a window and the dialogs they open. The guide dialog is made on first
 * use, found again by its object name and filled from a resource in the program, while the about
 * box is made afresh each time and blocks its caller until it is closed. Actions and guide are
 * children of the window, whose lifetime bounds the references their handlers hold.
 */
#include "app/HelpCommands.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

namespace tropolux {

namespace {

const QString GuideObjectName = QStringLiteral("guide");

QString AboutText(const QString& dataFolder)
{
    const QString folder = dataFolder.isEmpty()
                               ? QStringLiteral("keiner; es ließ sich keiner anlegen, so kann kein Tag gelesen werden")
                               : dataFolder;
    // Both values go into one arg() call, which fills the places in a single pass: a folder named
    // "a%1b" is shown as it is. With chained calls, a place marker inside a value could be filled
    // by the next one.
    return QStringLiteral("Tropolux %1\n\n"
                          "Betrachter für die Daten des Tropolux Wettersensors.\n\n"
                          "Lizenz: GPL-3.0-or-later\n"
                          "(GNU General Public License, Version 3 oder später). Tropolux ist freie Software "
                          "und kommt ohne jede Gewährleistung.\n\n"
                          "Datenordner: %2\n"
                          "Dort entpackt Tropolux die Intervalldateien des gewählten Tages und löscht sie beim "
                          "Beenden wieder.")
        .arg(QStringLiteral(TROPOLUX_VERSION), folder);
}

void ShowAbout(QWidget& window, const QString& dataFolder)
{
    QMessageBox box(&window);
    box.setWindowTitle(QString::fromUtf8(AboutCommandText));
    box.setIconPixmap(window.windowIcon().pixmap(48, 48));
    // A path may hold any character; as plain text it shows as it is, and
    // the user can select it to copy it.
    box.setTextFormat(Qt::PlainText);
    box.setText(AboutText(dataFolder));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// Not modal: the user reads it beside the window, and F1 again brings the
// open one forward instead of opening a second.
void ShowGuide(QWidget& window)
{
    // Closing the guide only hides it, since it isn't set to delete itself, so a later call finds
    // the same dialog with its text already loaded.
    auto* guide = window.findChild<QDialog*>(GuideObjectName, Qt::FindDirectChildrenOnly);
    if (!guide) {
        guide = new QDialog(&window);
        guide->setObjectName(GuideObjectName);
        guide->setWindowTitle(QStringLiteral("Tropolux – Anleitung"));
        auto* text = new QTextBrowser(guide);
        text->setObjectName(QStringLiteral("guideText"));
        text->setOpenExternalLinks(true);
        text->setMarkdown(GuideMarkdown());
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, guide);
        QObject::connect(buttons, &QDialogButtonBox::rejected, guide, &QDialog::close);
        auto* layout = new QVBoxLayout(guide);
        layout->addWidget(text);
        layout->addWidget(buttons);
        guide->resize(640, 560);
    }
    guide->show();
    // For a guide that is already visible show() changes nothing; these two calls bring it forward
    // and ask for the focus.
    guide->raise();
    guide->activateWindow();
}

} // namespace

QString GuideMarkdown()
{
    QFile file(QStringLiteral(":/guide/Kurzanleitung.md"));
    // On failure the caller gets a sentence to show in place of the guide, not an empty string.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Die Anleitung fehlt in diesem Programm.");
    return QString::fromUtf8(file.readAll());
}

void AddHelpCommands(QWidget& window, QWidget* menuHost, std::function<QString()> dataFolder)
{
    auto* guide = new QAction(QString::fromUtf8(GuideCommandText), &window);
    guide->setShortcut(QKeySequence::HelpContents);
    QObject::connect(guide, &QAction::triggered, &window, [&window] { ShowGuide(window); });
    // The shortcut works only once the action is added to a widget, so F1 doesn't depend on
    // menuHost.
    window.addAction(guide);

    auto* about = new QAction(QString::fromUtf8(AboutCommandText), &window);
    // On macOS this role moves the action to the application menu.
    about->setMenuRole(QAction::AboutRole);
    QObject::connect(about, &QAction::triggered, &window,
                     [&window, dataFolder = std::move(dataFolder)] { ShowAbout(window, dataFolder()); });
    window.addAction(about);

    if (menuHost) {
        auto* separator = new QAction(&window);
        separator->setSeparator(true);
        // addActions() takes no ownership; the window still deletes all three.
        menuHost->addActions({separator, guide, about});
    }
}

} // namespace tropolux
