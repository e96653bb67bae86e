/*
 * Turns mouse, wheel and key input on a chart into signals that ask for a zoom, a pan or a reset,
 * and leaves carrying them out to whoever is connected. The handlers share the last mouse position
 * and a flag for the mouse being over the view. Moves and wheel steps store both before the
 * position is converted to a sample, because the conversion reads the stored values.
 */
#include "results/viewer/pointchartview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QValueAxis>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

// Shift with a wheel step moves the view by this part of its width.
constexpr double kPanStep = 0.1;

} // namespace

PointChartView::PointChartView(QChart* chart, QWidget* parent)
    : QChartView(chart, parent) {
    setRubberBand(QChartView::RectangleRubberBand);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    // The viewport, not the view, receives the mouse events; without tracking there, moves would
    // arrive only while a button is held.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

double PointChartView::cursorSample() const {
    const auto* axis = qobject_cast<const QValueAxis*>(chart()->axes(Qt::Horizontal).value(0));
    const QRectF area = chart()->plotArea();
    if (!mOver || !axis || area.width() <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    const QPointF at = chartPosition(mLastPosition);
    if (!area.contains(at))
        return std::numeric_limits<double>::quiet_NaN();
    // Linear from plot pixels to axis range: with the axis at 1 to 513 and a plot 400 wide, a
    // mouse 100 from its left edge gives 1 + 100/400·512 = 129.
    return axis->min() + (at.x() - area.left()) / area.width() * (axis->max() - axis->min());
}

std::optional<QPointF> PointChartView::cursorPosition() const {
    if (!mOver)
        return std::nullopt;
    const QPointF at = chartPosition(mLastPosition);
    if (!chart()->plotArea().contains(at))
        return std::nullopt;
    return at;
}

void PointChartView::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    mOver = true;
    mLastPosition = event->position();
    emit cursorMoved(cursorSample());
}

void PointChartView::leaveEvent(QEvent* event) {
    QChartView::leaveEvent(event);
    mOver = false;
    emit cursorMoved(std::numeric_limits<double>::quiet_NaN());
}

void PointChartView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QChartView::mouseDoubleClickEvent(event);
    emit resetAsked();
    event->accept();
}

// The right button zooms out as the wheel does, and never past the data.
void PointChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        mLastPosition = event->position();
        // Factor 0.5 doubles the range on show. The base class is not called, so its own zoom out
        // does not run as well.
        emit zoomAsked(0.5, cursorSample());
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
    // Sent after the base class has applied the band, and after a plain left click too.
    if (event->button() == Qt::LeftButton)
        emit bandZoomed();
}

void PointChartView::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Home)
        return QChartView::keyPressEvent(event);
    emit resetAsked();
    event->accept();
}

// The wheel zooms the samples about the one under the mouse, which stays
// where it is; with Shift, or sideways, it moves along them.
void PointChartView::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    const bool sideways = angle.y() == 0 && angle.x() != 0;
    const int delta = sideways ? angle.x() : angle.y();
    if (delta == 0)
        return QChartView::wheelEvent(event);
    mOver = true;
    mLastPosition = event->position();
    // A wheel notch is 120: one notch up pans by -0.1, to earlier samples, or zooms by 1.25; one
    // notch down zooms by 0.8.
    if (sideways || (event->modifiers() & Qt::ShiftModifier))
        emit panAsked(-delta / 120.0 * kPanStep);
    else if (std::isfinite(cursorSample()))
        emit zoomAsked(std::pow(kZoomStep, delta / 120.0), cursorSample());
    else
        return QChartView::wheelEvent(event);
    event->accept();
}

QPointF PointChartView::chartPosition(QPointF viewPosition) const {
    return chart()->mapFromScene(mapToScene(viewPosition.toPoint()));
}
