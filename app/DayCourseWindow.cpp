#include "app/DayCourseWindow.h"

#include "app/DayCourseAccessible.h"
#include "app/ExportLoader.h"
#include "app/Form1.h"
#include "app/ReadingPool.h"
#include "app/Settings.h"
#include "data/DayIndex.h"
#include "util/ThreadPriority.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>

#include <sys/stat.h>

namespace tropolux {

namespace {

// What tells a file written again from the one read: its inode, size and
// time of change, to the nanosecond.
using FileStamp = std::array<qint64, 4>;

std::vector<FileStamp> StampsOf(const QString& dataDir, const QStringList& files)
{
    std::vector<FileStamp> stamps;
    stamps.reserve(files.size());
    for (const QString& file : files) {
        struct stat status {};
        if (::lstat(QFile::encodeName(dataDir + file).constData(), &status) != 0)
            stamps.push_back({-1, -1, -1, -1});
        else
            stamps.push_back({qint64(status.st_ino), qint64(status.st_size), qint64(status.st_mtim.tv_sec),
                              qint64(status.st_mtim.tv_nsec)});
    }
    return stamps;
}

} // namespace

// What the window shows a day with, as it stood when the day's reading
// began: the day as the main window lists it, the station it comes from,
// the zone, and the size, font and pixels the picture is painted for.
struct DayOrder {
    quint64 serial = 0; // which reading ahead, counted by the window
    QString date;
    int listed = 0;
    std::vector<RefusedMember> refused;
    StationInfo station;
    bool utc = false;
    QSize size;
    QFont font;
    qreal pixelRatio = 1;
    int dotsPerMeterX = 0, dotsPerMeterY = 0;

    // Whether the content built for this order is the one the window
    // builds for `now`; the picture's size and mark are checked apart.
    bool sameDayAs(const DayOrder& now) const
    {
        const auto sameRefused = [](const std::vector<RefusedMember>& a, const std::vector<RefusedMember>& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RefusedMember& x, const RefusedMember& y) {
                return x.name == y.name && x.reason == y.reason;
            });
        };
        return date == now.date && listed == now.listed && sameRefused(refused, now.refused) && station == now.station
            && utc == now.utc;
    }
};

namespace {

DayPictureContent ContentOf(const std::vector<DayInterval>& day, const DayOrder& order)
{
    DayPictureContent content;
    content.date = order.date;
    content.listed = order.listed;
    SetCourse(content, day, order.refused, order.station);
    content.utc = order.utc;
    return content;
}

} // namespace

// The picture of a day, painted beside the window before it is shown:
// what the window shows at once when it opens at that size on that day
// with that interval marked.
struct PaintedDay {
    QImage image;
    quint64 source = 0; // the reading ahead of the day it shows
    int marked = 0;
    QSize size;
    bool utc = false;
    qreal pixelRatio = 1;

    bool shows(quint64 day, int mark, QSize at, bool inUtc, qreal ratio) const
    {
        return !image.isNull() && day != 0 && source == day && marked == mark && size == at && utc == inUtc
            && pixelRatio == ratio;
    }
};

namespace {

PaintedDay PaintDay(const DayPictureContent& content, const DayOrder& order)
{
    PaintedDay painted;
    painted.source = order.serial;
    painted.marked = content.marked;
    painted.size = order.size;
    painted.utc = content.utc;
    painted.pixelRatio = order.pixelRatio;
    QImage image((QSizeF(order.size) * order.pixelRatio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(order.pixelRatio);
    // The window's resolution, so that its font has the same pixels here.
    image.setDotsPerMeterX(order.dotsPerMeterX);
    image.setDotsPerMeterY(order.dotsPerMeterY);
    {
        QPainter painter(&image);
        painter.setFont(order.font);
        const DayPicture picture;
        picture.paint(painter, order.size,
                      LayOutDayPicture(order.size, QFontMetrics(order.font, &image), content.course.area.isSet()),
                      content);
    }
    painted.image = std::move(image);
    return painted;
}

} // namespace

// A day read beside the window, with its files as they were when read:
// a file written again since is read again, as the window opens. With it
// what the window shows of it, built and painted beside the window too.
struct DayReadAhead {
    std::vector<DayInterval> day;
    std::vector<FileStamp> stamps;
    DayOrder order;
    DayPictureContent content;
    PaintedDay painted;
};

DayCourseWindow::DayCourseWindow(Form1& form) : QWidget(&form, Qt::Window), form_(form)
{
    setObjectName(QStringLiteral("Tagesverlauf"));
    setWindowTitle(QStringLiteral("Tagesverlauf"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(DayPictureMinimumWidth, DayPictureMinimumHeight);
    resize(900, 700);
    geometry_ = LayOutDayPicture(size(), fontMetrics());

    readingAhead_ = new QFutureWatcher<std::shared_ptr<const DayReadAhead>>(this);
    connect(readingAhead_, &QFutureWatcherBase::finished, this, [this] {
        if (readingAhead_->future().isCanceled() || readingAhead_->future().resultCount() == 0)
            return;
        const std::shared_ptr<const DayReadAhead> ahead = readingAhead_->result();
        dayAhead_ = ahead;
        painted_ = std::make_shared<PaintedDay>(ahead->painted);
        // An interval shown meanwhile gets its picture too.
        if (!isVisible() && content_.marked != ahead->content.marked)
            paintAhead(content_.marked);
        if (waitingForReading_)
            takeOrReadAgain(ahead);
        waitingForReading_ = false;
    });
    paintAheadTimer_.setSingleShot(true);
    paintAheadTimer_.setInterval(50);
    connect(&paintAheadTimer_, &QTimer::timeout, this, [this] {
        if (!isVisible())
            paintAhead(content_.marked);
    });
    paintingAhead_ = new QFutureWatcher<std::shared_ptr<const PaintedDay>>(this);
    connect(paintingAhead_, &QFutureWatcherBase::finished, this, [this] {
        if (paintingAhead_->future().isCanceled() || paintingAhead_->future().resultCount() == 0)
            return;
        const std::shared_ptr<const PaintedDay> painted = paintingAhead_->result();
        if (!dayAhead_ || painted->source != dayAhead_->order.serial)
            return; // of a day before
        painted_ = painted;
        if (!isVisible() && painted_->marked != content_.marked)
            paintAhead(content_.marked);
    });
    connect(&form, &Form1::DayFilesReady, this, [this](const QStringList& files) { readAhead(files); });
    connect(&form, &Form1::DayShown, this, [this] { followDay(); });
    connect(&form, &Form1::IntervalShown, this, [this](int number) { followInterval(number); });

    const auto command = [this](const QString& text, const QKeySequence& keys, auto run) {
        auto* action = new QAction(text, this);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
    };
    command(QStringLiteral("Bild kopieren"), QKeySequence::Copy, [this] { copyPicture(); });
    command(QStringLiteral("Als PNG-Bild speichern …"), QKeySequence::Save, [this] { savePicture(QStringLiteral(".png")); });
    command(QStringLiteral("Als SVG-Grafik speichern …"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
            [this] { savePicture(QStringLiteral(".svg")); });
    auto* utc = new QAction(QStringLiteral("Zeiten in UTC"), this);
    utc->setObjectName(QStringLiteral("DayCourseUtc"));
    utc->setCheckable(true);
    utc->setChecked(DayCourseInUtc());
    content_.utc = utc->isChecked();
    connect(utc, &QAction::toggled, this, [this](bool on) {
        content_.utc = on;
        RememberDayCourseInUtc(on);
        update();
    });
    addAction(utc);
    command(QStringLiteral("Schließen"), QKeySequence(Qt::Key_Escape), [this] { close(); });
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

DayOrder DayCourseWindow::orderNow() const
{
    DayOrder order;
    order.date = form_.SelectedDate();
    order.listed = form_.IntervalCount();
    order.refused = form_.RefusedMembers();
    order.station = RememberedStation(form_.ArchiveName());
    order.utc = content_.utc;
    order.size = size();
    order.font = font();
    order.pixelRatio = devicePixelRatioF();
    order.dotsPerMeterX = qRound(logicalDpiX() / 0.0254);
    order.dotsPerMeterY = qRound(logicalDpiY() / 0.0254);
    return order;
}

void DayCourseWindow::readAhead(const QStringList& files)
{
    // Reading 288 files takes longer than a frame, and so does painting
    // them. Read and paint on another core while the pick's pause still
    // runs, whether the window is open or not: the day is ready by the
    // time the main window shows it, or the user asks for its course.
    readingAhead_->cancel();
    paintingAhead_->cancel();
    dayAhead_.reset();
    painted_.reset();
    filesAhead_ = files;
    waitingForReading_ = false;
    DayOrder order = orderNow();
    order.serial = ++readingsAhead_;
    order.listed = int(files.size());
    readingAhead_->setFuture(QtConcurrent::run(&AheadPool(), [dataDir = form_.DataDir(), files, order] {
        RunBelowWindow();
        // Stamped before the reading: a change during it shows too.
        auto ahead = std::make_shared<DayReadAhead>();
        ahead->stamps = StampsOf(dataDir, files);
        ahead->day = ReadDayIntervals(dataDir, files);
        ahead->order = order;
        ahead->content = ContentOf(ahead->day, order);
        ahead->painted = PaintDay(ahead->content, order);
        return std::shared_ptr<const DayReadAhead>(std::move(ahead));
    }));
}

void DayCourseWindow::paintAhead(int marked)
{
    // One painting at a time: one that ends on another mark than the
    // window's starts the next (stepping through the day by keys).
    if (!dayAhead_ || paintingAhead_->isRunning())
        return;
    paintingAhead_->setFuture(QtConcurrent::run(&AheadPool(), [ahead = dayAhead_, marked] {
        RunBelowWindow();
        DayPictureContent content = ahead->content;
        content.marked = marked;
        return std::make_shared<const PaintedDay>(PaintDay(content, ahead->order));
    }));
}

QStringList DayCourseWindow::listedFiles() const
{
    QStringList files;
    for (int i = 1; i <= form_.IntervalCount(); ++i)
        files << form_.IntervalFiles(i);
    return files;
}

void DayCourseWindow::takeOrReadAgain(const std::shared_ptr<const DayReadAhead>& ahead)
{
    if (StampsOf(form_.DataDir(), listedFiles()) != ahead->stamps) {
        readDay();
        return;
    }
    // Built beside the window for the day as it still is: taken as it is.
    if (ahead->order.sameDayAs(orderNow())) {
        const int marked = content_.marked;
        content_ = ahead->content;
        content_.marked = marked;
        contentSource_ = ahead->order.serial;
        showContent();
        return;
    }
    takeDay(ahead->day);
}

bool DayCourseWindow::takeReadAhead()
{
    if (filesAhead_.isEmpty() || listedFiles() != filesAhead_)
        return false;
    filesAhead_.clear();
    if (readingAhead_->future().isFinished() && readingAhead_->future().resultCount() > 0)
        takeOrReadAgain(readingAhead_->result());
    else
        waitingForReading_ = true;
    return true;
}

void DayCourseWindow::followDay()
{
    // Nothing of the day before may stay marked, whether shown or not.
    content_.marked = 0;
    stale_ = true;
    waitingForReading_ = false;
    if (!isVisible() || takeReadAhead())
        return;
    // Nothing read ahead (another archive emptied the list): read after the
    // main window's own paint of the new day, in the same frame.
    QTimer::singleShot(0, this, [this] {
        if (stale_ && isVisible())
            readDay();
    });
}

void DayCourseWindow::readDay()
{
    std::vector<DayInterval> day = ReadDayIntervals(form_.DataDir(), listedFiles());
    takeDay(day);
}

void DayCourseWindow::takeDay(const std::vector<DayInterval>& day)
{
    const int marked = content_.marked;
    content_ = ContentOf(day, orderNow());
    content_.marked = marked;
    contentSource_ = 0;
    showContent();
}

void DayCourseWindow::showContent()
{
    stale_ = false;
    // The drops' panels and the interval's N(D) need more height; a window
    // smaller than that grows.
    setMinimumSize(DayPictureMinimumWidth,
                   content_.course.area.isSet() ? DayPictureMinimumHeightWithDrops : DayPictureMinimumHeight);
    geometry_ = LayOutDayPicture(size(), fontMetrics(), content_.course.area.isSet());
    const QDate shownDay = QDate::fromString(content_.date, QStringLiteral("yyyyMMdd"));
    setWindowTitle(shownDay.isValid() ? QStringLiteral("Tagesverlauf – %1").arg(shownDay.toString(QStringLiteral("dd.MM.yyyy")))
                                      : QStringLiteral("Tagesverlauf"));
    if (!content_.station.isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" – Station %1").arg(content_.station));
    update();
    AnnounceDayCourseRows(*this);
}

void DayCourseWindow::followInterval(int number)
{
    if (number == content_.marked)
        return;
    const int before = content_.marked;
    content_.marked = number;
    // Unseen, the window has the picture with the new mark painted beside
    // it, to show at once when it opens: once the main window has shown
    // the interval, so as not to share the cores with its frame.
    if (!isVisible() && !(painted_ && painted_->marked == number))
        paintAheadTimer_.start();
    update();
    AnnounceMarkedRow(*this, before);
}

int DayCourseWindow::rowOfInterval(int number) const
{
    if (number < 1)
        return -1;
    const std::vector<CourseInterval>& rows = content_.course.intervals;
    const auto found = std::find_if(rows.begin(), rows.end(), [number](const CourseInterval& row) {
        return row.listed && row.number == number;
    });
    return found == rows.end() ? -1 : int(found - rows.begin());
}

void DayCourseWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!stale_)
        return;
    if (!takeReadAhead())
        readDay();
    // What the main window shows when the window opens.
    if (!form_.SpectrumFileStem().isEmpty())
        followInterval(form_.SelectedInterval());
}

void DayCourseWindow::showInterval(int number)
{
    if (stale_ || rowOfInterval(number) < 0)
        return;
    // The main window may answer with a message about the file, and a
    // message box hands the keyboard back to the main window, whose list
    // would then take the next arrow key. Who stepped here goes on here.
    const bool hadKeyboard = isActiveWindow();
    form_.ShowIntervalNumber(number);
    if (hadKeyboard && isVisible() && QApplication::activeWindow() != this) {
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
}

void DayCourseWindow::markRow(int row)
{
    if (row >= 0 && row < int(content_.course.intervals.size()) && content_.course.intervals[row].listed)
        showInterval(content_.course.intervals[row].number);
}

int DayCourseWindow::rowForKey(int key) const
{
    // The rows that the main window lists; a member it refused has a row
    // of its own but nothing to show there.
    std::vector<int> listed;
    for (int row = 0; row < int(content_.course.intervals.size()); ++row)
        if (content_.course.intervals[row].listed)
            listed.push_back(row);
    if (listed.empty())
        return -1;
    const auto at = std::find(listed.begin(), listed.end(), markedRow());
    const bool none = at == listed.end();
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: return none || at == listed.begin() ? (none ? listed.back() : *at) : *(at - 1);
    case Qt::Key_Right:
    case Qt::Key_Down: return none ? listed.front() : (at + 1 == listed.end() ? *at : *(at + 1));
    case Qt::Key_Home: return listed.front();
    default: return listed.back();
    }
}

void DayCourseWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Home
        && key != Qt::Key_End) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The keys that move the mark are this window's, also at the ends of
    // the day and on a day without intervals.
    event->accept();
    if (stale_)
        return;
    const int row = rowForKey(key);
    if (row >= 0 && row != markedRow())
        markRow(row);
}

void DayCourseWindow::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The window's own focus is told after this returns; the row comes
    // after it, so that the screen reader ends on the row.
    QTimer::singleShot(0, this, [this] { FocusDayCourseTable(*this); });
}

void DayCourseWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (stale_)
        return;
    if (const std::optional<int> hit = IntervalAtPoint(geometry_, content_.course, event->position().toPoint()))
        showInterval(content_.course.intervals[*hit].number);
}

void DayCourseWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    geometry_ = LayOutDayPicture(size(), fontMetrics(), content_.course.area.isSet());
}

void DayCourseWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!stale_ && painted_ && painted_->shows(contentSource_, content_.marked, size(), content_.utc, devicePixelRatioF())) {
        painter.drawImage(QPoint(0, 0), painted_->image);
        return;
    }
    // Anything changed since: the painting beside the window is of no more use.
    painted_.reset();
    picture_.paint(painter, size(), geometry_, content_);
}

QImage DayCourseWindow::picture() const
{
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font());
    picture_.paint(painter, size(), geometry_, content_);
    return image;
}

QByteArray DayCourseWindow::svgPicture(QString* problem) const
{
    const ExportModule* module = LoadExportModule(problem);
    if (!module)
        return {};
    return module->drawSvg(size(), windowTitle(), QStringLiteral("Tropolux – Tagesverlauf und Tagesspektrum"),
                           [this](QPainter& painter) {
                               painter.setFont(font());
                               picture_.paint(painter, size(), geometry_, content_);
                           });
}

QString DayCourseWindow::fileStem() const
{
    return content_.date.isEmpty() ? QStringLiteral("Tagesverlauf") : QStringLiteral("Tagesverlauf_") + content_.date;
}

QString DayCourseWindow::toolTipAt(QPoint point) const
{
    return stale_ ? QString() : picture_.toolTipAt(geometry_, content_, point);
}

bool DayCourseWindow::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    AnswerToolTip(*this, event, [this](QPoint point) { return toolTipAt(point); });
    return true;
}

void DayCourseWindow::copyPicture()
{
    QGuiApplication::clipboard()->setImage(picture());
}

void DayCourseWindow::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tropolux – Tagesverlauf"), text, QMessageBox::Ok, this);
    box.exec();
}

void DayCourseWindow::savePicture(const QString& extension)
{
    if (saveFolder_.isEmpty()) {
        saveFolder_ = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!QFileInfo(saveFolder_).isDir())
            saveFolder_ = QDir::homePath();
    }
    const bool svg = extension == QLatin1String(".svg");
    QString name = QFileDialog::getSaveFileName(
        this, svg ? QStringLiteral("Tagesverlauf als SVG-Grafik speichern") : QStringLiteral("Tagesverlauf als PNG-Bild speichern"),
        QDir(saveFolder_).filePath(fileStem() + extension),
        svg ? QStringLiteral("SVG-Grafiken (*.svg)") : QStringLiteral("PNG-Bilder (*.png)"));
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += extension;
    saveFolder_ = QFileInfo(name).absolutePath();
    // The exit deletes every such name in the data folder.
    if (QDir::match(AllIntervalFilesPattern(), QFileInfo(name).fileName())) {
        showMessage(QStringLiteral("„%1“ wird nicht gespeichert: Dateien namens „%2“ gelten als Intervalldateien "
                                   "und werden beim Beenden gelöscht. Bitte einen anderen Namen wählen.")
                        .arg(QFileInfo(name).fileName(), AllIntervalFilesPattern()));
        return;
    }
    QByteArray drawing;
    if (svg) {
        QString problem;
        drawing = svgPicture(&problem);
        if (drawing.isEmpty()) {
            showMessage(QStringLiteral("„%1“ ließ sich nicht speichern: %2").arg(name, problem));
            return;
        }
    }
    QSaveFile file(name);
    bool written = file.open(QIODevice::WriteOnly);
    if (written && svg) {
        written = file.write(drawing) == drawing.size();
    } else if (written) {
        written = picture().save(&file, "PNG");
    }
    if (!written || !file.commit())
        showMessage(QStringLiteral("„%1“ ließ sich nicht speichern: %2.").arg(name, file.errorString()));
}

void AddDayCourseCommand(Form1& form, QWidget& menuHost)
{
    auto* action = new QAction(QStringLiteral("Tagesverlauf …"), &form);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    const auto existing = [&form] { return form.findChild<DayCourseWindow*>(QString(), Qt::FindDirectChildrenOnly); };
    // The window is made, unseen, at the first day picked, so that it reads
    // each day beside the pick and opens on a day already read. Made during
    // the signal, it does not hear it itself.
    QObject::connect(&form, &Form1::DayFilesReady, &form, [&form, existing](const QStringList& files) {
        if (!existing())
            (new DayCourseWindow(form))->readAhead(files);
    });
    QObject::connect(action, &QAction::triggered, &form, [&form, existing] {
        DayCourseWindow* window = existing();
        if (!window)
            window = new DayCourseWindow(form);
        window->show();
        window->raise();
        window->activateWindow();
        // The keyboard goes with it: the window has no control of its own
        // that would take it on activation, and without it the keys would
        // stay with the main window's list.
        window->setFocus(Qt::ActiveWindowFocusReason);
    });
    form.addAction(action);
    menuHost.addAction(action);
}

} // namespace tropolux
