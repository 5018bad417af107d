// Every kind of save against whatever stands at its target: a regular file
// (or nothing) is replaced whole, a link to one (or a chain of links, also
// one whose end is not made yet) stays a link and the file at its end is
// written, a device or a FIFO is written into and never replaced (a FIFO
// that no program reads is refused at once), and a file the program reads
// before it writes it (its settings, its layout) is only ever a regular
// file. Each case checks what stands at the target afterwards, what
// reached it, and what was said.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include "command/commandhistory.h"
#include "command/krseditor.h"
#include "core/keptscripts.h"
#include "core/ownfiles.h"
#include "core/savefile.h"
#include "core/settingsfile.h"
#include "platform/pngwriter.h"
#include "platform/printfile.h"
#include "plot/plotter.h"
#include "support/files.h"
#include "support/prompts.h"
#include "support/savetargets.h"

using kro::test::Target;

namespace {

struct Outcome {
    bool saved = false;
    QString said;  // the save's own words (a reason, a transcript line)
};

// How a save treats what is not a regular file.
enum class Way {
    IntoDevices,  // writes into a device or a FIFO
    RegularOnly,  // reads the file first: refuses anything else, names it
    OwnNameOnly,  // makes or appends to a file of its own name: links too are refused, silently
};

struct SaveKind {
    const char* name;
    const char* fileName;
    Way way;
    // A start looks at the file first and keeps one it cannot read aside.
    bool startLooks;
    const char* old;      // what a regular file there holds before
    const char* written;  // what the target holds (or its reader gets) after a save: among it
    std::function<Outcome(const QString& path, bool expectFailure)> save;
};

// What a run does: the start looks at the file, then a setting is saved.
Outcome saveSettings(const QString& path, bool)
{
    kro::checkSettingsFile(path);
    Outcome o;
    o.saved = kro::writeSettingsFile(path, {{"title", "saved"}}, &o.said);
    return o;
}

Outcome saveLayout(const QString& path, bool)
{
    Outcome o;
    o.saved = kro::writeStoredState(path, "the arrangement", &o.said);
    return o;
}

Outcome saveHistory(const QString& path, bool)
{
    CommandHistory history;
    history.add(QStringLiteral("title saved"));
    Outcome o;
    o.saved = history.save(path, &o.said);
    return o;
}

// The record a start reads of the scripts kept as the program ended.
Outcome keepScripts(const QString& path, bool)
{
    static int owner = 0;
    const QString folder = QFileInfo(path).path();
    kro::holdUnsavedScript(&owner, QStringLiteral("new 1"), QStringLiteral("title kept"), {folder});
    const std::vector<kro::KeptScript> kept = kro::keepHeldScripts(kro::AbruptEnd::Terminated);
    Outcome o;
    o.saved = kept.size() == 1 && !kept[0].path.isEmpty() && QFileInfo(path).isFile() &&
              !QFileInfo(path).isSymLink();
    // The text itself is kept whatever stands at the record's name.
    EXPECT_EQ(kept.size(), 1u);
    if (!kept.empty()) {
        EXPECT_EQ(kro::test::readFile(kept[0].path), "title kept");
        QFile::remove(kept[0].path);
    }
    return o;
}

Outcome saveData(const QString& path, bool)
{
    Plotter plot(nullptr, "targets");
    CurveData curve;
    curve.append(1, 10);
    curve.append(2, 20);
    plot.setCurveData(0, std::move(curve));
    QSignalSpy said(&plot, &Plotter::transcript);
    plot.saveData(path);
    Outcome o;
    QStringList lines;
    for (const QList<QVariant>& signal : said)
        lines << signal.at(0).toString();
    o.said = lines.join(QLatin1Char('\n'));
    o.saved = o.said == QStringLiteral("Info: Data written to: %1").arg(path);
    return o;
}

Outcome saveImageAs(const QString& path, const char* format)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    Outcome o;
    o.saved = kro::platform::writeImageFile(image, path, format, 100, &o.said);
    return o;
}
Outcome savePng(const QString& path, bool) { return saveImageAs(path, "PNG"); }
Outcome saveJpg(const QString& path, bool) { return saveImageAs(path, "JPG"); }

Outcome savePdf(const QString& path, bool)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    Outcome o;
    o.saved = kro::platform::printReplacingFile(
        printer,
        [](QPrinter& p) {
            QPainter painter(&p);
            painter.drawText(100, 100, QStringLiteral("page"));
            return painter.end();
        },
        &o.said);
    return o;
}

Outcome saveScript(const QString& path, bool expectFailure)
{
    kro::test::ScriptedPrompts prompts;
    KRSEditor editor;
    editor.currentEdit()->insertPlainText(QStringLiteral("title saved\n"));
    prompts->answerSaveFile(path);
    if (expectFailure)
        prompts->answerMessage(QMessageBox::Ok);
    editor.action(QStringLiteral("Save &As..."))->trigger();
    Outcome o;
    o.saved = !editor.isModified(editor.currentEdit());
    if (prompts->asked().size() > 1)
        o.said = prompts->asked().back().text;
    if (!o.saved) {
        // The editor goes without its text.
        prompts->answerMessage(QMessageBox::No);
        editor.askToSaveAll();
    }
    return o;
}

const SaveKind kSaves[] = {
    {"own settings", "kro.conf", Way::RegularOnly, true, "[General]\nold=1\n", "title=saved\n", saveSettings},
    {"layout", "docksettings.ini", Way::RegularOnly, false, "[General]\nold=1\n", "length=", saveLayout},
    {"history", "command.hist", Way::IntoDevices, false, "old\n", "title saved\n", saveHistory},
    {"kept scripts", nullptr, Way::OwnNameOnly, false, "old\n", "SIGTERM\tnew 1\t", keepScripts},
    {"-o data", "out.dat", Way::IntoDevices, false, "old\n", "1.000000000000000,10\n", saveData},
    {"PNG image", "plot.png", Way::IntoDevices, false, "old\n", "\x89PNG", savePng},
    {"JPG image", "plot.jpg", Way::IntoDevices, false, "old\n", "\xFF\xD8\xFF", saveJpg},
    {"PDF", "plot.pdf", Way::IntoDevices, false, "old\n", "%PDF", savePdf},
    {"script", "s.krs", Way::IntoDevices, false, "old\n", "title saved\n", saveScript},
};

bool isSpecial(Target t)
{
    switch (t) {
    case Target::Regular:
    case Target::Missing:
    case Target::LinkToRegular:
    case Target::ChainToMissing:
    case Target::ChainIntoMissingFolder:
    case Target::LinkToUnreadableSettings:
        return false;
    default:
        return true;
    }
}

// What a refusal names: the kind of file and why.
QString refusalOf(Way way, Target t)
{
    const bool fifo = t == Target::ReadFifo || t == Target::UnreadFifo;
    if (t == Target::LinkToUnreadableSettings)
        return QStringLiteral("it could not be read: line 2 has no \"=\" (no equals sign)");
    // One rule for every save: no folder is made where a link points.
    if (t == Target::ChainIntoMissingFolder)
        return QStringLiteral("No such file or directory");
    if (way == Way::RegularOnly)
        return QStringLiteral("it is %1, not a settings file").arg(fifo ? "a FIFO" : "a device");
    return QStringLiteral("it is a FIFO that no program reads");
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

std::vector<kro::test::TargetKind> allTargets()
{
    std::vector<kro::test::TargetKind> all(std::begin(kro::test::kTargetKinds), std::end(kro::test::kTargetKinds));
    all.insert(all.end(), std::begin(kro::test::kLinkTargetKinds), std::end(kro::test::kLinkTargetKinds));
    return all;
}

} // namespace

TEST(SaveTargets, WhatStandsAtATargetIsReplacedOnlyWhenItIsARegularFile)
{
    QString skipped;
    for (const SaveKind& kind : kSaves) {
        for (const kro::test::TargetKind& target : allTargets()) {
            SCOPED_TRACE(std::string(kind.name) + " onto " + target.name);
            QTemporaryDir dir;
            const QString name = kind.fileName ? QString::fromLatin1(kind.fileName) : kro::keptScriptsRecordName();
            const QString path = dir.filePath(name);
            kro::test::TargetAt at(target.target, path, kind.old);
            if (!at.ready()) {
                skipped = at.skipReason();
                continue;
            }
            const QStringList before = entriesOf(dir.path());

            const bool special = isSpecial(target.target);
            const bool unreadable = target.target == Target::LinkToUnreadableSettings;
            const bool intoMissing = target.target == Target::ChainIntoMissingFolder;
            bool expectSaved = !intoMissing;
            switch (kind.way) {
            case Way::IntoDevices:
                expectSaved = target.target != Target::UnreadFifo && !intoMissing;
                break;
            case Way::RegularOnly:
                expectSaved = !special && (!unreadable || kind.startLooks) && !intoMissing;
                break;
            case Way::OwnNameOnly:
                expectSaved = target.target == Target::Regular || target.target == Target::Missing;
                break;
            }
            const Outcome o = kind.save(path, !expectSaved);
            EXPECT_EQ(o.saved, expectSaved) << o.said.toStdString();

            // Nothing was replaced but a regular file, or made but one
            // where nothing was; a link stays a link, in a chain each one.
            const QString after = at.standing();
            if (target.target == Target::Missing) {
                EXPECT_EQ(after, expectSaved ? "regular file" : "nothing");
            } else if (intoMissing) {
                EXPECT_EQ(after, "link to nothing");
                EXPECT_EQ(kro::test::whatStandsAt(at.middleLink()), "link to nothing");
                EXPECT_FALSE(QFileInfo::exists(QFileInfo(at.linkedFile()).path())) << "no folder is made";
                EXPECT_EQ(entriesOf(QFileInfo(at.middleLink()).path()), QStringList("mid-" + name));
            } else if (target.target == Target::ChainToMissing) {
                const char* end = expectSaved ? "link to regular file" : "link to nothing";
                EXPECT_EQ(after, end);
                EXPECT_EQ(kro::test::whatStandsAt(at.middleLink()), end);
                EXPECT_EQ(entriesOf(QFileInfo(at.middleLink()).path()),
                          expectSaved ? QStringList({"end-" + name, "mid-" + name}) : QStringList("mid-" + name))
                    << "nothing is left beside the chain's end";
            } else {
                EXPECT_EQ(after, at.before());
            }
            // Nothing is left beside it (a temporary file, a lock); a start
            // keeps a file it cannot read aside, beside that file.
            QStringList now = entriesOf(dir.path());
            now.removeAll(name);
            QStringList was = before;
            was.removeAll(name);
            if (unreadable && kind.startLooks) {
                const QStringList kept = now.filter(QRegularExpression("\\A\\.behind-kro\\.conf\\.unused-"));
                ASSERT_EQ(kept.size(), 1) << now.join(' ').toStdString();
                EXPECT_EQ(kro::test::readFile(dir.filePath(kept[0])), kro::test::kUnreadableSettings);
                now.removeAll(kept[0]);
            }
            EXPECT_EQ(now, was);

            const QByteArray received = at.received();
            const QByteArray written(kind.written);
            switch (target.target) {
            case Target::Regular:
            case Target::Missing:
            case Target::LinkToRegular:
            case Target::ReadFifo:
            case Target::ChainToMissing:
            case Target::ChainIntoMissingFolder:
            case Target::LinkToUnreadableSettings:
                if (expectSaved) {
                    EXPECT_TRUE(received.contains(written)) << received.left(200).toStdString();
                } else if (target.target == Target::ReadFifo || target.target == Target::ChainToMissing ||
                           intoMissing) {
                    EXPECT_EQ(received, QByteArray());
                } else if (unreadable) {
                    EXPECT_EQ(received, kro::test::kUnreadableSettings);
                } else if (target.target != Target::Missing) {
                    EXPECT_EQ(received, kind.old);
                }
                break;
            default:
                break;
            }
            if (!expectSaved && kind.way != Way::OwnNameOnly) {
                EXPECT_TRUE(o.said.contains(refusalOf(kind.way, target.target))) << o.said.toStdString();
            }
        }
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}
