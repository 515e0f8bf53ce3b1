// Qt's own texts in German under a German locale: what the file dialogs,
// the text fields' context menus and the names of keys say once the
// program has loaded Qt's translations as it does at start.

#include "app/Translations.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <clocale>
#include <memory>

using namespace tropolux;

namespace {

// "Datei&name:" as the user reads it: no mnemonic marks, no shortcut after a tab.
QString Shown(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    return text.remove(QLatin1Char('&'));
}

// The texts a file dialog for opening shows: its two labels and two buttons.
QStringList OpenDialogTexts()
{
    QFileDialog dialog(nullptr, QStringLiteral("Archiv öffnen"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    const auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    const auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!lookIn || !fileName || !buttons || !buttons->button(QDialogButtonBox::Open)
        || !buttons->button(QDialogButtonBox::Cancel))
        return {QStringLiteral("the file dialog lacks a label or button")};
    return {Shown(lookIn->text()), Shown(fileName->text()), Shown(buttons->button(QDialogButtonBox::Open)->text()),
            Shown(buttons->button(QDialogButtonBox::Cancel)->text())};
}

QStringList LineEditMenuTexts()
{
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << Shown(action->text());
    return texts;
}

QString CtrlShiftS()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S).toString(QKeySequence::NativeText);
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt reads the language from the environment even where the C
        // library lacks the locale, but the machine the viewer runs on has
        // it; a test without it would not be the user's case.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            QSKIP("the locale de_DE.UTF-8 is not generated here (tools/setup-debian generates it)");
        QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
    }

    // Without the program's loading, Qt speaks English even to a German
    // user: the test below would pass for nothing otherwise.
    void qtIsEnglishBeforeTheTranslationsAreLoaded()
    {
        QCOMPARE(OpenDialogTexts(),
                 (QStringList{QStringLiteral("Look in:"), QStringLiteral("File name:"), QStringLiteral("Open"),
                              QStringLiteral("Cancel")}));
        QCOMPARE(CtrlShiftS(), QStringLiteral("Ctrl+Shift+S"));
    }

    void qtIsGermanOnceTheTranslationsAreLoaded()
    {
        QVERIFY(LoadQtTranslations(*QCoreApplication::instance()));
        QCOMPARE(OpenDialogTexts(),
                 (QStringList{QStringLiteral("Suchen in:"), QStringLiteral("Dateiname:"), QStringLiteral("Öffnen"),
                              QStringLiteral("Abbrechen")}));
        QCOMPARE(LineEditMenuTexts(),
                 (QStringList{QStringLiteral("Rückgängig"), QStringLiteral("Wiederherstellen"),
                              QStringLiteral("Ausschneiden"), QStringLiteral("Kopieren"), QStringLiteral("Einfügen"),
                              QStringLiteral("Löschen"), QStringLiteral("Alles auswählen")}));
        QCOMPARE(CtrlShiftS(), QStringLiteral("Strg+Umschalt+S"));
    }
};

int main(int argc, char* argv[])
{
    // The user's language, as a German desktop session sets it.
    qputenv("LANG", "de_DE.UTF-8");
    qputenv("LC_ALL", "de_DE.UTF-8");
    qunsetenv("LANGUAGE");
    qunsetenv("LC_MESSAGES");
    QApplication app(argc, argv);
    TestTranslations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translations.moc"
