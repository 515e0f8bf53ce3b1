/*
 * Gives each window test its own temporary folders, current directory and settings, then drives
 * the real window and measures what it drew. A ViewerFolders has to exist before the window is
 * built and outlive it, because its constructor redirects the settings and the current directory.
 * Modal dialogs block the test function, so message boxes and file dialogs are answered from
 * timers that keep firing inside the dialog's own event loop. The pixel helpers turn chart cells
 * into window coordinates and look those up in a copy of the backing store.
 */
#include "ViewerFixture.h"

#include "app/Panels.h"
#include "app/Settings.h"
#include "chart/ChartPixels.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/ZipArchive.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTest>

namespace tropolux::testing {

// The date is 3 July 2009 whatever the name of the file the record goes into. Weather codes 2 and
// 3 carry their enclosing quotes, as the panel takes such a pair off.
IntervalRecord RecordOf(const QString& time, float intensity, float amount, std::int16_t code)
{
    IntervalRecord record;
    record.date = QStringLiteral("03.07.2009");
    record.time = time;
    record.intensity = intensity;
    record.amount = amount;
    record.weatherCode1 = code;
    record.weatherCode2 = QStringLiteral("'RA'");
    record.weatherCode3 = QStringLiteral("'R'");
    record.particleCount = 100;
    return record;
}

ViewerFolders::ViewerFolders()
{
    if (!root_.isValid())
        qFatal("no temporary folder");
    const QDir root(root_.path());
    root.mkpath(QStringLiteral("Programm Ordner/"));
    root.mkpath(QStringLiteral("Arbeit"));
    root.mkpath(QStringLiteral("Logger"));
    // filePath() returns no trailing slash; it is added here because file names are later appended
    // by plain concatenation.
    programDir_ = root.filePath(QStringLiteral("Programm Ordner")) + QLatin1Char('/');
    workDir_ = root.filePath(QStringLiteral("Arbeit")) + QLatin1Char('/');
    sources_ = root.filePath(QStringLiteral("Logger")) + QLatin1Char('/');
    previousCurrent_ = QDir::currentPath();
    QDir::setCurrent(workDir_);
    // Settings of this case alone: no archive or window place that another
    // case, or the user, left, nor a write of theirs still on its way.
    WaitForSettingsWrites();
    // Only QSettings objects created after this call use the new path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.filePath(QStringLiteral("Einstellungen")));
}

// The body runs before root_ is destroyed and deletes its tree, so pending settings writes have
// landed and the process has left the folder by then.
ViewerFolders::~ViewerFolders()
{
    WaitForSettingsWrites();
    QDir::setCurrent(previousCurrent_);
}

// An empty `folder` means the program folder. Any other must end in a slash, since the name is
// appended directly.
void ViewerFolders::writeInterval(const IntervalSpec& interval, const QString& folder)
{
    QString error;
    const QString path = (folder.isEmpty() ? programDir_ : folder) + interval.name;
    if (!fixtures::WriteIntervalFile(path, interval.record, interval.counts, fixtures::LineEnd::CrLf, &error))
        qFatal("%s", qPrintable(error));
}

// The source files stay in their own folder, so that the program folder holds no interval file
// that the window did not extract itself.
void ViewerFolders::makeArchive(const QList<IntervalSpec>& intervals, const QString& archive)
{
    QStringList files;
    for (const IntervalSpec& interval : intervals) {
        writeInterval(interval, sources_);
        files << sources_ + interval.name;
    }
    QString error;
    // absoluteFilePath() leaves an absolute `archive` as it is and resolves a relative one against
    // the working folder.
    if (!fixtures::WriteZipArchive(QDir(workDir_).absoluteFilePath(archive), files,
                                   fixtures::DefaultArchiveFileTime(), &error))
        qFatal("%s", qPrintable(error));
}

void ViewerFolders::writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(contents);
}

// Sorted by name, so that a test can compare the result with a fixed list. Hidden entries are left
// out, as QDir::Hidden is not asked for.
QStringList ViewerFolders::programDirEntries() const
{
    return QDir(programDir_).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

namespace {
// Links the two pollers: UnexpectedMessageBoxes stands back while this is above zero.
int catchersAlive = 0;
}

MessageCatcher::~MessageCatcher()
{
    --catchersAlive;
}

int MessageCatcher::alive()
{
    return catchersAlive;
}

UnexpectedMessageBoxes::UnexpectedMessageBoxes()
{
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, [] {
        if (MessageCatcher::alive() > 0)
            return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                const QString text = box->text();
                // Rejecting lets the blocked call return. qFail() only records the failure, and
                // the test function then runs on.
                box->reject();
                QTest::qFail(qPrintable(QStringLiteral("a message box that no test waits for: ") + text), __FILE__,
                             __LINE__);
            }
        }
    });
    poll_.start();
}

MessageCatcher::MessageCatcher()
{
    ++catchersAlive;
    poll_.setInterval(20);
    connect(&poll_, &QTimer::timeout, this, [this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                // The three lists grow together, so one index means the same box in each. accept()
                // then hides the box, which keeps the next tick from recording it again.
                texts << box->text();
                details << box->detailedText();
                fitted << box->screen()->availableGeometry().contains(box->frameGeometry());
                box->accept();
            }
        }
    });
    poll_.start();
}

FileDialogAnswer::FileDialogAnswer(const QString& answer, const QString& filter) : answer(answer), filter(filter)
{
    poll_.setInterval(20);
    connect(&poll_, &QTimer::timeout, this, [this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            proposed << dialog->selectedFiles().value(0);
            // One dialog per object: stopping before the answer also keeps an event loop run
            // inside accept() from entering this handler again.
            poll_.stop();
            // `this->` matters: a plain `answer` would name the constructor's parameter, which the
            // lambda does not capture and which is gone when the timer fires.
            if (this->answer.isEmpty()) {
                dialog->reject();
            } else {
                // Typed as a user would, so that the dialog need not have
                // read its folder yet; accepted through QDialog, where the
                // file dialog checks the name as a click on its button does.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name)
                    qFatal("the file dialog has no name field");
                // The type is chosen before the name is typed, so that changing it cannot alter
                // the text entered.
                if (!this->filter.isEmpty()) {
                    if (!dialog->nameFilters().contains(this->filter))
                        qFatal("the file dialog offers no type %s", qPrintable(this->filter));
                    dialog->selectNameFilter(this->filter);
                }
                name->setText(this->answer);
                // QFileDialog::accept() is protected; the call through the base class is virtual
                // and still reaches it.
                static_cast<QDialog*>(dialog)->accept();
            }
            return;
        }
    });
    poll_.start();
}

bool WaitUntilActive(QWidget* widget)
{
    return QTest::qWaitFor([widget] { return QApplication::activeWindow() == widget->window(); }, 10000);
}

void ClickDay(DatePicker& picker, QDate day)
{
    picker.setCurrentPage(day.year(), day.month());
    auto* view = picker.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(view);
    const QAbstractItemModel* model = view->model();
    // The page starts with the last days of the month before; the month
    // itself begins at the first cell that reads 1.
    bool inMonth = false;
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const int shown = model->data(index).toInt();
            if (shown == 1)
                inMonth = true;
            // For 30 July 2009 the page shows 30 June first; it is passed over because no 1 has
            // been read yet. Returning at the first match also keeps the following month's days
            // out.
            if (inMonth && shown == day.day()) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                return;
            }
        }
    }
    QFAIL("day not on the page");
}

// The entry must already be scrolled into view, as nothing here scrolls to it. The item's
// rectangle is in viewport coordinates, hence the events go to the viewport.
void ClickListEntry(Form1& form, int row)
{
    QListWidget& list = form.List1();
    QListWidgetItem* item = list.item(row);
    QVERIFY(item);
    const QPoint at = list.visualItemRect(item).center();
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
}

QImage ShownNow(QWidget& form)
{
    QBackingStore* store = form.backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    // The cast below relies on this check: only a raster backing store paints into a QImage.
    if (!device || device->devType() != QInternal::Image)
        qFatal("the window has no image in its backing store");
    // The store holds device pixels: on a scaled screen more than the
    // window's size in its own pixels.
    const auto* image = static_cast<const QImage*>(device);
    // A copy, so later repaints leave it unchanged. An 800 x 600 window at ratio 1.5 gives 1200 x
    // 900 pixels.
    return image->copy(QRect(QPoint(0, 0), (QSizeF(form.size()) * image->devicePixelRatio()).toSize()));
}

QImage Shown(QWidget& form)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return ShownNow(form);
}

void UntilPaintsEnd(QWidget& form)
{
    struct PaintSeen : QObject {
        QWidget* window = nullptr;
        bool seen = false;
        bool eventFilter(QObject* target, QEvent* event) override
        {
            // An application-wide filter sees the events of other objects and windows too; the
            // type check has to precede the cast.
            if (event->type() == QEvent::Paint && target->isWidgetType()
                && static_cast<QWidget*>(target)->window() == window)
                seen = true;
            return false;
        }
    } paints;
    paints.window = form.window();
    qApp->installEventFilter(&paints);
    // The limit ends the wait for a window that repaints on every turn.
    for (int turn = 0; turn < 20; ++turn) {
        paints.seen = false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (!paints.seen)
            break;
    }
    qApp->removeEventFilter(&paints);
}

namespace {
// Cell coordinates count from the chart surface, the screenshots from the window; this is the
// offset between them.
QPoint KlassenOrigin(Form1& form)
{
    return form.KlassenSurface().mapTo(&form, QPoint(0, 0));
}
} // namespace

QPoint CellMiddle(Form1& form, int n)
{
    const Rectangle& cell = form.Klasse(n);
    const PixelSpan across = ScreenSpan(cell.left(), cell.width());
    const PixelSpan down = ScreenSpan(cell.top(), cell.height());
    // First and Last are both covered pixels, and the division rounds down: 10 to 15 gives 12.
    return KlassenOrigin(form) + QPoint((across.First + across.Last) / 2, (down.First + down.Last) / 2);
}

QPoint CellTopLeft(Form1& form, int n)
{
    const Rectangle& cell = form.Klasse(n);
    return KlassenOrigin(form) + QPoint(ScreenPixel(cell.left()), ScreenPixel(cell.top()));
}

QRect CellRect(Form1& form, int n)
{
    const Rectangle& cell = form.Klasse(n);
    const PixelSpan across = ScreenSpan(cell.left(), cell.width());
    const PixelSpan down = ScreenSpan(cell.top(), cell.height());
    // This QRect constructor includes both corners, so 10 to 15 is 6 pixels wide.
    return QRect(QPoint(across.First, down.First), QPoint(across.Last, down.Last)).translated(KlassenOrigin(form));
}

QColor CellColour(Form1& form, const QImage& shot, int n)
{
    // Takes the outline off each side: a cell of 6 x 6 pixels leaves 4 x 4, one of 2 x 2 leaves
    // nothing, so the loops do not run and the colour is invalid.
    const QRect inside = CellRect(form, n).adjusted(1, 1, -1, -1);
    QHash<QRgb, int> seen;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++seen[shot.pixel(x, y)];
    if (seen.isEmpty())
        return {};
    QRgb most = 0;
    int mostSeen = 0;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > mostSeen)
            most = it.key(), mostSeen = it.value();
    return QColor::fromRgb(most);
}

QList<int> VisiblePictures(Form1& form)
{
    QList<int> visible;
    // isVisibleTo() asks whether the picture would show if the form did, so the answer does not
    // depend on the form being on screen.
    for (int i = 0; i <= 5; ++i)
        if (form.WeatherPic(i).isVisibleTo(&form))
            visible << i;
    return visible;
}

} // namespace tropolux::testing
