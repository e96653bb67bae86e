#include "app/answerbox.h"
#include "app/commandline.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

const DisplayEnvironment kX11{"", ":0", "", true};

// How many lines the box's label shows at its width.
int shownLines(const QLabel& label) {
    QTextDocument laidOut;
    laidOut.setDefaultFont(label.font());
    laidOut.setDocumentMargin(0);
    if (label.textFormat() == Qt::PlainText)
        laidOut.setPlainText(label.text());
    else
        laidOut.setHtml(label.text());
    laidOut.setTextWidth(label.contentsRect().width());
    laidOut.size(); // lays it out
    int lines = 0;
    for (QTextBlock block = laidOut.begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

// Started without a console, the help is shown in a box: line for line as
// the console shows it, none broken again at the box's width.
TEST(AnswerBox, ShowsTheHelpLineForLineAsTheConsoleDoes) {
    const auto help = answerBeforeWindows({"--help"}, kX11);
    ASSERT_TRUE(help);
    const std::unique_ptr<QMessageBox> box = answerBox(*help);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_EQ(box->windowTitle(), "Velunor");
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(QString::fromUtf8("z programem EMTP-ATP:")));
    const auto consoleLines =
        static_cast<int>(std::count(help->out.begin(), help->out.end(), '\n'));
    EXPECT_EQ(shownLines(*label), consoleLines);
    box->close();

    // A refusal keeps its text, markup characters and all, under a warning.
    const auto refused = answerBeforeWindows({"--<b>"}, kX11);
    ASSERT_TRUE(refused);
    const std::unique_ptr<QMessageBox> warning = answerBox(*refused);
    EXPECT_EQ(warning->icon(), QMessageBox::Warning);
    QTextDocument shown;
    shown.setHtml(warning->text());
    EXPECT_EQ(shown.toPlainText().toStdString() + "\n", refused->err);
}

} // namespace
