// What the window offers beyond its design: another archive by Ctrl+O or a
// drop, the way to one when none is at hand, closing the picker by key, and
// keeping a spectrum by copy and save. The design's own handlers are in
// Form1.cpp.

#include "app/Form1.h"

#include "app/Accessibility.h"
#include "app/DatePicker.h"
#include "app/DayCourseWindow.h"
#include "app/ExportCommands.h"
#include "app/HelpCommands.h"
#include "app/OverviewWindow.h"
#include "app/Panels.h"
#include "app/ReadingPool.h"
#include "app/Settings.h"
#include "archive/ArchiveDays.h"
#include "chart/SpectrumExport.h"
#include "data/Cleanup.h"
#include "data/DayIndex.h"
#include "data/Extractor.h"
#include "readings/ReadingsPanel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QScreen>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace tropolux {

QString CaptionFor(const QString& archive)
{
    return QString::fromUtf8(Form1Caption) + QStringLiteral(" – ") + QFileInfo(archive).fileName();
}

void Form1::buildArchiveNotice()
{
    // Over the empty chart, where a newcomer looks first; no box to click
    // away, and gone once an archive is open. The button is the way that
    // needs no knowledge of keys or menus.
    noArchivePanel_ = new QFrame(&KlassenSurface());
    noArchivePanel_->setObjectName(QStringLiteral("NoArchivePanel"));
    noArchivePanel_->setAutoFillBackground(true);
    noArchivePanel_->setFrameStyle(QFrame::Box | QFrame::Plain);
    noArchivePanel_->setGeometry(160, 215, 480, 150);
    auto* layout = new QVBoxLayout(noArchivePanel_);
    layout->setContentsMargins(12, 12, 12, 12);
    noArchiveNotice_ = new QLabel(noArchivePanel_);
    noArchiveNotice_->setObjectName(QStringLiteral("NoArchiveNotice"));
    noArchiveNotice_->setWordWrap(true);
    noArchiveNotice_->setAlignment(Qt::AlignCenter);
    auto* open = new QPushButton(QStringLiteral("Archiv öffnen …"), noArchivePanel_);
    open->setObjectName(QStringLiteral("OpenArchiveButton"));
    connect(open, &QPushButton::clicked, this, &Form1::chooseArchive);
    layout->addWidget(noArchiveNotice_);
    layout->addWidget(open, 0, Qt::AlignHCenter);
    noArchivePanel_->hide();
    // The first key a newcomer presses reaches it, and not the exit first.
    setTabOrder(klassen_, open);
}

bool Form1::archiveAtHand() const
{
    return QFileInfo(ArchiveName_).isFile();
}

void Form1::updateArchiveNotice()
{
    if (archiveAtHand()) {
        // The keyboard that opened the archive goes on to the next step, the
        // pick of a day, rather than to wherever the hidden button leaves it.
        if (noArchivePanel_->isAncestorOf(focusWidget()))
            cmdCalendar_->setFocus();
        noArchivePanel_->hide();
        setAccessibleDescription(QString());
        return;
    }
    const QString notice =
        QStringLiteral("Kein Archiv geöffnet: „%1“ gibt es hier nicht.\n\n"
                       "„Datum auswählen“ oder %2 öffnet ein Zip-Archiv mit den Intervalldateien "
                       "des Wettersensors; ein Archiv lässt sich auch auf das Fenster ziehen.")
            .arg(QFileInfo(ArchiveName_).fileName(), QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText));
    noArchiveNotice_->setText(notice);
    // A screen reader says the window's description as the window opens;
    // the notice lies in the middle of the chart, where it is not heard.
    setAccessibleDescription(notice.simplified());
    noArchivePanel_->show();
}

void Form1::takeRememberedArchive()
{
    // Started where no Tropolux.zip lies (from the desktop menu, say): the
    // archive opened last, while it is still there and still a zip.
    if (archiveAtHand())
        return;
    const QString remembered = RememberedArchive();
    if (remembered.isEmpty() || !QFileInfo(remembered).isFile() || !ArchiveProblem(remembered).isEmpty())
        return;
    ArchiveName_ = remembered;
    setWindowTitle(CaptionFor(remembered));
}

void Form1::restoreWindowPosition()
{
    const std::optional<QPoint> position = RememberedWindowPosition();
    // Only where a screen still is: a second monitor may have gone.
    if (position && QGuiApplication::screenAt(*position + QPoint(40, 40)))
        move(*position);
}

bool Form1::offerArchive()
{
    if (archiveAtHand())
        return true;
    chooseArchive();
    return archiveAtHand();
}

void Form1::readArchive()
{
    // The directory is read beside the window, once per opening; a large
    // archive must not hold the window.
    if (!archiveCheck_) {
        archiveCheck_ = new QFutureWatcher<ArchiveIndexPointer>(this);
        connect(archiveCheck_, &QFutureWatcherBase::finished, this, [this] {
            if (archiveCheck_->future().resultCount() == 0 || ended_)
                return;
            const ArchiveIndexPointer index = archiveCheck_->result();
            // A damaged directory is the picker's to report.
            if (index->days().isEmpty() && index->problem().isEmpty())
                showMessages({QStringLiteral("„%1“ enthält keine Intervalldateien des Wettersensors "
                                             "(Tropolux_JJJJMMTThhmm….csv); es gibt keinen Tag zu zeigen.")
                                  .arg(QFileInfo(ArchiveName_).fileName())});
        });
    }
    archiveIndex_ = QtConcurrent::run(&ReadingPool(), ArchiveIndex::Read, ArchiveName_);
    archiveCheck_->setFuture(archiveIndex_);
}

QFuture<ArchiveIndexPointer> Form1::archiveReading()
{
    // Read again only when the file is no longer the one read: another
    // program may have written the archive meanwhile.
    const bool stale = archiveIndex_.resultCount() > 0 && !archiveIndex_.result()->current();
    if (!archiveIndex_.isValid() || stale || (archiveIndex_.isFinished() && archiveIndex_.resultCount() == 0)) {
        readArchive();
        // The picker's bold days came from the old reading.
        if (stale && OpenCount_ > 0 && calendar1_)
            calendar1_->Invoke(DatePicker::MarkArchiveDaysOperation, archiveIndex_);
    }
    return archiveIndex_;
}

ArchiveIndexPointer Form1::ReadyArchiveIndex() const
{
    if (!archiveIndex_.isFinished() || archiveIndex_.resultCount() == 0 || !archiveIndex_.result()->current())
        return nullptr;
    return archiveIndex_.result();
}

void Form1::addCommands()
{
    setAcceptDrops(true);
    const auto command = [this](const QString& text, const QKeySequence& keys, void (Form1::*run)()) {
        auto* action = new QAction(text, this);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
        return action;
    };
    QAction* open = command(QStringLiteral("Archiv öffnen …"), QKeySequence::Open, &Form1::chooseArchive);
    command(QStringLiteral("Kalender schließen"), QKeySequence(Qt::Key_Escape), &Form1::closePicker);
    QAction* copy = command(QStringLiteral("Spektrum kopieren"), QKeySequence::Copy, &Form1::copySpectrum);
    QAction* picture = command(QStringLiteral("Spektrum als Bild speichern …"), QKeySequence::Save,
                               &Form1::saveSpectrumPicture);
    QAction* table = command(QStringLiteral("Spektrum als Tabelle speichern …"),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &Form1::saveSpectrumTable);
    // Filled as it opens, from the settings, which another Tropolux may have
    // changed meanwhile; an archive that has gone is left out.
    auto* recent = new QMenu(QStringLiteral("Zuletzt geöffnet"), this);
    recent->setObjectName(QStringLiteral("RecentArchives"));
    connect(recent, &QMenu::aboutToShow, this, [this, recent] {
        recent->clear();
        for (const QString& archive : RecentArchives()) {
            if (!QFileInfo(archive).isFile())
                continue;
            const QFileInfo info(archive);
            QAction* item = recent->addAction(QStringLiteral("%1 (%2)").arg(info.fileName(),
                                                                          QDir::toNativeSeparators(info.absolutePath())));
            connect(item, &QAction::triggered, this, [this, archive] { OpenArchive(archive); });
        }
        if (recent->isEmpty())
            recent->addAction(QStringLiteral("(keines)"))->setEnabled(false);
    });
    KlassenSurface().setContextMenuPolicy(Qt::ActionsContextMenu);
    KlassenSurface().addActions({open, recent->menuAction(), copy, picture, table});
    AddDayCourseCommand(*this, KlassenSurface());
    AddOverviewCommand(*this, KlassenSurface());
    AddExportCommand(*this, &KlassenSurface());
    AddHelpCommands(*this, &KlassenSurface(), [this] { return DataDir_; });
    DescribeForAssistiveTools(*this);
    qApp->installEventFilter(this);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // A user who picks a day by arrow key and goes on typing, or who types
    // ahead into the list, should not lose those keys to the pause: they
    // wait for its end. Shortcuts (Alt+A, Escape) are matched before any
    // key reaches a widget and still act at once; keys for a message box,
    // another window, go through.
    if (!picking_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (heldKeys_.empty())
        QTimer::singleShot(0, this, &Form1::replayHeldKeys);
    heldKeys_.push_back(std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->text(),
                                                    key->isAutoRepeat(), key->count()));
    return true;
}

void Form1::replayHeldKeys()
{
    if (picking_) {
        QTimer::singleShot(10, this, &Form1::replayHeldKeys);
        return;
    }
    std::vector<std::unique_ptr<QKeyEvent>> keys;
    keys.swap(heldKeys_);
    QWidget* target = QApplication::focusWidget();
    if (ended_ || !target || target->window() != this)
        return;
    // Posted, so that a key that starts another pick starts it from the
    // event loop, after the keys before it.
    for (std::unique_ptr<QKeyEvent>& key : keys)
        QCoreApplication::postEvent(target, key.release());
}

void Form1::closePicker()
{
    // Not while a pick runs: the picker is hidden then, and comes back with
    // the day.
    if (!picking_)
        calFrame_->hide();
}

void Form1::chooseArchive()
{
    // One dialog for the program's life. Destroying one closed its folder
    // watcher, and the kernel held that close for 12-15 ms: a frozen window
    // right as the new archive was to show.
    if (!openDialog_) {
        openDialog_ = new QFileDialog(this, QStringLiteral("Archiv öffnen"), QFileInfo(ArchiveName_).absolutePath(),
                                      QStringLiteral("Zip-Archive (*.zip *.ZIP);;Alle Dateien (*)"));
        openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        openDialog_->setFileMode(QFileDialog::ExistingFile);
    }
    // In the archive's folder with nothing chosen, as a new dialog would be.
    // Qt's own dialog keeps the name typed last in its field, and the file
    // that name found marked in its views.
    openDialog_->setDirectory(QFileInfo(ArchiveName_).absolutePath());
    if (auto* name = openDialog_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->clear();
    for (QAbstractItemView* view : openDialog_->findChildren<QAbstractItemView*>())
        if (view->selectionModel())
            view->selectionModel()->clearSelection();
    const bool chosen = openDialog_->exec() == QDialog::Accepted;
    // Kept, the dialog also keeps its name field's completion list, a
    // window of its own that Return can leave open; while it is, Qt makes
    // no other window active. Then the keyboard is handed back here: where
    // no window manager runs, nobody else does it.
    for (QCompleter* completer : openDialog_->findChildren<QCompleter*>())
        completer->popup()->hide();
    activateWindow();
    const QString archive = chosen ? openDialog_->selectedFiles().value(0) : QString();
    if (!archive.isEmpty())
        OpenArchive(archive);
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    // Not from inside the drop: the source waits for it to end.
    const QString archive = urls.first().toLocalFile();
    QTimer::singleShot(0, this, [this, archive] { OpenArchive(archive); });
}

void Form1::OpenArchive(const QString& archive)
{
    if (ended_)
        return;
    if (picking_) {
        showMessages({QStringLiteral("Während die Tagesdaten gelesen werden, lässt sich kein anderes "
                                     "Archiv öffnen. Bitte danach noch einmal versuchen.")});
        return;
    }
    const QString path = QFileInfo(archive).absoluteFilePath();
    if (const QString problem = ArchiveProblem(path); !problem.isEmpty()) {
        showMessages({problem + QStringLiteral("\nEs bleibt beim Archiv „%1“.").arg(ArchiveName_)});
        return;
    }
    // The old archive's days must not mix with the new one's. A day's
    // hundreds of files took the window longer than a frame to delete:
    // they go beside it, and the next pick waits for that.
    clearOldDays();
    extractor_.forgetTaken();
    resetToStart();
    ArchiveName_ = path;
    setWindowTitle(CaptionFor(path));
    RememberArchive(path);
    updateArchiveNotice();
    readArchive();
}

void Form1::clearOldDays()
{
    if (!clearingWatcher_) {
        clearingWatcher_ = new QFutureWatcher<QStringList>(this);
        connect(clearingWatcher_, &QFutureWatcherBase::finished, this, [this] {
            const QStringList failures = clearingWatcher_->future().resultCount() > 0 ? clearingWatcher_->result()
                                                                                       : QStringList();
            if (!failures.isEmpty() && !ended_)
                showMessages({QStringLiteral("Diese Intervalldateien ließen sich nicht löschen:\n")
                              + failures.join(QLatin1Char('\n'))});
        });
    }
    // One clearing at a time: a second opening waits for the first's.
    clearing_.waitForFinished();
    clearing_ = QtConcurrent::run(&ReadingPool(), DeleteIntervalFiles, DataDir_);
    clearingWatcher_->setFuture(clearing_);
}

void Form1::resetToStart()
{
    calFrame_->hide();
    resetCells();
    {
        const QSignalBlocker quiet(list1_);
        list1_->clear();
    }
    label1_.setCaption(QString());
    for (int i = 0; i < ReadingsValueLabels; ++i)
        labelReadings_[i].setCaption(QString());
    labelReadings_[8].setCaption(QString());
    labelReadings_[16].setCaption(QString());
    weatherPic_[0]->show();
    for (int i = 1; i <= 5; ++i)
        weatherPic_[i]->hide();
    SelectedDate_.clear();
    FoundFile_.clear();
    CurrentFile_.clear();
    IntervalFiles_.fill(QString());
    IntervalCount_ = 0;
    refused_.clear();
    SelectedInterval_ = 0;
    // The next opening of the picker marks the new archive's days.
    OpenCount_ = 0;
    archiveIndex_ = {};
    if (calendar1_)
        calendar1_->ClearArchiveDays();
    emit DayShown();
}

bool Form1::intervalShown()
{
    if (!shownFile_.isEmpty())
        return true;
    showMessages({QStringLiteral("Es wird noch kein Intervall angezeigt. Bitte zuerst ein Zeitintervall "
                                 "aus der Liste anklicken.")});
    return false;
}

QString Form1::SpectrumFileStem() const
{
    return shownFile_.isEmpty() ? QString() : tropolux::SpectrumFileStem(shownFile_);
}

QImage Form1::SpectrumPicture()
{
    if (shownFile_.isEmpty())
        return {};
    // From the chart panel's top to the legend's bottom edge, in window pixels.
    const QRect area(klassen_->geometry().topLeft(),
                     QPoint(klassen_->geometry().right(), colorScale_[1]->geometry().bottom()));
    // In the screen's own pixels: on a screen scaled by 2 the copy is as
    // sharp as what the user sees.
    const qreal ratio = devicePixelRatioF();
    QImage picture((QSizeF(area.size()) * ratio).toSize(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(SystemColour::ButtonFace());
    QPainter painter(&picture);
    // Fresh from the controls, which the screen now always matches; the
    // date picker, lying over the chart, is no part of the spectrum.
    klassen_->render(&painter, klassen_->pos() - area.topLeft());
    for (int i = 1; i <= 8; ++i)
        colorScale_[i]->render(&painter, colorScale_[i]->pos() - area.topLeft());
    painter.translate(-area.topLeft());
    for (int i = 1; i <= 9; ++i)
        colorValues_[i].paint(painter);
    label5_.paint(painter);
    return picture;
}

void Form1::copySpectrum()
{
    if (intervalShown())
        QGuiApplication::clipboard()->setImage(SpectrumPicture());
}

QString Form1::askSaveName(const QString& title, const QString& extension, const QString& filter)
{
    if (saveFolder_.isEmpty()) {
        saveFolder_ = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!QFileInfo(saveFolder_).isDir())
            saveFolder_ = QDir::homePath();
    }
    QString name = QFileDialog::getSaveFileName(this, title,
                                                QDir(saveFolder_).filePath(SpectrumFileStem() + extension), filter);
    if (name.isEmpty())
        return {};
    if (QFileInfo(name).suffix().isEmpty())
        name += extension;
    saveFolder_ = QFileInfo(name).absolutePath();
    // The exit deletes every such name in the data folder; a saved table
    // must never be taken for an interval file.
    if (QDir::match(AllIntervalFilesPattern(), QFileInfo(name).fileName())) {
        showMessages({QStringLiteral("„%1“ wird nicht gespeichert: Dateien namens „%2“ gelten als "
                                     "Intervalldateien und werden beim Beenden gelöscht. Bitte einen "
                                     "anderen Namen wählen.")
                          .arg(QFileInfo(name).fileName(), AllIntervalFilesPattern())});
        return {};
    }
    return name;
}

void Form1::saveSpectrumPicture()
{
    if (!intervalShown())
        return;
    const QImage picture = SpectrumPicture();
    const QString name = askSaveName(QStringLiteral("Spektrum als Bild speichern"), QStringLiteral(".png"),
                                     QStringLiteral("PNG-Bilder (*.png)"));
    if (name.isEmpty())
        return;
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
        showMessages({QStringLiteral("Das Bild „%1“ ließ sich nicht speichern: %2.").arg(name, file.errorString())});
}

void Form1::saveSpectrumTable()
{
    if (!intervalShown())
        return;
    const QChar decimal = separators_.decimal.at(0);
    const QByteArray table = SpectrumCsvFile(*KlassenSurface().counts(), decimal, ListSeparatorFor(decimal));
    const QString name = askSaveName(QStringLiteral("Spektrum als Tabelle speichern"), QStringLiteral(".csv"),
                                     QStringLiteral("CSV-Tabellen (*.csv)"));
    if (name.isEmpty())
        return;
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size() || !file.commit())
        showMessages({QStringLiteral("Die Tabelle „%1“ ließ sich nicht speichern: %2.").arg(name, file.errorString())});
}

} // namespace tropolux
