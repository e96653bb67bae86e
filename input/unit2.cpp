#include "input/unit2.h"

#include "ui_form2.h"

#include "common/linelist.h"
#include "common/ui/errorbox.h"
#include "common/ui/filedialogs.h"
#include "common/ui/memotext.h"
#include "common/ui/pixels.h"
#include "common/ui/platform.h"
#include "common/ui/wizard.h"
#include "input/inputrewrite.h"

#include <QPixmap>

namespace {

const QString kErrorCaption = QStringLiteral("BŁĄD");
const QString kNoPoints = QStringLiteral("Nie wprowadziłeś numerów punktów !");
const QString kNotLoaded = QStringLiteral("Nie wczytałeś pliku !");
const QString kNotSaved = QStringLiteral("Nie zapisałeś pliku  !");
const QString kNoticeCaption = QStringLiteral("UWAGA");
const QString kNoCommand = QStringLiteral(
    "Nie znaleziono polecenia EXTRACT,CONDUCTOR-GPR,,, – polecenia dla punktów wstawiono na "
    "początku pliku.");
const QString kBatchRunner = QStringLiteral("C:\\Program Files\\SESSoftware 2006\\Sesbat.exe");

} // namespace

TForm2::TForm2(Wizard& wizard)
    : StepWindow(wizard)
    , mUi(std::make_unique<Ui::TForm2>()) {
    mUi->setupUi(this);
    finishLayoutOnFirstShow();

    onClicked(mUi->Button1, [this] { Button1Click(); });
    onClicked(mUi->Button2, [this] { Button2Click(); });
    onClicked(mUi->Button3, [this] { Button3Click(); });

    guarded(mWizard.platform, [this] { FormCreate(); });
}

TForm2::~TForm2() = default;

void TForm2::prepareFirstShow() {
    // Scaled after the layout is final, so that the picture follows the box
    // on a screen of another density: proportions kept, centred in the box
    // (104 × 94 from x = 11 in a 127 × 94 box).
    const QPixmap substation = pixelsPicture(QStringLiteral(":/substation.pixels"));
    if (!substation.isNull())
        mUi->Image1->setPixmap(
            substation.scaled(mUi->Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TForm2::FormCreate() {
    writeMemo(*mUi->Memo1, LineList());
    writeMemo(*mUi->Memo2, LineList());
}

void TForm2::Button1Click() {
    const LineList points = readMemo(*mUi->Memo2);
    if (points.count() == 0) {
        mWizard.platform.messageBox(this, kNoPoints, kErrorCaption);
        mPointsEntered = false;
        return;
    }
    mPointsEntered = true;

    // What the box held before the click: a load that fails at any step,
    // running out of memory included, leaves the box and InputLoaded as
    // they were.
    const LineList earlier = readMemo(*mUi->Memo1);
    LineList input;
    if (const auto path = runOpenDialog(mWizard.platform, this))
        input.loadFromFile(*path);
    else
        input.setText(earlier.text());
    const ExtractionPlacement placement = rewriteExtractionLines(input, points);
    try {
        writeMemo(*mUi->Memo1, input);
    } catch (...) {
        // The box may have been emptied before the new text failed; the
        // new text's memory goes first.
        input = LineList();
        try {
            writeMemo(*mUi->Memo1, earlier);
        } catch (...) {
            // Saving what is left of the box would destroy the file.
            mInputLoaded = false;
        }
        throw;
    }
    mInputLoaded = true;

    if (placement == ExtractionPlacement::TopOfFile)
        mWizard.platform.informationBox(this, kNoCommand, kNoticeCaption);
}

void TForm2::Button2Click() {
    if (!mInputLoaded) {
        mWizard.platform.messageBox(this, kNotLoaded, kErrorCaption);
        return;
    }
    const auto path = runSaveDialog(mWizard.platform, this);
    if (!path)
        return;
    readMemo(*mUi->Memo1).saveToFile(*path);
}

void TForm2::Button3Click() {
    if (!(mPointsEntered && mInputLoaded)) {
        mWizard.platform.messageBox(this, kNotSaved, kErrorCaption);
        mInputLoaded = false;
        return;
    }
    handOverTo(*mWizard.Form3);
    mWizard.platform.startProgram(kBatchRunner);
}
