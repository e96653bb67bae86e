/*
 * Shows the title picture and, on the button, hands over to the second window before ending the
 * application.
 */
#include "app/unit1.h"

#include "common/ui/pixels.h"
#include "common/ui/wizard.h"
#include "ui_form1.h"

TForm1::TForm1(Wizard& wizard)
    : StepWindow(wizard)
    , mUi(std::make_unique<Ui::TForm1>()) {
    mUi->setupUi(this);
    mUi->Image1->setPixmap(pixelsPicture(QStringLiteral(":/substation.pixels")));
    finishLayout();
    onClicked(mUi->Button1, [this] { Button1Click(); });
}

// Defined here, where ui_form1.h completes Ui::TForm1, because unique_ptr needs the full type to
// delete it.
TForm1::~TForm1() = default;

void TForm1::Button1Click() {
    mUi->Label1->setVisible(false);
    mUi->Label2->setVisible(false);
    mUi->Label3->setVisible(false);
    mUi->Button1->setVisible(false);
    mUi->Image1->setVisible(false);
    handOverTo(*mWizard.Form2);
    requestApplicationEnd();
}
