#pragma once

// What the window tests share: a program folder and a working folder of
// their own, real archives, real clicks into the real window, and a catcher
// for the message boxes that the window opens.

#include "app/DatePicker.h"
#include "app/Form1.h"
#include "data/IntervalRecord.h"

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace tropolux::testing {

// One interval file of a fixture archive.
struct IntervalSpec {
    QString name;
    IntervalRecord record;
    ClassMatrix counts;
};

IntervalRecord RecordOf(const QString& time, float intensity, float amount, std::int16_t code);

class ViewerFolders {
public:
    ViewerFolders();
    ~ViewerFolders();

    // The folder of the program file: interval files land here.
    QString programDir() const { return programDir_; }
    QString programFile() const { return programDir_ + QStringLiteral("tropolux"); }
    // The working folder, which holds Tropolux.zip.
    QString workDir() const { return workDir_; }

    // Writes the interval files and zips them into workDir/Tropolux.zip, or
    // into the archive path given (relative to workDir).
    void makeArchive(const QList<IntervalSpec>& intervals, const QString& archive = QStringLiteral("Tropolux.zip"));
    // Writes an interval file straight into the program folder.
    void writeInterval(const IntervalSpec& interval, const QString& folder = {});
    void writeFile(const QString& path, const QByteArray& contents);
    QStringList programDirEntries() const;

private:
    QTemporaryDir root_;
    QString programDir_;
    QString workDir_;
    QString sources_;
    QString previousCurrent_;
};

// Accepts every message box that opens and keeps its text.
class MessageCatcher : public QObject {
    Q_OBJECT

public:
    MessageCatcher();
    ~MessageCatcher() override;
    // How many catchers are alive: while none is, every message box is a
    // surprise.
    static int alive();
    QStringList texts;
    QStringList details;  // what each box holds under "Details", if anything
    QList<bool> fitted;   // whether each box lay wholly on its screen

private:
    QTimer poll_;
};

// Answers the next file dialog that opens with `answer` (a path), or
// cancels it when `answer` is empty, and keeps what it proposed.
class FileDialogAnswer : public QObject {
    Q_OBJECT

public:
    explicit FileDialogAnswer(const QString& answer, const QString& filter = {});
    QString answer;
    QString filter; // the file type chosen before the answer, when given
    QStringList proposed; // the path the dialog offered at first, once answered

private:
    QTimer poll_;
};

// Waits until `widget`'s window is the one that keys go to, up to 10 s.
// The offscreen platform may call a window active before the application
// has handled its activation, and QTest::qWaitForWindowActive can take the
// platform's word; keys and shortcuts follow the application's.
bool WaitUntilActive(QWidget* widget);

// A user's click on a day of the picker, turning its page first.
void ClickDay(DatePicker& picker, QDate day);
// A user's click on entry `row` of the interval list.
void ClickListEntry(Form1& form, int row);
// What the window shows on the screen right now: the image in its backing
// store, which only the window's own repaints change. In device pixels, with
// the screen's device pixel ratio.
QImage ShownNow(QWidget& form);
// What the window shows once the waiting events are handled, as the user
// meets it when the program is idle.
QImage Shown(QWidget& form);
// Handles events until a turn paints nothing in the window: a paint may
// leave updates for the next turn, which the user, acting later, never
// meets in what follows.
void UntilPaintsEnd(QWidget& form);
// The window pixel at the middle of cell `Klasse(n)`, and a pixel of its outline.
QPoint CellMiddle(Form1& form, int n);
QPoint CellTopLeft(Form1& form, int n);
// The window pixels that cell `Klasse(n)` covers, its outline included.
QRect CellRect(Form1& form, int n);
// The colour most pixels inside the outline of cell `Klasse(n)` have in
// `shot`: the fall-velocity curve crosses some cells. Invalid for a cell too
// small to have an inside.
QColor CellColour(Form1& form, const QImage& shot, int n);
// Which of WeatherPic(0)-WeatherPic(5) are on view.
QList<int> VisiblePictures(Form1& form);

// Fails the running test at once when a message box opens that no
// MessageCatcher waits for, and closes the box, instead of leaving the test
// to wait for a click that never comes.
class UnexpectedMessageBoxes : public QObject {
public:
    UnexpectedMessageBoxes();

private:
    QTimer poll_;
};

} // namespace tropolux::testing

// The main of a window test, with German regional settings: a decimal comma
// in every number that the window shows.
#define TROPOLUX_WINDOW_TEST_MAIN(TestClass)          \
    int main(int argc, char* argv[])                  \
    {                                                 \
        qputenv("LC_ALL", "de_DE.UTF-8");             \
        QApplication app(argc, argv);                 \
        tropolux::testing::UnexpectedMessageBoxes guard; \
        TestClass test;                               \
        return QTest::qExec(&test, argc, argv);       \
    }
