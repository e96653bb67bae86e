#pragma once

#include <QChartView>
#include <QPointF>

#include <optional>

// One wheel step (or key press) zooms the samples by this factor.
inline constexpr double kZoomStep = 1.25;

// The chart with the viewer's mouse and keys on top of what QChartView does
// itself (rubber-band zoom on the left button, zoom out on the right).
// What the mouse and the keys ask for, it signals: the viewer decides what
// is shown.
class PointChartView final : public QChartView {
    Q_OBJECT
public:
    PointChartView(QChart* chart, QWidget* parent);

    // The sample-axis position under the mouse, NaN when it is not over the
    // plot: from the axis as it is now, so that it holds right after any
    // change of the view.
    double cursorSample() const;
    // The mouse in the chart's coordinates, none when it is not over the
    // plot.
    std::optional<QPointF> cursorPosition() const;

signals:
    // The sample-axis position under the mouse; NaN when it leaves the plot.
    void cursorMoved(double at);
    // A double-click or Home: back to the whole series.
    void resetAsked();
    // Zooms the sample axis in by `factor` (out below 1) about sample-axis
    // position `at`.
    void zoomAsked(double factor, double at);
    // Moves the view by `part` of its width, to later samples when positive.
    void panAsked(double part);
    // After the rubber band's zoom.
    void bandZoomed();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointF chartPosition(QPointF viewPosition) const;

    QPointF mLastPosition;
    bool mOver = false;
};
