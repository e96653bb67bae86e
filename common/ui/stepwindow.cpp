/*
 * Gives top-level windows a declared layout that is adapted to the real font, and a modal loop of
 * their own. Layout runs in one direction: the window font is set first, its measured text height
 * then scales the children's fonts and boxes, and labels are narrowed last. While ShowModal()
 * runs, mLoop points at a loop on its stack, which closeEvent() uses to end that call before it
 * asks the whole application to end.
 */
#include "common/ui/stepwindow.h"

#include "common/ui/errorbox.h"
#include "common/ui/wizard.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QShowEvent>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace {

constexpr char kFontPixelHeight[] = "fontPixelHeight";
constexpr int kDeclaredDpi = 96;
constexpr int kDeclaredTextHeight = 13;

int scaled(int value, int numerator, int denominator) {
    // Rounds to the nearest integer, halves away from zero: 13 at 120 of 96 is 16.25 and gives 16.
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

void setPixelHeight(QWidget& widget, int pixels) {
    QFont font = widget.font();
    font.setPixelSize(pixels > 0 ? pixels : 1);
    widget.setFont(font);
}

// The declared label boxes fit their texts in the declared families. A
// fallback family is often wider (DejaVu Sans for Tahoma by about 15 %), and
// the box cannot grow without leaving the window or covering its neighbour;
// so the label's font is narrowed just enough, keeping its family, height
// and box.
void narrowToFit(QLabel& label) {
    if (label.wordWrap() || label.text().isEmpty())
        return;
    const int room = label.contentsRect().width();
    QFont font = label.font();
    int width = QFontMetrics(font).horizontalAdvance(label.text());
    int stretch = 100;
    constexpr int kNarrowest = 50;
    while (width > room && stretch > kNarrowest) {
        // The estimate assumes width follows stretch: room 100 and width 115 give 86. Taking at
        // least one off each round makes the loop end even when the font barely reacts.
        stretch = std::max(kNarrowest, std::min(stretch - 1, stretch * room / width));
        font.setStretch(stretch);
        width = QFontMetrics(font).horizontalAdvance(label.text());
    }
    if (stretch != 100)
        label.setFont(font);
}

} // namespace

StepWindow::StepWindow(Wizard& wizard)
    : QWidget(nullptr, Qt::Window)
    , mWizard(wizard) {}

StepWindow::~StepWindow() = default;

void StepWindow::ShowModal() {
    QEventLoop loop;
    mLoop = &loop;
    // Modality only takes effect on a hidden window.
    if (isVisible())
        hide();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    loop.exec(QEventLoop::DialogExec);
    // Cleared before the loop object goes out of scope, so closeEvent() never reaches a dead loop.
    mLoop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
}

void StepWindow::finishLayout() {
    const QVariant declared = property(kFontPixelHeight);
    if (declared.isValid())
        setPixelHeight(*this, scaled(declared.toInt(), logicalDpiY(), kDeclaredDpi));
    // Measured only after the window font is set, because this height is the numerator of all the
    // scaling below.
    const int textHeight = QFontMetrics(font()).height();

    const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        const QVariant own = control->property(kFontPixelHeight);
        if (own.isValid())
            setPixelHeight(*control, scaled(own.toInt(), textHeight, kDeclaredTextHeight));
    }
    if (textHeight != kDeclaredTextHeight)
        scaleGeometry(controls, textHeight);
    // Must follow the scaling, since the room a label has is its final box width.
    for (QWidget* control : controls)
        if (auto* label = qobject_cast<QLabel*>(control))
            narrowToFit(*label);
}

void StepWindow::scaleGeometry(const QList<QWidget*>& controls, int textHeight) {
    for (QWidget* control : controls) {
        const QRect box = control->geometry();
        control->setGeometry(scaled(box.x(), textHeight, kDeclaredTextHeight),
                             scaled(box.y(), textHeight, kDeclaredTextHeight),
                             scaled(box.width(), textHeight, kDeclaredTextHeight),
                             scaled(box.height(), textHeight, kDeclaredTextHeight));
    }
    resize(scaled(width(), textHeight, kDeclaredTextHeight),
           scaled(height(), textHeight, kDeclaredTextHeight));
}

void StepWindow::onClicked(QAbstractButton* button, std::function<void()> handler) {
    // With this window as the connection's context, Qt drops the connection when the window is
    // destroyed, so the captured pointer cannot outlive it.
    connect(button, &QAbstractButton::clicked, this,
            [this, handler = std::move(handler)] { guarded(mWizard.platform, handler); });
}

void StepWindow::handOverTo(StepWindow& next) {
    hide();
    next.ShowModal();
}

void StepWindow::showEvent(QShowEvent* event) {
    if (mLayoutPending) {
        // Cleared before the work, so a show event arriving meanwhile or later cannot scale the
        // already scaled boxes again.
        mLayoutPending = false;
        finishLayout();
        prepareFirstShow();
    }
    QWidget::showEvent(event);
}

void StepWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (mLoop != nullptr)
        mLoop->exit();
    requestApplicationEnd();
}

void requestApplicationEnd() {
    QCoreApplication::exit(0);
}
