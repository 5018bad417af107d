// Every kind of save against whatever stands at its target: a regular file
// (or nothing) is replaced whole, a link to one stays a link, a device or a
// FIFO is written into and never replaced (a FIFO that no program reads is
// refused at once), and a file the program reads before it writes it (its
// settings, its layout) is only ever a regular file. Each case checks what
// stands at the target afterwards, what reached it, and what was said.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include "command/commandhistory.h"
#include "command/krseditor.h"
#include "core/keptscripts.h"
#include "core/ownfiles.h"
#include "core/savefile.h"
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
    const char* old;      // what a regular file there holds before
    const char* written;  // what the target holds (or its reader gets) after a save: among it
    std::function<Outcome(const QString& path, bool expectFailure)> save;
};

Outcome saveSettings(const QString& path, bool)
{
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

Outcome saveImage(const QString& path, bool)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    Outcome o;
    o.saved = kro::platform::writeImageFile(image, path, "PNG", 100, &o.said);
    return o;
}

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
    {"own settings", "kro.conf", Way::RegularOnly, "[General]\nold=1\n", "title=saved\n", saveSettings},
    {"layout", "docksettings.ini", Way::RegularOnly, "[General]\nold=1\n", "length=", saveLayout},
    {"history", "command.hist", Way::IntoDevices, "old\n", "title saved\n", saveHistory},
    {"kept scripts", nullptr, Way::OwnNameOnly, "old\n", "SIGTERM\tnew 1\t", keepScripts},
    {"-o data", "out.dat", Way::IntoDevices, "old\n", "1.000000000000000,10\n", saveData},
    {"image", "plot.png", Way::IntoDevices, "old\n", "\x89PNG", saveImage},
    {"PDF", "plot.pdf", Way::IntoDevices, "old\n", "%PDF", savePdf},
    {"script", "s.krs", Way::IntoDevices, "old\n", "title saved\n", saveScript},
};

bool isSpecial(Target t) { return t != Target::Regular && t != Target::Missing && t != Target::LinkToRegular; }

// What a refusal names: the kind of file and why.
QString refusalOf(Way way, Target t)
{
    const bool fifo = t == Target::ReadFifo || t == Target::UnreadFifo;
    if (way == Way::RegularOnly)
        return QStringLiteral("it is %1, not a settings file").arg(fifo ? "a FIFO" : "a device");
    return QStringLiteral("it is a FIFO that no program reads");
}

} // namespace

TEST(SaveTargets, WhatStandsAtATargetIsReplacedOnlyWhenItIsARegularFile)
{
    QString skipped;
    for (const SaveKind& kind : kSaves) {
        for (const kro::test::TargetKind& target : kro::test::kTargetKinds) {
            SCOPED_TRACE(std::string(kind.name) + " onto " + target.name);
            QTemporaryDir dir;
            const QString name = kind.fileName ? QString::fromLatin1(kind.fileName) : kro::keptScriptsRecordName();
            const QString path = dir.filePath(name);
            kro::test::TargetAt at(target.target, path, kind.old);
            if (!at.ready()) {
                skipped = at.skipReason();
                continue;
            }
            const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                  QDir::NoDotAndDotDot);

            const bool special = isSpecial(target.target);
            bool expectSaved = true;
            switch (kind.way) {
            case Way::IntoDevices:
                expectSaved = target.target != Target::UnreadFifo;
                break;
            case Way::RegularOnly:
                expectSaved = !special;
                break;
            case Way::OwnNameOnly:
                expectSaved = target.target == Target::Regular || target.target == Target::Missing;
                break;
            }
            const Outcome o = kind.save(path, !expectSaved);
            EXPECT_EQ(o.saved, expectSaved) << o.said.toStdString();

            // Nothing was replaced but a regular file, or made but one where nothing was.
            const QString after = at.standing();
            if (target.target == Target::Missing) {
                EXPECT_EQ(after, expectSaved ? "regular file" : "nothing");
            } else {
                EXPECT_EQ(after, at.before());
            }
            // Nothing is left beside it (a temporary file, a lock).
            QStringList now = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                         QDir::NoDotAndDotDot);
            now.removeAll(name);
            QStringList was = before;
            was.removeAll(name);
            EXPECT_EQ(now, was);

            const QByteArray received = at.received();
            const QByteArray written(kind.written);
            switch (target.target) {
            case Target::Regular:
            case Target::Missing:
            case Target::LinkToRegular:
            case Target::ReadFifo:
                if (expectSaved) {
                    EXPECT_TRUE(received.contains(written)) << received.left(200).toStdString();
                } else if (target.target == Target::ReadFifo) {
                    EXPECT_EQ(received, QByteArray());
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
