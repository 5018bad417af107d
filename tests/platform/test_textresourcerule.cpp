// The resource rule the program sets up at start-up: the toolkit asks it for
// every name it could not read by itself, each name once, and so never
// tries a name on its own (with image suffixes added) after that.
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "core/textresources.h"
#include "support/markuptraps.h"

namespace {

TEST(TextResourceRule, IsInPlaceForEveryDocument)
{
    // The test main sets the application up as the program does.
    EXPECT_TRUE(bool(QTextDocument::defaultResourceProvider()));
}

TEST(TextResourceRule, ALabelOfManyRepeatedImagesAsksOncePerName)
{
    QTemporaryDir dir;
    const QStringList names = {dir.filePath("gone-a.png"), dir.filePath("gone-b.png"), dir.filePath("gone-c.png")};
    QString markup;
    for (int i = 0; markup.size() < 2700; ++i)
        markup += QStringLiteral("<img src=\"%1\">").arg(names[i % names.size()]);
    ASSERT_GE(markup.size(), 2700);

    kro::test::RecordingResourceRule recorder;
    const qint64 before = kro::textResourceRuleAnswers();
    QLabel label;
    label.setTextFormat(Qt::RichText);
    label.setWordWrap(true);
    label.setText(markup);
    label.show();
    label.adjustSize();
    label.grab();
    // Laid out several times, every image looked up again each time...
    EXPECT_GT(recorder.asked().size(), 10 * names.size());
    // ...and each name answered once.
    EXPECT_EQ(kro::textResourceRuleAnswers() - before, names.size());
    for (const QString& n : names)
        EXPECT_TRUE(recorder.asked().contains(n)) << n.toStdString();
}

TEST(TextResourceRule, AMissingNameIsNeverTriedWithImageSuffixes)
{
    // Without an answer the toolkit would try "ghost.png" and the like for
    // a missing "ghost" by itself.
    kro::test::PipeTrap trap("ghost.png");
    QLabel label;
    label.setTextFormat(Qt::RichText);
    label.setText(QStringLiteral("<img src=\"%1\"> <img src=\"%1\">").arg(trap.folder() + "/ghost"));
    label.show();
    label.adjustSize();
    label.grab();
    EXPECT_EQ(trap.openings(), 0);
}

} // namespace
