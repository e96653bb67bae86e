#pragma once

#include "common/ui/stepwindow.h"
#include "results/chartgeometry.h"
#include "results/conversion.h"

#include <QPointer>

#include <array>
#include <memory>
#include <string>
#include <vector>

class SharedIndex;

namespace Ui {
class TForm3;
}

// The results window: on its first paint it asks for an FFTSES results
// file, writes "transit.mod" from "pusty.mod" beside it and then shows the
// four point charts on every paint. A double-click on a chart opens the
// point viewer of that point, owned by this window.
//
// Once the module is written, the whole results file is indexed on a
// thread of its own, for the viewers: each of them is handed that one
// index, and opens at once, also while it is still made. The index goes
// with the window's viewers, stopped and joined when nothing holds it.
class TForm3 final : public StepWindow {
    Q_OBJECT
public:
    explicit TForm3(Wizard& wizard);
    ~TForm3() override;

    // Paint events received in this run; never reset.
    int paintCount() const noexcept { return mPaintCount; }
    // True once a conversion has succeeded and its charts are shown.
    bool hasCharts() const noexcept { return !mCharts.empty(); }
    // The index the next viewer is handed; null before a conversion and
    // once the window is hidden.
    const std::shared_ptr<const SharedIndex>& resultsIndex() const noexcept { return mIndex; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The viewers go with the window: "Dalej" and the end of the run both
    // hide it.
    void hideEvent(QHideEvent* event) override;

private:
    // The paint handler: counts the paint and queues the conversion on the
    // first one, so that no dialog opens inside a paint event.
    void FormCreate();
    // Clears and hides the boxes, asks for the results file and converts
    // it; the charts follow only when "transit.mod" has been written. When
    // the module received no sample (a template shorter than 19 lines, a
    // first point without a sample), a "UWAGA" box then says so and why.
    // Cancelling the dialog does nothing more. Throws UserError.
    void convert();
    void Button1Click();
    // Opens, or brings to the front, the viewer of the chart under `at`
    // (client pixels); nothing outside the charts or before a conversion.
    void FormDblClick(QPoint at);

    std::unique_ptr<Ui::TForm3> mUi;
    int mPaintCount = 0;
    std::vector<ChartShape> mCharts;
    // The results file the charts come from, for the viewers, and its index.
    std::string mResultsPath;
    std::shared_ptr<const SharedIndex> mIndex;
    std::array<QPointer<QWidget>, kPointCount> mViewers;
};
