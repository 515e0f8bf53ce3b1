#pragma once

// The viewer's one window: its state, its controls by name and index, and
// the six handlers that do all of its work.

#include "app/ChartSurface.h"
#include "app/Controls.h"
#include "archive/ArchiveIndex.h"
#include "chart/ControlArray.h"
#include "data/DayIntervals.h"
#include "data/Extractor.h"
#include "util/FormatField.h"
#include "util/WaitMs.h"

#include <QCoreApplication>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QFileDialog;
class QFrame;
class QLabel;
class QListWidget;
template <typename T> class QFutureWatcher;
class QPushButton;

namespace tropolux {

// The window's caption; an archive chosen by the user follows it.
inline constexpr const char* Form1Caption = "Tropolux Wettersensor";

// The caption with an archive the user chose: "Tropolux Wettersensor – NAME.zip".
QString CaptionFor(const QString& archive);

// Claims the data folder for the viewer in `programFile` on a thread of its
// own, clearing what dead runs left there, while the window's controls are
// made: the disk's sync and the folders' listings are then no part of the
// window's start. The first Form1 of that program file takes it; any other
// makes its own.
void ClaimDataFolderAhead(const QString& programFile);

struct ArchiveDayList;

class DataFolder;
class DatePicker;
class SunkenPanel;
class CaptionedPanel;

class Form1 : public Surface {
    Q_OBJECT

public:
    // programFile: the viewer's program file; its folder receives the
    // extracted interval files and loses them again at the end, unless it
    // belongs to the system or another viewer (see DataFolder).
    // archive: the zip archive to read, relative to the start folder; by
    // default "Tropolux.zip" in the start folder.
    explicit Form1(const QString& programFile = QCoreApplication::applicationFilePath(),
                   const QString& archive = QString());
    ~Form1() override;

    // Controls, by the names and indices of the design.
    Label& LabelReadings(int i) { return labelReadings_[i]; }
    Label& LabelX(int i) { return labelX_[i]; }
    Label& LabelY(int i) { return labelY_[i]; }
    Label& ColorValues(int i) { return colorValues_[i]; }
    Rectangle& Klasse(int n) { return klasse_[n]; }
    Line& Line1(int i) { return line1_[i]; }
    Line& Line2(int i) { return line2_[i]; }
    PictureBox& WeatherPic(int i) { return *weatherPic_[i]; }
    PictureBox& ColorScale(int i) { return *colorScale_[i]; }
    Label& Label1() { return label1_; }
    Label& Label2() { return label2_; }
    Label& Label3() { return label3_; }
    Label& Label4() { return label4_; }
    Label& Label5() { return label5_; }
    Label& LabelXax() { return labelXax_; }
    Image& LabelYax() { return labelYax_; }
    Line& Line3() { return line3_; }
    Line& Line4() { return line4_; }
    SunkenPanel& Klassen() { return *klassen_; }
    ChartSurface& KlassenSurface();
    CaptionedPanel& CalFrame() { return *calFrame_; }
    DatePicker& Calendar1();
    QListWidget& List1() { return *list1_; }
    QPushButton& CmdCalendar() { return *cmdCalendar_; }
    QPushButton& CmdExit() { return *cmdExit_; }

    // Window state, read-only for those who look on.
    const QString& ProgramDir() const { return ProgramDir_; }
    const QString& DataDir() const { return DataDir_; }
    const QString& ArchiveName() const { return ArchiveName_; }
    // The opened archive's index, read once per opening beside the window:
    // null while it is still being read or when the file has changed since.
    ArchiveIndexPointer ReadyArchiveIndex() const;
    // The reading of the opened archive for a view that waits for it
    // beside the window: the one done, while the file is still the one
    // read, or one running; otherwise a new one.
    QFuture<ArchiveIndexPointer> ArchiveReading() { return archiveReading(); }
    const QString& SelectedDate() const { return SelectedDate_; }
    const QString& CurrentFile() const { return CurrentFile_; }
    const QString& IntervalFiles(int slot) const { return IntervalFiles_.at(slot); }
    std::int16_t IntervalCount() const { return IntervalCount_; }
    // The members of the day shown that the archive holds and the viewer
    // refused, with the reasons; the day's course draws them.
    const std::vector<RefusedMember>& RefusedMembers() const { return refused_; }
    std::int16_t SelectedInterval() const { return SelectedInterval_; }
    // Whether the program has ended: its files are deleted, no handler runs.
    bool Ended() const { return ended_; }
    // Whether a date pick is running: SelectedDate already names the new
    // day while IntervalFiles still lists the old one.
    bool Picking() const { return picking_; }

    // The handlers.
    void Form_Load();
    void Form_Unload(std::int16_t& cancel);
    void Calendar1_AfterUpdate();
    void CmdCalendar_Click();
    void CmdExit_Click();
    void List1_Click();

    // Shows the interval whose number is in SelectedInterval.
    void ShowInterval();
    // Shows interval n (1-based) as a click on its list entry does: the
    // list's selection moves there and the click's handler runs. Ignored
    // while a day is picked and for a number the list does not have.
    void ShowIntervalNumber(int n);

    // Ends the program as the exit button does, without asking anything of
    // the user: for a logout, a signal, or a lost display.
    void EndQuietly();

    // Reads another archive from now on, as if the program had been started
    // with it: the interval files extracted so far are deleted and the
    // window returns to its state at start. Refused while a day is read.
    void OpenArchive(const QString& archive);

    // How long unzip may take for a day before it is stopped and the pick
    // reports it; 60 seconds unless set.
    void setExtractionTimeLimit(qint64 milliseconds) { extractionLimitMs_ = milliseconds; }

    // The spectrum as shown: the chart panel with the readings, and the
    // legend below it. Null before an interval is shown.
    QImage SpectrumPicture();
    // The proposed file name, without folder and extension, of what is
    // saved of the interval shown ("Spektrum_20090703_0630"); empty before.
    QString SpectrumFileStem() const;

signals:
    // The fixed pause of a date pick is over; what the window does from now
    // on is what the user waits for. For those who measure.
    void PauseOver();
    // A pick's interval files are in the data folder and will be listed
    // in this order (file names without folder); for views that read them
    // while the pause still runs.
    void DayFilesReady(const QStringList& files);
    // A day's list, count and total have been shown, or the list has been
    // emptied for another archive: for views that follow the day.
    void DayShown();
    // Interval n of the list has been shown, or tried and found unreadable.
    void IntervalShown(int n);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Holds the keys typed into the window during a date pick.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls();
    void buildCalendar();
    // The date label's font, fitted to its box.
    QFont dateFont();
    void connectEvents();
    void layOutChart();
    void showFallVelocityCurve(const ChartLayout& layout);
    void resetCells();
    void stackWeatherPictures();
    // Shows weather picture 1-5 alone, or none for 0.
    void showWeatherPicture(int picture);
    // What a date pick has found before the user sees any of it.
    struct PreparedDay {
        QStringList messages;
        QStringList files;   // the day index, at most MaxIntervalFiles names
        QStringList entries; // their list entries, "hh:mm"
        QString totalText;
        std::vector<RefusedMember> refused;
    };
    // Lists and sums the day that the extractor's finish() has brought into
    // DataDir: all but showing. After a time-out or a failed start nothing
    // was brought, and no older file of the day is listed.
    PreparedDay prepareDay(const ExtractionOutcome& outcome);
    void showDay(const PreparedDay& day);
    // Nothing of an interval on view: white cells, no readings, the sun.
    void clearIntervalDisplay();
    void endProgram();
    void showMessages(const QStringList& messages);
    void addCommands();
    void chooseArchive();
    // Hands the keys held during a date pick to the widget that has the
    // keyboard once the pick is over.
    void replayHeldKeys();
    void closePicker();
    void buildArchiveNotice();
    // The archive opened in an earlier run, when none is at hand.
    void takeRememberedArchive();
    void restoreWindowPosition();
    // What the user's first steps ask for, readied while the window is
    // idle after its first picture.
    void readyAhead();
    // Whether the archive named is an ordinary file that can be opened.
    bool archiveAtHand() const;
    // Shows, in the window, how to open an archive while none is at hand.
    void updateArchiveNotice();
    // With no archive at hand, lets the user choose one; whether one is now.
    bool offerArchive();
    // Tells, beside the window, when an archive holds no interval file.
    // Starts reading the archive's index beside the window.
    void readArchive();
    // The reading of the opened archive: the one done, while the file is
    // still the one read, or one running; otherwise a new one.
    QFuture<ArchiveIndexPointer> archiveReading();
    // The whole window as at start, but for the date picker's page.
    void resetToStart();
    // Deletes the interval files of the data folder beside the window.
    void clearOldDays();
    // False, after a short message, while no interval is shown.
    bool intervalShown();
    void copySpectrum();
    void saveSpectrumPicture();
    void saveSpectrumTable();
    // Asks where to save; empty when the user cancels.
    QString askSaveName(const QString& title, const QString& extension, const QString& filter);

    RegionalSeparators separators_;
    WaitHooks pauseHooks_;
    Extractor extractor_;
    bool ended_ = false;
    // The program ends where nobody can answer a message.
    bool quietEnding_ = false;
    // A date pick is running: its pause lets other events in.
    bool picking_ = false;
    std::optional<QFont> dateFont_;
    qint64 extractionLimitMs_ = ExtractorTimeLimitSeconds * 1000LL;
    // Keys typed during it, in order; the first one starts a wait for its end.
    std::vector<std::unique_ptr<QKeyEvent>> heldKeys_;
    std::unique_ptr<DataFolder> dataFolder_;
    // The file of the interval on view, for the names of what the user keeps.
    QString shownFile_;
    QString saveFolder_;

    // State of the window.
    QString ProgramDir_;
    QString DataDir_;
    QString ArchiveName_;
    // The one reading of the archive that every view asks.
    QFuture<ArchiveIndexPointer> archiveIndex_;
    // The deletion of the days of the archive before, beside the window;
    // the failures, German. A pick and the end wait for it.
    QFuture<QStringList> clearing_;
    QFutureWatcher<QStringList>* clearingWatcher_ = nullptr;
    // Made at the first Ctrl+O, kept until the end.
    QFileDialog* openDialog_ = nullptr;
    QString SelectedDate_;
    QString FoundFile_;
    QString CurrentFile_;
    std::array<QString, 289> IntervalFiles_; // slot 0 is never used
    std::int16_t IntervalCount_ = 0;
    std::vector<RefusedMember> refused_;
    std::int16_t SelectedInterval_ = 0;
    std::int16_t PicTop_ = 0;
    std::int16_t PicLeft_ = 0;
    std::int16_t OpenCount_ = 0; // CmdCalendar_Click's alone

    // Controls that are drawn by their container.
    ControlArray<Label, 0, 17> labelReadings_;
    ControlArray<Label, 1, 13> labelX_;
    ControlArray<Label, 1, 12> labelY_;
    ControlArray<Label, 1, 9> colorValues_;
    ControlArray<Rectangle, 1, 1024> klasse_;
    ControlArray<Line, 1, 13> line1_;
    ControlArray<Line, 1, 12> line2_;
    Line line3_, line4_;
    Polyline fallVelocityCurve_;
    Label label1_, label2_, label3_, label4_, label5_, labelXax_;
    Image labelYax_;

    // Controls with a window of their own, owned by Qt's parent chain.
    ControlArray<PictureBox*, 0, 5> weatherPic_{};
    ControlArray<PictureBox*, 1, 8> colorScale_{};
    SunkenPanel* klassen_ = nullptr;
    CaptionedPanel* calFrame_ = nullptr;
    DatePicker* calendar1_ = nullptr;
    QListWidget* list1_ = nullptr;
    QFrame* noArchivePanel_ = nullptr;
    QLabel* noArchiveNotice_ = nullptr;
    QFutureWatcher<ArchiveIndexPointer>* archiveCheck_ = nullptr;
    QPushButton* cmdCalendar_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
};

} // namespace tropolux
