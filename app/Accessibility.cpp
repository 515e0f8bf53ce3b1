#include "app/Accessibility.h"

#include "app/ChartSurface.h"
#include "app/Controls.h"
#include "app/DayCourseAccessible.h"
#include "app/Form1.h"
#include "app/Panels.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace tropolux {

namespace {

const QString DateName = QStringLiteral("Datum");
const QString TimeName = QStringLiteral("Uhrzeit");

// A named label of a surface: its name, and its text as value and
// description, on one line.
class LabelAccessible : public QAccessibleInterface {
public:
    LabelAccessible(Surface* surface, const Label* label) : surface_(surface), label_(label) {}

    bool isValid() const override { return !surface_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return surface_ ? surface_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(surface_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return label_->accessibleName();
        case QAccessible::Value:
        case QAccessible::Description: return label_->caption().simplified();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!surface_)
            return {};
        const QRect box = label_->screenRect();
        return QRect(surface_->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !surface_ || !surface_->isVisible() || !label_->visible();
        return state;
    }

private:
    QPointer<Surface> surface_;
    const Label* label_;
};

// A surface with its own widgets as children first, then its named labels
// in reading order.
class SurfaceAccessible : public QAccessibleWidget {
public:
    explicit SurfaceAccessible(Surface* surface)
        : QAccessibleWidget(surface, surface->isWindow() ? QAccessible::Window : QAccessible::Pane)
    {
    }
    ~SurfaceAccessible() override
    {
        for (const auto& [label, id] : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return QAccessibleWidget::childCount() + int(labels().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const std::vector<const Label*> named = labels();
        return index - widgets < int(named.size()) ? interfaceOf(named[index - widgets]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        const std::vector<const Label*> named = labels();
        for (int i = 0; i < int(named.size()); ++i)
            if (interfaceOf(named[i]) == child)
                return widgets + i;
        return QAccessibleWidget::indexOfChild(child);
    }
    QString text(QAccessible::Text t) const override
    {
        auto* chart = qobject_cast<ChartSurface*>(widget());
        if (t != QAccessible::Description || !chart)
            return QAccessibleWidget::text(t);
        return ChartDescription(valueOf(DateName), valueOf(TimeName), chart->hoveredCellText());
    }

    QAccessibleInterface* interfaceOf(const Label* label) const
    {
        if (const auto found = ids_.find(label); found != ids_.end())
            return QAccessible::accessibleInterface(found->second);
        auto* made = new LabelAccessible(static_cast<Surface*>(widget()), label);
        ids_.emplace(label, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    std::vector<const Label*> labels() const
    {
        const auto* surface = static_cast<Surface*>(widget());
        const std::vector<const Label*>& ordered = surface->readingOrder();
        std::vector<const Label*> named;
        for (const LightControl* control : surface->controls())
            if (const auto* label = dynamic_cast<const Label*>(control); label && !label->accessibleName().isEmpty())
                named.push_back(label);
        // The surface's own reading order first; the rest top to bottom,
        // then left to right, as one reads the window.
        const auto rank = [&](const Label* label) {
            return int(std::find(ordered.begin(), ordered.end(), label) - ordered.begin());
        };
        std::stable_sort(named.begin(), named.end(), [&](const Label* a, const Label* b) {
            return std::tuple(rank(a), a->top(), a->left()) < std::tuple(rank(b), b->top(), b->left());
        });
        return named;
    }
    QString valueOf(const QString& name) const
    {
        for (const Label* label : labels())
            if (label->accessibleName() == name)
                return label->caption().simplified();
        return {};
    }

    mutable std::map<const Label*, QAccessible::Id> ids_;
};

QAccessibleInterface* SurfaceFactory(const QString&, QObject* object)
{
    if (auto* surface = qobject_cast<Surface*>(object))
        return new SurfaceAccessible(surface);
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(SurfaceFactory);
        QAccessible::installFactory(DayCourseAccessibleFactory);
        installed = true;
    }
}

void IntervalList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // QListView's own answer tells the new entry as focus whether or not
    // the list has the keyboard; the item view's alone only moves it.
    if (hasFocus())
        QListWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

void IntervalList::focusInEvent(QFocusEvent* event)
{
    // By the keyboard or the program, the focus may also make the first
    // entry current, as Qt's list does when none is.
    if (event->reason() != Qt::MouseFocusReason) {
        QListWidget::focusInEvent(event);
        return;
    }
    // A press marks its own entry once the focus is in; of Qt's list's
    // answer only the input method's switch is left to do.
    setAttribute(Qt::WA_InputMethodEnabled, (currentIndex().flags() & Qt::ItemIsEditable) != 0);
    updateWhatTheFocusChanges();
}

void IntervalList::focusOutEvent(QFocusEvent*)
{
    updateWhatTheFocusChanges();
}

void IntervalList::updateWhatTheFocusChanges()
{
    update(QRegion(rect()).subtracted(contentsRect()));
    QRegion entries = visualRect(currentIndex());
    for (const QModelIndex& marked : selectedIndexes())
        entries += visualRect(marked);
    viewport()->update(entries);
}

void DescribeListEntry(QListWidget& list, int row, const QString& description)
{
    QListWidgetItem* entry = list.item(row);
    if (!entry || entry->data(Qt::AccessibleDescriptionRole).toString() == description)
        return;
    {
        // Told, the view would paint every entry again for a text it does
        // not draw: a list click's paint took twice as long. Screen
        // readers ask the model, and are told below.
        const QSignalBlocker quiet(list.model());
        entry->setData(Qt::AccessibleDescriptionRole, description);
    }
    if (!QAccessible::isActive())
        return;
    // The list has announced the entry by the time it is shown; the change
    // lets a screen reader add the readings to what it said.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&list);
    QAccessibleTableInterface* table = view ? view->tableInterface() : nullptr;
    if (QAccessibleInterface* cell = table ? table->cellAt(row, 0) : nullptr) {
        QAccessibleEvent changed(cell, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QString ChartDescription(const QString& date, const QString& time, const QString& cell)
{
    QString description = date.isEmpty() ? QStringLiteral("Kein Intervall gezeigt.")
                                         : QStringLiteral("Intervall %1 %2.").arg(date, time).simplified();
    if (!cell.isEmpty())
        description += QLatin1Char(' ') + cell;
    return description;
}

void AnnounceLabelChange(Surface& surface, const Label& label)
{
    auto* accessible = dynamic_cast<SurfaceAccessible*>(QAccessible::queryAccessibleInterface(&surface));
    if (!accessible)
        return;
    QAccessibleEvent changed(accessible->interfaceOf(&label), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void DescribeForAssistiveTools(Form1& form)
{
    InstallAccessibility();
    const std::pair<int, const char*> readings[] = {
        {0, "Datum"}, {1, "Uhrzeit"}, {8, "Tagessumme"}, {16, "Regendauer"}, {2, "Intensität"},
        {3, "Menge"}, {4, "Wettercode 1"}, {5, "Wettercode 2"}, {6, "Wettercode 3"}, {7, "Partikelzahl"},
    };
    // The readings panel is read as it is laid out: the date and time under
    // each other, then its columns left to right, each top to bottom.
    std::vector<const Label*> readingOrder;
    for (const auto& [index, name] : readings) {
        form.LabelReadings(index).setAccessibleName(QString::fromUtf8(name));
        readingOrder.push_back(&form.LabelReadings(index));
    }
    form.KlassenSurface().setReadingOrder(std::move(readingOrder));
    form.Label1().setAccessibleName(QStringLiteral("Anzahl der Intervalle"));
    form.Label2().setAccessibleName(QStringLiteral("Überschrift"));
    form.LabelXax().setAccessibleName(QStringLiteral("Waagrechte Achse"));
    form.Label4().setAccessibleName(QStringLiteral("Hinweis"));

    form.Klassen().setAccessibleName(QStringLiteral("Diagramm"));
    form.KlassenSurface().setAccessibleName(QStringLiteral("Partikelspektrum"));
    form.List1().setAccessibleName(QStringLiteral("Intervalle (MEZ)"));
    form.List1().setAccessibleDescription(QStringLiteral("Startzeiten der Intervalle mit Regen am gewählten Tag"));

    const char* const pictures[] = {"Wetterbild: kein Niederschlag", "Wetterbild: Niesel", "Wetterbild: Regen",
                                    "Wetterbild: Regen mit Schnee", "Wetterbild: Schnee",
                                    "Wetterbild: Graupel oder Hagel"};
    for (int i = 0; i <= 5; ++i)
        form.WeatherPic(i).setAccessibleName(QString::fromUtf8(pictures[i]));
    const char* const legend[] = {"1–2", "3–5", "6–10", "11–20", "21–50", "51–100", "101–200", "mehr als 200"};
    for (int i = 1; i <= 8; ++i)
        form.ColorScale(i).setAccessibleName(
            QStringLiteral("Legende: %1 Partikel je Klasse").arg(QString::fromUtf8(legend[i - 1])));
}

} // namespace tropolux
