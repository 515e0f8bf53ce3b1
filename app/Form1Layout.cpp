// Every control of the window at its design place, size and look.

#include "app/Accessibility.h"
#include "app/DatePicker.h"
#include "app/Fonts.h"
#include "app/Form1.h"
#include "app/Panels.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include <future>

namespace tropolux {

namespace {

const QString InstituteName = QStringLiteral("Institut für Niederschlagsphysik Auenwiese");

// The widest text that the date label must hold.
const QString WidestDate = QStringLiteral("28.08.2008");

struct LabelDesign {
    int index;
    float left, top, width, height;
    const char* caption; // UTF-8
    Qt::Alignment alignment;
};

// The readings header on the chart panel.
const LabelDesign ReadingsLabels[] = {
    {0, 8, 12, 133, 25, "", Qt::AlignHCenter},
    {1, 16, 52, 117, 25, "", Qt::AlignHCenter},
    {9, 244, 28, 69, 17, "Tagessumme:", Qt::AlignLeft},
    {8, 312, 28, 45, 17, "", Qt::AlignRight},
    {17, 244, 48, 69, 17, "Regendauer:", Qt::AlignLeft},
    {16, 312, 48, 45, 17, "", Qt::AlignRight},
    {11, 380, 28, 53, 17, "Intensität:", Qt::AlignLeft},
    {2, 428, 28, 69, 17, "", Qt::AlignRight},
    {10, 380, 48, 53, 17, "Menge:", Qt::AlignLeft},
    {3, 428, 48, 69, 17, "", Qt::AlignRight},
    {13, 524, 20, 69, 17, "Wettercode 1:", Qt::AlignLeft},
    {4, 592, 20, 193, 17, "", Qt::AlignLeft},
    {12, 524, 40, 69, 17, "Wettercode 2:", Qt::AlignLeft},
    {5, 592, 40, 57, 17, "", Qt::AlignLeft},
    {15, 524, 60, 69, 17, "Wettercode 3:", Qt::AlignLeft},
    {6, 592, 60, 61, 17, "", Qt::AlignLeft},
    {14, 660, 92, 57, 17, "Partikelzahl:", Qt::AlignLeft},
    {7, 724, 92, 41, 17, "", Qt::AlignRight},
};

const char* const LegendCaptions[] = {"0", "2", "5", "10", "20", "50", "100", "200", ">200"};

void Place(QWidget& widget, int left, int top, int width, int height)
{
    widget.setGeometry(left, top, width, height);
}

void DesignLabel(Label& label, float left, float top, float width, float height,
                 const QString& caption, Qt::Alignment alignment,
                 DesignFont font = DesignFont::Default)
{
    label.setGeometry(left, top, width, height);
    label.setCaption(caption);
    label.setAlignment(alignment);
    label.setFont(FontOf(font));
}

// A stored picture, PNG. Told the format and not to guess, Qt's reader
// takes its own PNG reader: guessing, it loaded every image plugin to ask
// each whether it reads PNG.
QImage ReadPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// A stored picture. With `sharp`, for a screen scaled above 1, the same
// picture drawn at twice the size, so that it is not a blown-up 1x one.
QImage Picture(const QString& name, bool sharp)
{
    if (sharp) {
        const QString base = name.left(name.lastIndexOf(QLatin1Char('.')));
        QImage twice = ReadPng(QStringLiteral(":/assets/%1@2x.png").arg(base));
        if (!twice.isNull()) {
            twice.setDevicePixelRatio(2.0);
            return twice;
        }
    }
    QImage picture = ReadPng(QStringLiteral(":/assets/") + name);
    if (picture.isNull())
        qWarning("picture %s is missing", qPrintable(name));
    return picture;
}

const char* const WeatherPictures[] = {"weather0.png", "weather1.png", "weather2.png",
                                       "weather3.png", "weather4.png", "weather5.png"};

// Every picture of the window, by name.
QHash<QString, QImage> Pictures(bool sharp)
{
    QHash<QString, QImage> pictures;
    QStringList names{QStringLiteral("icon32.png"), QStringLiteral("icon16.png"), QStringLiteral("axis_title.png")};
    for (const char* weather : WeatherPictures)
        names << QString::fromLatin1(weather);
    for (const QString& name : names)
        pictures.insert(name, Picture(name, sharp));
    return pictures;
}

} // namespace

ChartSurface& Form1::KlassenSurface()
{
    return static_cast<ChartSurface&>(klassen_->inner());
}

void Form1::buildControls()
{
    LoadDesignFonts();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(Form1Caption));
    setFont(FontOf(DesignFont::Default));
    setBackColour(SystemColour::ButtonFace());
    resize(917, 669);
    // Decoded on a thread of their own while the first controls are made:
    // decoded in turn, the pictures held the start some 1.5 ms. Where no
    // thread can be had, they are decoded when taken.
    std::future<QHash<QString, QImage>> reading = std::async(std::launch::async | std::launch::deferred, Pictures,
                                                             qGuiApp && qGuiApp->devicePixelRatio() > 1.0);

    // Windows created later lie in front: build from the back of the stack.
    auto* chartSurface = new ChartSurface;
    chartSurface->setBackColour(SystemColour::ButtonFace());
    klassen_ = new SunkenPanel(chartSurface, this);
    klassen_->setObjectName(QStringLiteral("Klassen"));
    Place(*klassen_, 20, 40, 801, 581);

    cmdExit_ = new AtOnceButton(QStringLiteral("&Abbruch"), this);
    cmdExit_->setObjectName(QStringLiteral("CmdExit"));
    Place(*cmdExit_, 776, 632, 121, 29);

    cmdCalendar_ = new QPushButton(QStringLiteral("Datum auswählen"), this);
    cmdCalendar_->setObjectName(QStringLiteral("CmdCalendar"));
    Place(*cmdCalendar_, 20, 632, 121, 29);

    list1_ = new IntervalList(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setSelectionMode(QAbstractItemView::SingleSelection);
    list1_->setUniformItemSizes(true);
    list1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Place(*list1_, 840, 112, 57, 511);

    calFrame_ = new CaptionedPanel(QStringLiteral("Datum wählen"), this);
    calFrame_->setObjectName(QStringLiteral("CalFrame"));
    calFrame_->setBackColour(QColor(0x80, 0x80, 0xFF));
    Place(*calFrame_, 36, 368, 265, 261);
    DesignLabel(label4_, 4, 120, 257, 17, QStringLiteral("Moment bitte, Daten werden gelesen....."),
                Qt::AlignHCenter, DesignFont::Medium);
    label4_.setBackColour(QColor(0x80, 0x80, 0xFF));
    calFrame_->addControl(label4_);

    for (int i = 8; i >= 1; --i) {
        colorScale_[i] = new PictureBox(this);
        colorScale_[i]->setObjectName(QStringLiteral("ColorScale%1").arg(i));
        colorScale_[i]->setBorderColour(QColor(0x40, 0x40, 0x40));
        Place(*colorScale_[i], 196 + 56 * (i - 1), 644, 57, 17);
    }

    // Light controls on the window, front first.
    DesignLabel(label5_, 664, 628, 85, 21, QStringLiteral("Partikel je Klasse"), Qt::AlignLeft);
    addControl(label5_);
    for (int i = 1; i <= 9; ++i) {
        DesignLabel(colorValues_[i], 0, 628, 29, 13, QString::fromUtf8(LegendCaptions[i - 1]), Qt::AlignHCenter);
        addControl(colorValues_[i]);
    }
    DesignLabel(label2_, 20, 8, 801, 25,
                QStringLiteral("Tropolux Wettersensor ") + InstituteName, Qt::AlignHCenter,
                DesignFont::LargeBold);
    addControl(label2_);
    DesignLabel(label1_, 840, 48, 57, 61, QString(), Qt::AlignHCenter);
    addControl(label1_);

    const QHash<QString, QImage> pictures = reading.get();
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(pictures.value(QStringLiteral("icon32.png"))));
    icon.addPixmap(QPixmap::fromImage(pictures.value(QStringLiteral("icon16.png"))));
    setWindowIcon(icon);

    // The chart panel: weather pictures have windows of their own and so lie
    // in front of everything drawn on the panel.
    for (int i = 5; i >= 0; --i) {
        weatherPic_[i] = new PictureBox(chartSurface);
        weatherPic_[i]->setObjectName(QStringLiteral("WeatherPic%1").arg(i));
        weatherPic_[i]->setPicture(pictures.value(QString::fromLatin1(WeatherPictures[i])));
        Place(*weatherPic_[i], 152, 12, 81, 73);
    }

    line4_.setX1(512), line4_.setY1(12), line4_.setX2(512), line4_.setY2(80);
    line3_.setX1(368), line3_.setY1(12), line3_.setX2(368), line3_.setY2(80);
    line4_.setColour(QColor(0xC0, 0xC0, 0xC0));
    line3_.setColour(QColor(0xC0, 0xC0, 0xC0));
    chartSurface->addControl(line4_);
    chartSurface->addControl(line3_);

    labelYax_.setGeometry(0, 0, 23, 182);
    labelYax_.setImage(pictures.value(QStringLiteral("axis_title.png")));
    chartSurface->addControl(labelYax_);
    DesignLabel(labelXax_, 0, 0, 177, 17, QStringLiteral("Partikel-Durchmesser in mm"), Qt::AlignHCenter,
                DesignFont::Medium);
    chartSurface->addControl(labelXax_);
    for (int i = 1; i <= 12; ++i) {
        DesignLabel(labelY_[i], 0, 0, 17, 13, QStringLiteral("0"), Qt::AlignRight);
        chartSurface->addControl(labelY_[i]);
    }
    for (int i = 1; i <= 13; ++i) {
        DesignLabel(labelX_[i], 0, 0, 17, 13, QStringLiteral("0.0"), Qt::AlignHCenter);
        chartSurface->addControl(labelX_[i]);
    }
    for (const LabelDesign& design : ReadingsLabels) {
        Label& label = labelReadings_[design.index];
        DesignLabel(label, design.left, design.top, design.width, design.height,
                    QString::fromUtf8(design.caption), design.alignment);
        label.setTransparent(true);
        label.setForeColour(SystemColour::WindowText());
        chartSurface->addControl(label);
    }
    labelReadings_[1].setFont(FontOf(DesignFont::LargeBold));
    for (int i = 1; i <= 12; ++i)
        chartSurface->addControl(line2_[i]);
    for (int i = 1; i <= 13; ++i)
        chartSurface->addControl(line1_[i]);
    // In front of the cells, behind every tick and caption.
    fallVelocityCurve_.setPen(QPen(QColor(0x30, 0x30, 0x30), 1, Qt::DashLine));
    chartSurface->addControl(fallVelocityCurve_);
    for (int n = 1; n <= 1024; ++n)
        chartSurface->addControl(klasse_[n]);
    label3_.setGeometry(4, 8, 789, 77);
    label3_.setBackColour(SystemColour::WindowBackground());
    chartSurface->addControl(label3_);

    setTabOrder(klassen_, cmdExit_);
    setTabOrder(cmdExit_, cmdCalendar_);
    setTabOrder(cmdCalendar_, list1_);
}

QFont Form1::dateFont()
{
    // Measured once the window is idle or at the first need, not at the
    // start: fitting measures the date at some four font sizes, 1.2 ms, and
    // the box is empty until a day is picked.
    if (!dateFont_)
        dateFont_ = FittedFont(FontOf(DesignFont::HugeBold), WidestDate, 133);
    return *dateFont_;
}

void Form1::buildCalendar()
{
    // Not there at start, where nothing shows it: a month calendar is a fair
    // part of what the first paint would otherwise wait for.
    calendar1_ = new DatePicker(calFrame_);
    Place(*calendar1_, 12, 12, 240, 240);
    // A scalable face, so that the archive's days can show in bold.
    QFont calendarFont = FontOf(DesignFont::Medium);
    calendarFont.setPixelSize(12);
    calendar1_->setFont(calendarFont);
    calendar1_->show();
    setTabOrder(list1_, calendar1_);
}

} // namespace tropolux
