#include "module/unit4.h"

#include "ui_form4.h"

#include "common/linelist.h"
#include "common/ui/errorbox.h"
#include "common/ui/filedialogs.h"
#include "common/ui/memotext.h"
#include "common/ui/wizard.h"
#include "results/conversion.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QShowEvent>

TForm4::TForm4(Wizard& wizard)
    : StepWindow(wizard)
    , mUi(std::make_unique<Ui::TForm4>()) {
    mUi->setupUi(this);
    finishLayoutOnFirstShow();

    onClicked(mUi->Button1, [this] { Button1Click(); });
    onClicked(mUi->Button2, [this] { Button2Click(); });
}

TForm4::~TForm4() = default;

void TForm4::prepareFirstShow() {
    // Scaled after the layout is final, so that the picture follows the box
    // on a screen of another density: the whole flowchart, proportions kept,
    // from the box's top-left corner (163 × 433 in a 377 × 433 box). The
    // reader scales while it decodes, which is far cheaper than decoding the
    // full 1012 × 2678 picture first.
    QImageReader flowchart(QStringLiteral(":/flowchart.jpg"));
    flowchart.setScaledSize(flowchart.size().scaled(mUi->Image1->size(), Qt::KeepAspectRatio));
    const QImage scaled = flowchart.read();
    if (!scaled.isNull())
        mUi->Image1->setPixmap(QPixmap::fromImage(scaled));
}

void TForm4::showEvent(QShowEvent* event) {
    StepWindow::showEvent(event);
    // A spontaneous show is the desktop restoring the window (after
    // minimising, for one); only the step chain's show reloads the file, so
    // the user's edits survive a restore.
    if (!event->spontaneous())
        guarded(mWizard.platform, [this] { loadPreview(); });
}

void TForm4::loadPreview() {
    // Cleared first so that a file that cannot be read leaves an empty
    // preview rather than the text of an earlier show.
    writeMemo(*mUi->Memo1, LineList());
    LineList lines;
    lines.loadFromFile(kModuleFileName);
    writeMemo(*mUi->Memo1, lines);
}

void TForm4::Button1Click() {
    const auto target = runSaveDialog(mWizard.platform, this);
    if (!target)
        return;
    readMemo(*mUi->Memo1).saveToFile(*target);
}

void TForm4::Button2Click() {
    requestApplicationEnd();
}
