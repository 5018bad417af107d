// The quick-start guide.
#include "core/appfolders.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "gui/quickstartguide.h"
#include "platform/embeddedimages.h"
#include "support/filesizelimit.h"
#include "support/files.h"
#include "support/prompts.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixture for every test below; each test builds its guide on m_opener, whose geometry matches the
// first placement case, so a guide on it is expected at x 263.
class QuickStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the settings store so each test starts with no stored "quickstart" key and no
        // writes carried over from an earlier test.
        kro::test::clearSettingsStore();
        m_opener.setWindowIcon(embeddedIcon(QStringLiteral("kro.png")));
        m_opener.setGeometry(100, 50, 1200, 900);
    }
    // Reads the stored show-on-startup choice; with no key written it reads as true.
    static bool storedFlag() { return readSettingBool(QStringLiteral("quickstart"), true); }

    QWidget m_opener;
};

TEST_F(QuickStart, AWindowOfItsOwnAroundThePicture)
{
    // The guide is built with m_opener but is checked to be a parentless window; its icon is
    // compared with the opener's by cache key.
    QuickStartGuide guide(&m_opener);
    EXPECT_EQ(guide.windowTitle(), QStringLiteral("KRO QuickStart"));
    EXPECT_EQ(guide.objectName(), QStringLiteral("Quick Start Guide"));
    EXPECT_TRUE(guide.isWindow());
    EXPECT_EQ(guide.parentWidget(), nullptr);
    const Qt::WindowFlags flags = guide.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_EQ(guide.windowIcon().cacheKey(), m_opener.windowIcon().cacheKey());
    // The whole picture in a scrolled place, within the screen (smaller
    // here than the picture); both boxes on at the start.
    const QImage picture = findEmbeddedImage(QStringLiteral("quickstart.png"));
    auto* scroller = guide.findChild<QScrollArea*>(QStringLiteral("pictureScroller"));
    ASSERT_NE(scroller, nullptr);
    ASSERT_NE(scroller->widget(), nullptr);
    EXPECT_EQ(scroller->widget()->size(), picture.size());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(guide.width(), screen.width());
    EXPECT_GE(guide.width(), std::min(picture.width(), screen.width()));
    // Equal minimum and maximum sizes mean the user cannot resize the guide.
    EXPECT_EQ(guide.minimumSize(), guide.maximumSize());
    EXPECT_LE(guide.height(), screen.height());
    EXPECT_TRUE(guide.showOnStartupBox()->isChecked());
    EXPECT_TRUE(guide.stayOnTopBox()->isChecked());
    EXPECT_TRUE(guide.gotItButton()->isDefault());
    // Switching the boxes on at construction wrote nothing.
    closeSettings();
    EXPECT_FALSE(kro::platform::openProgramSettings()->contains(QStringLiteral("quickstart")));

    guide.show();
    guide.gotItButton()->click();
    EXPECT_FALSE(guide.isVisible());  // hidden, not deleted
}

TEST_F(QuickStart, PlacedCentredOverTheOpener)
{
    // Worked numbers for the first case: x = 100 + 1200/2 - 875/2 = 100 + 600 - 437 = 263, and y
    // stays at the client top 50 because 900 is at least 662 + 100; at height 761 the sum 762 is
    // not reached, so y drops to 5.
    const struct {
        QRect client;
        QSize picture;
        QPoint expected;
    } cases[] = {
        {{100, 50, 1200, 900}, {875, 662}, {263, 50}},
        // Shorter than the picture plus 100: at the top of the screen.
        {{100, 50, 1200, 761}, {875, 662}, {263, 5}},
        {{100, 50, 1200, 762}, {875, 662}, {263, 50}},
        // Halvings truncate: 801/2 = 400, 875/2 = 437.
        {{0, 20, 801, 800}, {875, 662}, {-37, 20}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuickStartGuide::placement(c.client, c.picture), c.expected) << c.client.height();
    // There, as far as the screen allows.
    QuickStartGuide guide(&m_opener);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(guide.geometry()));
    // The ideal x of 263 is kept only if the guide fits on the screen from there; otherwise its
    // right edge is expected to meet the screen's right edge.
    if (guide.width() + 263 <= screen.right())
        EXPECT_EQ(guide.pos().x(), 263);
    else
        EXPECT_EQ(guide.geometry().right(), screen.right());
}

// Each click flips the box and the stored flag follows at once, without closing the guide; the
// last click leaves false, so the first KROGui built here opens no guide.
TEST_F(QuickStart, ShowOnStartupIsWrittenAtOnceAndDecidesTheNextStart)
{
    {
        QuickStartGuide guide(&m_opener);
        guide.showOnStartupBox()->click();
        EXPECT_FALSE(storedFlag());
        guide.showOnStartupBox()->click();
        EXPECT_TRUE(storedFlag());
        guide.showOnStartupBox()->click();
        EXPECT_FALSE(storedFlag());
    }
    {
        // The inner scope destroys this window before the flag is set back to true and a second
        // window is built.
        KROGui w(QStringList{QStringLiteral("kro")});
        EXPECT_EQ(w.quickStartGuide(), nullptr);
    }
    writeSetting(QStringLiteral("quickstart"), QVariant(true));
    KROGui w(QStringList{QStringLiteral("kro")});
    ASSERT_NE(w.quickStartGuide(), nullptr);
    EXPECT_TRUE(w.quickStartGuide()->isVisible());
}

TEST_F(QuickStart, AChoiceThatCannotBeSavedIsReported)
{
    QuickStartGuide guide(&m_opener);
    // The settings are closed before their file is swapped for a directory of the same name, so
    // the next write of the choice fails.
    closeSettings();
    const QString file = kro::platform::openProgramSettings()->fileName();
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerMessage(QMessageBox::Ok);
        guide.showOnStartupBox()->click();
        ASSERT_EQ(prompts->asked().size(), 1u);
        // The message carries the system error text for writing to a directory.
        EXPECT_EQ(prompts->asked()[0].text, QStringLiteral("The choice could not be saved (Is a directory)."));
    }
    // The directory is removed so later tests can write the settings file again.
    QDir().rmdir(file);
}

TEST_F(QuickStart, StayOnTopTwiceReturnsToTheSamePlaceOnTop)
{
    QuickStartGuide guide(&m_opener);
    guide.show();
    const QPoint at = guide.pos();
    // Unchecking changes the window flags of a shown window; the checks below make sure it comes
    // back visible, at the same position and with the same icon.
    guide.stayOnTopBox()->click();
    EXPECT_FALSE(guide.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(guide.stayOnTopBox()->isChecked());
    guide.stayOnTopBox()->click();
    EXPECT_TRUE(guide.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(guide.stayOnTopBox()->isChecked());
    EXPECT_EQ(guide.pos(), at);
    EXPECT_TRUE(guide.isVisible());
    EXPECT_EQ(guide.windowIcon().cacheKey(), m_opener.windowIcon().cacheKey());
}

// The painted area of a colour on a white page.
QRect areaOf(const QImage& page, QRgb colour)
{
    // An empty QRect grows into the bounding box of every pixel of the colour; it stays empty if
    // the colour is absent.
    QRect area;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) == colour)
                area |= QRect(x, y, 1, 1);
    return area;
}

TEST_F(QuickStart, PrintedPictureFillsTheWidthBetweenMarginsInItsProportions)
{
    // The picture's proportions are 875:700, so the printed height is four fifths of the printed
    // width.
    QPixmap picture(875, 700);
    picture.fill(Qt::red);
    const struct {
        QSize page;
        // The width between margins is 1000 - 2 * 75 = 850, which gives a height of 850 * 4 / 5 =
        // 680; the narrower page gives 500 - 150 = 350 and 280.
        QRect expected;  // at 96 dpi the 2 cm margin is 75 pixels
    } cases[] = {
        {{1000, 1400}, {75, 75, 850, 680}},
        {{500, 900}, {75, 75, 350, 280}},  // narrower than the picture
    };
    for (const auto& c : cases) {
        QImage page(c.page, QImage::Format_RGB32);
        // The margin in pixels follows from this resolution.
        page.setDotsPerMeterX(3780);  // 96 dpi
        page.setDotsPerMeterY(3780);
        page.fill(Qt::white);
        QuickStartGuide::printPicture(page, picture);
        const QRect area = areaOf(page, qRgb(255, 0, 0));
        EXPECT_EQ(area, c.expected) << c.page.width();
        // The page number stands below the picture, right-aligned with it.
        QRect below;
        // Dark pixels below the red area are taken to be the page number's ink.
        for (int y = area.bottom() + 1; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128)
                    below |= QRect(x, y, 1, 1);
        EXPECT_FALSE(below.isEmpty());
        EXPECT_LE(below.right(), area.right());
        // The page number's ink starts more than four pixels below the picture.
        EXPECT_GT(below.top(), area.bottom() + 4);
    }
}

TEST_F(QuickStart, PrintsOnePageThroughThePrintDialog)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("guide.pdf"));
    QuickStartGuide guide(&m_opener);
    {
        kro::test::ScriptedPrompts prompts;
        // The first click cancels the dialog and should print nothing; only the second click,
        // answered with a PDF path, writes the file.
        prompts->answerPrint(false);
        guide.printButton()->click();
        prompts->answerPrintToPdf(pdf);
        guide.printButton()->click();
    }
    EXPECT_TRUE(QFileInfo(pdf).isFile());
    // The only text in the PDF is the page number "1", so exactly one page was printed.
    EXPECT_EQ(kro::test::pdfText(pdf).trimmed(), QStringLiteral("1"));
}

// A print into a PDF file the disk cannot take whole (here a file-size
// limit) keeps the old file and says why.
TEST_F(QuickStart, APrintThatCannotBeWrittenWholeKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    // The existing file holds known bytes, so it can be checked as untouched after the failed
    // print.
    const QString pdf = kro::test::writeFile(dir.filePath(QStringLiteral("keep.pdf")), "%PDF-1.4 kept\n");
    QuickStartGuide guide(&m_opener);
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerPrintToPdf(pdf);
        prompts->answerMessage(QMessageBox::Ok);
        // The limit of 4096 bytes applies only inside this scope, while the print runs.
        kro::test::FileSizeLimit limit(4096);
        guide.printButton()->click();
        // The first prompt is the print dialog and the second is the error message.
        ASSERT_EQ(prompts->asked().size(), 2u);
        EXPECT_EQ(prompts->asked()[1].text,
                  QStringLiteral("Unable to print to %1 (File too large). Print aborted.").arg(pdf));
    }
    EXPECT_EQ(kro::test::readFile(pdf), "%PDF-1.4 kept\n");
    // No partial or temporary file is left beside the kept one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.pdf"});
}

} // namespace

// The 18-point heading shows whole: its ink lies inside the heading's own
// box, clear of the top and bottom edges, and is as tall as a capital.
TEST_F(QuickStart, TheHeadingShowsWhole)
{
    QuickStartGuide guide(&m_opener);
    QLabel* heading = nullptr;
    // If several labels match, the last one found is used.
    for (QLabel* l : guide.findChildren<QLabel*>())
        if (l->text().contains(QStringLiteral("Quick Start Guide")))
            heading = l;
    ASSERT_NE(heading, nullptr);
    guide.show();
    const QImage image = heading->grab().toImage();
    // The bounds start inverted, so bottom stays -1 when no pixel is darker than gray level 100.
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(bottom, 0) << "no ink in the heading";
    // Ink touching the top or bottom row of the grab would mean the heading is clipped.
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, image.height() - 1);
    EXPECT_GE(bottom - top + 1, 15) << "an 18-point title is at least 15 pixels tall";
    // Centred: the ink's middle within a tenth of the width of the box's middle.
    EXPECT_NEAR((left + right) / 2.0, image.width() / 2.0, image.width() / 10.0);
}
