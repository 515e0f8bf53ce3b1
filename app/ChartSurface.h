#pragma once

#include "app/Controls.h"
#include "chart/ChartLayout.h"
#include "data/IntervalRecord.h"

#include <QPen>
#include <QPointF>

#include <optional>
#include <vector>

namespace tropolux {

// A polyline drawn by its container, clipped to a box: the fall-velocity
// curve across the matrix.
class Polyline : public LightControl {
public:
    void setPoints(std::vector<QPointF> points, const QRect& clip);
    void setPen(const QPen& pen);

    QRect screenRect() const override { return shape_.clip; }
    void paint(QPainter& painter) const override;

private:
    struct Shape {
        std::vector<QPointF> points;
        QRect clip;
        bool operator==(const Shape&) const = default;
    };
    Shape shape_;
    QPen pen_;
};

// The chart panel's surface. Resting the pointer on a shown cell tells its
// diameter and velocity span and, once an interval is shown, its count.
class ChartSurface : public Surface {
    Q_OBJECT

public:
    explicit ChartSurface(QWidget* parent = nullptr);

    void setLayout(const ChartLayout& layout, QChar decimalSeparator);
    void setCounts(std::optional<ClassMatrix> counts);
    // The counts of the interval shown last, none since a date pick.
    const std::optional<ClassMatrix>& counts() const { return counts_; }

    // The tool-tip at a point of the panel, or the empty text off the matrix.
    QString toolTipAt(QPoint point) const;
    // The tool-tip of the cell under the pointer, for assistive tools, which
    // follow the pointer without waiting for a tool-tip.
    QString hoveredCellText() const;

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<ChartLayout> layout_;
    QChar decimal_ = QLatin1Char('.');
    std::optional<ClassMatrix> counts_;
    std::optional<int> hovered_;

    void hover(std::optional<int> cell);
    void describeAnew();
};

} // namespace tropolux
