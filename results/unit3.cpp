#include "results/unit3.h"

#include "common/ui/corebytes.h"
#include "common/ui/errorbox.h"
#include "common/ui/filedialogs.h"
#include "common/ui/platform.h"
#include "common/ui/wizard.h"
#include "results/chartpainter.h"
#include "results/seriesindex.h"
#include "results/sharedindex.h"
#ifdef VELUNOR_POINT_VIEWER
#include "results/viewer/pointvieweropen.h"
#endif
#include "ui_form3.h"

#include <QHideEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

#include <optional>
#include <string>

namespace {

QString noSamplesNotice(NoSamples missing) {
    return QStringLiteral("Do pliku %1 nie wstawiono żadnej próbki: %2.")
        .arg(fromCore(kModuleFileName),
             fromCore(noSamplesReason(missing, kTemplateFileName, kTemplateFileName)));
}

} // namespace

TForm3::TForm3(Wizard& wizard)
    : StepWindow(wizard)
    , mUi(std::make_unique<Ui::TForm3>()) {
    mUi->setupUi(this);
    finishLayoutOnFirstShow();
    onClicked(mUi->Button1, [this] { Button1Click(); });
}

TForm3::~TForm3() = default;

void TForm3::paintEvent(QPaintEvent*) {
    FormCreate();
    // The charts live in the window's state, not on its surface: whatever
    // covered the window, the next paint brings them back.
    if (!mCharts.empty()) {
        QPainter painter(this);
        paintCharts(painter, mCharts, palette());
    }
}

void TForm3::FormCreate() {
    ++mPaintCount;
    if (mPaintCount != 1)
        return;
    // Runs right after this paint: the open dialog then appears over the
    // freshly painted window.
    QMetaObject::invokeMethod(
        this, [this] { guarded(mWizard.platform, [this] { convert(); }); }, Qt::QueuedConnection);
}

void TForm3::convert() {
    // The boxes stay empty: they are hidden here and nothing shows them
    // again, and the conversion reads the results file as a stream only as
    // far as its series reach, so holding a file of a gigabyte in a box
    // nobody sees would only cost its memory.
    mUi->Memo1->clear();
    mUi->Memo1->hide();
    mUi->Memo2->clear();
    mUi->Memo2->hide();

    // Choosing the file makes its folder the working directory, where the
    // template is read and the module written.
    const std::optional<std::string> resultsPath = runOpenDialog(mWizard.platform, this);
    if (!resultsPath)
        return;
    refuseModuleOverInput(*resultsPath, kTemplateFileName, kModuleFileName);
    const ConversionResult result =
        convertResultFiles(*resultsPath, kTemplateFileName, kModuleFileName);
    mCharts = chartShapes(result.samples);
    mResultsPath = *resultsPath;
    update();
#ifdef VELUNOR_POINT_VIEWER
    // The conversion read the file only to its fifth series; the viewers
    // need all of it, indexed meanwhile without holding the window.
    mIndex = std::make_shared<const SharedIndex>(mResultsPath);
#endif

    // The module is written as documented, but a module without a sample is
    // of no use to the simulation: the user learns why.
    const NoSamples missing = noSamplesIn(result);
    if (missing != NoSamples::None)
        mWizard.platform.informationBox(this, noSamplesNotice(missing), QStringLiteral("UWAGA"));
    // A NUL byte ended the file's text before its four points were read: the
    // module and the charts hold only what stands before it.
    if (result.resultsNulLine > 0) {
        std::string note = resultsNulNote(*resultsPath, result.resultsNulLine);
        note.front() = 'T';
        mWizard.platform.informationBox(this, fromCore(note + "."), QStringLiteral("UWAGA"));
    }
}

void TForm3::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    guarded(mWizard.platform, [this, at] { FormDblClick(at); });
}

void TForm3::FormDblClick(QPoint at) {
    const int point = chartAt({at.x(), at.y()});
    if (mCharts.empty() || point == 0)
        return;
#ifdef VELUNOR_POINT_VIEWER
    QPointer<QWidget>& viewer = mViewers[static_cast<std::size_t>(point - 1)];
    if (!viewer) {
        // A file that changed since its index was made (or whose index
        // failed) is indexed anew, as it is now; the viewers open on the
        // old index refuse to read it further.
        if (!mIndex || mIndex->stale())
            mIndex = std::make_shared<const SharedIndex>(mResultsPath);
        viewer = openPointViewer(mWizard.platform, mIndex, point, this);
    }
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
#else
    mWizard.platform.informationBox(
        this,
        QStringLiteral("Ta wersja programu nie ma przeglądarki punktów: została zbudowana bez "
                       "bibliotek Qt Charts i Qt SVG."),
        QStringLiteral("UWAGA"));
#endif
}

void TForm3::hideEvent(QHideEvent* event) {
    StepWindow::hideEvent(event);
    // A minimised window is hidden by the desktop, not by the step chain.
    if (event->spontaneous())
        return;
#ifdef VELUNOR_POINT_VIEWER
    for (const QPointer<QWidget>& viewer : mViewers)
        if (viewer)
            viewer->close();
    // Nothing more will show the file: an index still made stops once the
    // closed viewers are gone too.
    mIndex.reset();
#endif
}

void TForm3::Button1Click() {
    handOverTo(*mWizard.Form4);
}
