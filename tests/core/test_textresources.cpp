// What rich text may read: pictures and style sheets from regular files
// within the bound and from built-in resources; devices, pipes, folders and
// /proc files are answered with the stand-in picture without being opened.
#include "core/textresources.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/markuptraps.h"

namespace {

using kro::test::PipeTrap;

bool isStandIn(const QVariant& v)
{
    return v.userType() == QMetaType::QImage && v.value<QImage>() == kro::missingResourceImage();
}

TEST(TextResources, OnlyRegularFilesAndBuiltInResourcesAreRead)
{
    QTemporaryDir dir;
    QImage red(3, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = dir.filePath("red.png");
    ASSERT_TRUE(red.save(picture));
    const QString css = kro::test::writeFile(dir.filePath("look.css"), "p { color: red }");
    const QString large = dir.filePath("large.png");
    kro::test::writeFile(large);
    // One byte over kMaxTextResourceBytes, so the refusal below is checked right at the bound.
    ASSERT_TRUE(QFile::resize(large, kro::kMaxTextResourceBytes + 1));
    PipeTrap trap;
    // The relative name "trap.png" in the cases below reaches the pipe only while the current
    // folder is the trap's folder.
    kro::test::CurrentFolder inTrapFolder(trap.folder());

    EXPECT_FALSE(kro::missingResourceImage().isNull());
    // Pictures.
    for (const QUrl& address : {QUrl::fromLocalFile(picture), QUrl(picture)}) {
        // A file address and a bare path must both give the same picture.
        const QVariant v = kro::textResource(address, QTextDocument::ImageResource);
        ASSERT_EQ(v.userType(), QMetaType::QImage) << address.toString().toStdString();
        EXPECT_EQ(v.value<QImage>().size(), QSize(3, 2));
        // The pixel checks the contents, not just the size, so a wrong image of the same size
        // fails.
        EXPECT_EQ(v.value<QImage>().pixel(1, 1), QColor(Qt::red).rgb());
    }
    const QVariant builtIn = kro::textResource(QUrl("qrc:/images/add.png"), QTextDocument::ImageResource);
    ASSERT_EQ(builtIn.userType(), QMetaType::QImage);
    EXPECT_FALSE(builtIn.value<QImage>().isNull());
    // A style sheet is the file's bytes; as a picture it is missing.
    EXPECT_EQ(kro::textResource(QUrl::fromLocalFile(css), QTextDocument::StyleSheetResource).toByteArray(),
              QByteArray("p { color: red }"));
    EXPECT_TRUE(isStandIn(kro::textResource(QUrl::fromLocalFile(css), QTextDocument::ImageResource)));

    struct Case {
        const char* name;
        QUrl address;
        const char* problem; // what fileReadProblem says of its file; "" for none
    };
    const Case refused[] = {
        {"pipe", QUrl(trap.path()), "a pipe"},
        {"pipe as a file address", QUrl::fromLocalFile(trap.path()), "a pipe"},
        {"pipe by a relative name", QUrl("trap.png"), "a pipe"},
        {"device", QUrl("/dev/zero"), "a device"},
        {"device with a query", QUrl("file:///dev/zero?x"), "a device"},
        {"folder", QUrl::fromLocalFile(dir.path()), "a folder"},
        {"proc file", QUrl("/proc/self/status"), "a file of the system's process or device tables"},
        {"larger than the bound", QUrl::fromLocalFile(large), "a file larger than 16 MiB"},
        {"missing file", QUrl::fromLocalFile(dir.filePath("none.png")), ""},
        {"missing built-in resource", QUrl("qrc:/images/none.png"), ""},
        {"web address", QUrl("http://127.0.0.1:9/x.png"), ""},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kro::fileReadProblem(kro::textResourcePath(c.address)), QString::fromUtf8(c.problem));
        for (int type : {-1, int(QTextDocument::ImageResource), int(QTextDocument::StyleSheetResource)})
            EXPECT_TRUE(isStandIn(kro::textResource(c.address, type))) << type;
    }
    // Checked after every case: no refused address may have opened the pipe, even where the answer
    // was already right.
    EXPECT_EQ(trap.openings(), 0);
}

} // namespace
