/*
 * Compares the title window with a table of its controls, once at 96 dpi and once at 144 dpi, and
 * the picture built from raw pixels with the decoded JPEG. Both layout tests go through
 * expectLayout, which finds each control by its object name and checks place, font and text. The
 * 96 dpi test skips itself on other screens, and the 144 dpi test unless the environment asks for
 * it.
 */
#include "app/unit1.h"
#include "common/ui/pixels.h"
#include "common/ui/wizard.h"
#include "tests/support/fakeplatform.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The committed picture as an image reader decodes it.
QImage jpegPixels() {
    // QImages of different formats compare unequal, so the decoded picture is brought to the
    // format that the pixmaps' toImage() is expected to give.
    return QImage(QStringLiteral(":/substation.jpg")).convertToFormat(QImage::Format_RGB32);
}

// The start-up picture is built from raw pixels without an image reader:
// the JPEG's own, and nothing from a resource of another shape.
TEST(StartupPicture, HoldsTheJpegsPixelsAndRefusesOtherBytes) {
    const QImage decoded = jpegPixels();
    // Two null images compare equal, so without this check missing resources could pass the
    // comparison below.
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(pixelsPicture(QStringLiteral(":/substation.pixels")).toImage(), decoded);
    EXPECT_TRUE(pixelsPicture(QStringLiteral(":/substation.jpg")).isNull());
    EXPECT_TRUE(pixelsPicture(QStringLiteral(":/no-such-picture")).isNull());
}

// The box is in the form's coordinates, which holds because expectLayout also requires the form to
// be the direct parent.
struct Control {
    const char* name;
    QRect box;
    const char* text; // nullptr: the picture
    int fontPixels;
    bool bold;
};

// The title window's layout table at 96 dpi.
const Control kForm1At96[] = {
    {"Label1", {104, 8, 344, 56}, "Velunor", 40, false},
    {"Label2",
     {35, 62, 468, 16},
     "Intermodularne oprogramowanie konsolidujące pakiet CDEGS i EMTP-ATP",
     13,
     true},
    {"Label3", {200, 84, 133, 16}, "Autor: Korvitan", 13, false},
    {"Image1", {35, 119, 190, 167}, nullptr, 11, false},
    {"Button1", {349, 248, 75, 25}, "Dalej", 11, false},
};

// The same at 144 dpi without Qt's own scaling: a 17 px window font that
// measures 20 px, so every number is scaled by 20 / 13 (rounded).
const Control kForm1At144[] = {
    {"Label1", {160, 12, 529, 86}, "Velunor", 62, false},
    {"Label2",
     {54, 95, 720, 25},
     "Intermodularne oprogramowanie konsolidujące pakiet CDEGS i EMTP-ATP",
     20,
     true},
    {"Label3", {308, 129, 205, 25}, "Autor: Korvitan", 20, false},
    {"Image1", {54, 183, 292, 257}, nullptr, 17, false},
    {"Button1", {537, 382, 115, 38}, "Dalej", 17, false},
};

class Form1Layout : public testing::Test {
protected:
    // The table is taken as an array of exactly five, so one with another number of rows does not
    // compile. A failed ASSERT leaves only this helper; the calling test goes on.
    void expectLayout(QSize client, int windowFontPixels, const Control (&table)[5]) {
        EXPECT_EQ(form.windowTitle(), "Velunor");
        EXPECT_EQ(form.size(), client);
        EXPECT_EQ(form.font().pixelSize(), windowFontPixels);
        for (const Control& c : table) {
            // Adds the control's name to failures within this pass of the loop.
            SCOPED_TRACE(c.name);
            auto* widget = form.findChild<QWidget*>(c.name);
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->parentWidget(), &form);
            EXPECT_EQ(widget->geometry(), c.box);
            EXPECT_EQ(widget->font().pixelSize(), c.fontPixels);
            EXPECT_EQ(widget->font().bold(), c.bold);
            // Image1 is skipped for its null text and Button1 for not being a QLabel; both are
            // checked after the loop.
            if (auto* label = qobject_cast<QLabel*>(widget); label && c.text) {
                EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
                // Whatever family serves, the whole text stands inside its box.
                const QFontMetrics metrics(label->font());
                EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width());
                EXPECT_LE(metrics.height(), label->contentsRect().height());
                EXPECT_EQ(label->alignment() & (Qt::AlignLeft | Qt::AlignTop),
                          Qt::AlignLeft | Qt::AlignTop);
            }
        }
        auto* picture = form.findChild<QLabel*>("Image1");
        ASSERT_NE(picture, nullptr);
        // The size is the same at both resolutions: the label's box grows from 190 by 167 to 292
        // by 257, but the picture stays unscaled in its top left corner.
        EXPECT_EQ(picture->pixmap().size(), QSize(179, 161));
        EXPECT_EQ(picture->pixmap().toImage(), jpegPixels());
        EXPECT_FALSE(picture->hasScaledContents());
        EXPECT_EQ(picture->alignment() & (Qt::AlignLeft | Qt::AlignTop),
                  Qt::AlignLeft | Qt::AlignTop);
        auto* button = form.findChild<QPushButton*>("Button1");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "Dalej");
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    }

    // Members are built in this order and destroyed in reverse: the wizard needs the platform, and
    // the form needs the wizard.
    FakePlatform platform;
    Wizard wizard{platform};
    TForm1 form{wizard};
};

TEST_F(Form1Layout, MatchesItsTableAt96Dpi) {
    if (form.logicalDpiY() != 96)
        GTEST_SKIP() << "needs a 96 dpi screen";
    expectLayout({557, 290}, 11, kForm1At96);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
}

// Registered as a test of its own, run with QT_ENABLE_HIGHDPI_SCALING=0 and
// QT_FONT_DPI=144.
TEST_F(Form1Layout, At144DpiScalesEveryGeometryBy20Over13) {
    const char* dpi = std::getenv("QT_FONT_DPI");
    if (dpi == nullptr || std::strcmp(dpi, "144") != 0)
        GTEST_SKIP() << "run with QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=144";
    // Once the environment asks for 144 dpi, a mismatch is a failure and no longer a skip. The
    // height of 20 is the numerator of the scale, so another font would shift every number in the
    // table.
    ASSERT_EQ(form.logicalDpiY(), 144);
    ASSERT_EQ(QFontMetrics(form.font()).height(), 20) << "the fallback font measures otherwise";
    // 557 * 20 / 13 = 856.9 gives 857, 290 gives 446.2 and so 446, and the 11 px font gives 16.9
    // and so 17.
    expectLayout({857, 446}, 17, kForm1At144);
}

} // namespace
