#include "app/answerbox.h"

#include "app/commandline.h"
#include "common/ui/corebytes.h"

std::unique_ptr<QMessageBox> answerBox(const EarlyAnswer& answer) {
    const QString text = fromCore(answer.out + answer.err).trimmed();
    auto box = std::make_unique<QMessageBox>(answer.status == 0 ? QMessageBox::Information
                                                                : QMessageBox::Warning,
                                             QStringLiteral("Velunor"), QString(), QMessageBox::Ok);
    // A box wraps its text at its own width; preformatted text keeps its
    // lines and takes the fixed-width font.
    box->setTextFormat(Qt::RichText);
    box->setText(QStringLiteral("<pre>") + text.toHtmlEscaped() + QStringLiteral("</pre>"));
    return box;
}
