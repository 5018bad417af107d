// The import setup window: the pages it makes for the files, the plot
// command it composes, Ok, Cancel and Reload, files it cannot read, and the
// round trip from a plot command through the window to an equivalent one.
#include "importsetup/filesetup.h"

#include "core/filenames.h"
#include "core/settings.h"
#include "importsetup/combotable.h"
#include "import/commandcomposer.h"
#include "importsetup/datetimeformattab.h"
#include "import/fileoptionparser.h"
#include "importsetup/filesettingspage.h"
#include "importsetup/filetemplatepage.h"
#include "importsetup/imagebutton.h"
#include "platform/embeddedimages.h"
#include "platform/labeledwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "import/load_helpers.h"
#include "support/files.h"
#include "support/qtprinters.h"
#include "support/test_env.h"

namespace {

void pick(FileSettingsPage* page, int column, const QString& role)
{
    // The role is set through the table itself, not by choosing an entry in the column's box.
    page->table()->setColumnRole(column, role, false);
}

ScalingTab* scaling(const FileSettingsPage* page, const QString& role)
{
    // Null when the page has no tab for the role, or when its tab is not a scaling tab.
    return qobject_cast<ScalingTab*>(page->tabFor(role));
}

DateTimeFormatTab* formatTab(const FileSettingsPage* page, const QString& role)
{
    // Null when the page has no tab for the role, or when its tab is not a format tab.
    return qobject_cast<DateTimeFormatTab*>(page->tabFor(role));
}

class Setup : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { kro::test::clearSettingsStore(); }
    QString write(const QString& name, const QByteArray& bytes) { return kro::test::writeFile(dir.filePath(name), bytes); }
    QString columns(const QString& name, int n, int rows = 6)
    {
        QByteArray b;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < n; ++c)
                b += QByteArray::number(r * 10 + c) + (c + 1 < n ? " " : "\n");
        return write(name, b);
    }
    std::unique_ptr<FileSetup> open(const QStringList& files)
    {
        auto s = std::make_unique<FileSetup>();
        // The transcript signal is connected before setFiles, so messages sent while the files are
        // read are collected too.
        QObject::connect(s.get(), &FileSetup::transcript, [this](const QString& t) { transcripts << t; });
        s->setFiles(files);
        return s;
    }
    // One file whose first columns hold a date and a time, and y1 the third.
    std::unique_ptr<FileSetup> openDated(const QString& path)
    {
        // The roles are set in the file's first three columns: date, time and y1.
        auto s = open({path});
        FileSettingsPage* p = s->filePages()[0];
        pick(p, 0, QStringLiteral("date"));
        pick(p, 1, QStringLiteral("time"));
        pick(p, 2, QStringLiteral("y1"));
        return s;
    }
    QTemporaryDir dir;
    QStringList transcripts;
};

} // namespace

// With one file the list holds only that file's path, and the Default Page is not in the stack.
// The command with default roles names only the file and ends with a blank. The append box adds
// "-append ".
TEST_F(Setup, OneFileWithTheDefaultRolesGivesTheBareCommand)
{
    const QString a = columns("a.dat", 3);
    auto s = open({a});
    EXPECT_EQ(s->windowTitle(), QStringLiteral("KRO File Setup"));
    EXPECT_EQ(s->objectName(), QStringLiteral("filesetup"));
    ASSERT_EQ(s->pageList()->count(), 1);
    EXPECT_EQ(s->pageList()->item(0)->text(), a);
    EXPECT_EQ(s->pageStack()->indexOf(s->defaultPage()), -1) << "one file: the Default Page is not listed";
    EXPECT_TRUE(s->okButton()->isEnabled());
    EXPECT_EQ(s->buildCommand(), QStringLiteral("kro -f %1 ").arg(a));
    s->appendBox()->setChecked(true);
    EXPECT_EQ(s->buildCommand(), QStringLiteral("kro -f %1 -append ").arg(a));

    // The window is set to 920 by 590 on every show, even after the user resized it.
    s->show();
    EXPECT_EQ(s->size(), QSize(920, 590));
    s->resize(500, 400);
    s->hide();
    s->show();
    EXPECT_EQ(s->size(), QSize(920, 590)) << "every showing";
}

TEST_F(Setup, NamesWithBlanksAndDroppedUrls)
{
    const QString spaced = columns("My Data.dat", 2);
    // A dropped URL carries the blank as %20. The list shows the plain path, and the command
    // quotes it because of the blank.
    const QString url = QStringLiteral("file://") + QString(spaced).replace(QLatin1Char(' '), QLatin1String("%20"));
    auto s = open({url});
    EXPECT_EQ(s->pageList()->item(0)->text(), spaced);
    EXPECT_EQ(s->buildCommand(), QStringLiteral("kro -f \"%1\" ").arg(spaced));
    EXPECT_TRUE(transcripts.isEmpty());
}

TEST_F(Setup, NamesAPlotCommandCannotCarryAreRefusedBeforeOk)
{
    struct Case {
        const char* name;
        const char* reason; // empty: the name can be written
    } cases[] = {
        {"quo\"te.dat", "double quote"},
        {"line\nbreak.dat", "line break"},
        {"carriage\rreturn.dat", "line break"},
        {"star*.dat", "wildcard"},
        {"tab\tin name.dat", ""},
        {"it's fine.dat", ""},
    };
    // The reason text is empty for names that a command can carry. *c.reason is true only for a
    // non-empty reason.
    for (const Case& c : cases) {
        const QString path = columns(QString::fromUtf8(c.name), 2);
        auto s = open({path});
        const FileSettingsPage* p = s->filePages()[0];
        ASSERT_FALSE(p->hasNoData()) << c.name << ": the file itself is readable";
        if (*c.reason) {
            // A refused name disables Ok and names the reason in Ok's tip and in the page's note.
            // It turns the list entry red, and on_ok then emits no closed signal.
            EXPECT_FALSE(s->okButton()->isEnabled()) << c.name;
            EXPECT_TRUE(s->okButton()->toolTip().contains(QLatin1String(c.reason))) << s->okButton()->toolTip().toStdString();
            EXPECT_TRUE(p->problemLabel()->text().contains(QLatin1String(c.reason))) << c.name;
            EXPECT_EQ(s->pageList()->item(0)->foreground().color(), QColor(Qt::red)) << c.name;
            QSignalSpy closed(s.get(), qOverload<FileSetup*, bool>(&FileSetup::closed));
            s->on_ok();
            EXPECT_EQ(closed.size(), 0) << c.name;
        } else {
            EXPECT_TRUE(s->okButton()->isEnabled()) << c.name;
            EXPECT_TRUE(p->problemLabel()->text().isEmpty()) << c.name;
            // The composed command names this file and nothing else.
            const CurveMap curves = kro::test::loadCommandCurves(s->buildCommand());
            ASSERT_EQ(curves.size(), 1u) << s->buildCommand().toStdString();
            // The file from columns() has 6 rows, so the one curve has 6 points.
            EXPECT_EQ(curves.begin()->second.pointCount(), 6u) << c.name;
        }
    }
}

TEST_F(Setup, ANameThatIsNotUtf8IsPreviewedAndItsCommandLoads)
{
    // The directory path is encoded to bytes, and bytes that are not UTF-8 are added to it.
    // decodeFileName turns the full path back into the QString the window is given.
    const QByteArray path = kro::encodeFileName(dir.path()) + "/bad\xff\xfename.dat";
    kro::test::writeFileAtBytes(path, "1 10\n2 20\n3 30\n");

    const QString name = kro::decodeFileName(path);
    auto s = open({name});
    const FileSettingsPage* p = s->filePages()[0];
    EXPECT_FALSE(p->hasNoData()) << p->readProblem().toStdString();
    EXPECT_EQ(p->table()->columnCount(), 2);
    EXPECT_TRUE(s->okButton()->isEnabled()) << s->okButton()->toolTip().toStdString();
    EXPECT_TRUE(transcripts.isEmpty());

    // The composed command must reach the same bytes on disk: its one curve holds the three points
    // written.
    const CurveMap curves = kro::test::loadCommandCurves(s->buildCommand());
    ASSERT_EQ(curves.size(), 1u);
    const std::vector<std::pair<double, double>> expected{{1, 10}, {2, 20}, {3, 30}};
    EXPECT_EQ(kro::test::pointsOf(curves.begin()->second), expected);
}

TEST_F(Setup, RoleBoxesShowWholeAndDateRolesLeaveTheColumnsInPlace)
{
    const QString path = write("dated.dat", "01.03.2024 12:00:00 5 6\n02.03.2024 12:00:01 7 8\n");
    auto s = open({path});
    s->show();
    // The window must be exposed before sizes and positions are read. settle delivers posted
    // events three times so that pending layouts run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.get()));
    FileSettingsPage* p = s->filePages()[0];
    ComboTable* t = p->table();
    ASSERT_EQ(t->columnCount(), 4);
    auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    settle();
    for (int c = 0; c < 4; ++c) {
        QComboBox* box = t->roleBox(c);
        ASSERT_TRUE(box);
        EXPECT_GE(box->height(), box->sizeHint().height()) << "column " << c;
        // A box whose visible region equals its own rectangle is not cut off by the table.
        EXPECT_EQ(box->visibleRegion().boundingRect(), box->rect()) << "column " << c << ": the box is cut";
    }

    // Where each column's box and preview cells start, in window pixels.
    auto columnEdges = [&] {
        // The window's and the page's widths come first. Then, for each column, come the x of its
        // role box and of its preview cell in window coordinates, so any shift of the layout
        // changes the list.
        std::vector<int> edges{s->width(), p->width()};
        for (int c = 0; c < 4; ++c) {
            edges.push_back(t->roleRow()->viewport()->mapTo(s.get(), QPoint(t->roleRow()->columnViewportPosition(c), 0)).x());
            edges.push_back(t->preview()->viewport()->mapTo(s.get(), QPoint(t->preview()->columnViewportPosition(c), 0)).x());
        }
        return edges;
    };
    const std::vector<int> before = columnEdges();
    // Date, time and datetime roles add format tabs. The column positions must stay as they were
    // before.
    pick(p, 0, QStringLiteral("date"));
    settle();
    EXPECT_EQ(columnEdges(), before) << "date";
    pick(p, 1, QStringLiteral("time"));
    settle();
    EXPECT_EQ(columnEdges(), before) << "time";
    pick(p, 2, QStringLiteral("datetime"));
    settle();
    EXPECT_EQ(columnEdges(), before) << "datetime";
    pick(p, 2, QStringLiteral("y1"));
    settle();

    // What is typed into a format box stays as typed.
    DateTimeFormatTab* time = formatTab(p, QStringLiteral("time"));
    ASSERT_TRUE(time);
    QLineEdit* edit = time->formatBox()->combo()->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("%H:%M"));
    EXPECT_EQ(time->format(), QStringLiteral("%H:%M"));
    // The time format is put back to one that reads the file's times, so the following checks
    // depend on the date format alone.
    time->setFormat(QStringLiteral("%H:%M:%S"), false);

    // The stored date format reads none of these dates: Ok waits, and says why.
    DateTimeFormatTab* date = formatTab(p, QStringLiteral("date"));
    ASSERT_TRUE(date);
    // The default date format cannot read "01.03.2024". Ok is disabled, with a tip naming column
    // 1, and the note quotes the value. A matching format enables Ok and hides the note.
    EXPECT_EQ(date->format(), QStringLiteral("%Y-%m-%d"));
    EXPECT_FALSE(s->okButton()->isEnabled());
    EXPECT_TRUE(s->okButton()->toolTip().contains(QLatin1String("reads none of the lines shown in column 1")))
        << s->okButton()->toolTip().toStdString();
    EXPECT_TRUE(p->problemLabel()->isVisibleTo(p));
    EXPECT_TRUE(p->problemLabel()->text().contains(QLatin1String("01.03.2024")));
    date->setFormat(QStringLiteral("%d.%m.%Y"), false);
    EXPECT_TRUE(s->okButton()->isEnabled()) << s->okButton()->toolTip().toStdString();
    EXPECT_FALSE(p->problemLabel()->isVisibleTo(p));
}

// A header row that starts with a comment marker, as numpy's savetxt and
// many loggers write it: with Header set to its row, the preview names the
// three columns the data has, each with its own name. (A column that the row
// read as data before added stays, without a name.)
TEST_F(Setup, ACommentedHeaderRowNamesTheColumnsUnderIt)
{
    const struct {
        const char* name;
        QByteArray header;
    } cases[] = {
        {"savetxt", "# time volts current\n"},
        {"no blank after the marker, commas", "#time,volts,current\n"},
        {"blanks before a doubled marker", "  ## time;volts;current\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = open({write("logged.dat", c.header + "0 1 2\n1 3 5\n2 5 8\n")});
        FileSettingsPage* p = s->filePages()[0];
        // The page is set to Header 1, the commented line.
        p->headerBox()->setValue(1);
        ASSERT_EQ(p->headerValue(), 1);
        const ComboTable* t = p->table();
        QStringList names;
        for (int col = 0; col < t->columnCount(); ++col) {
            const auto* label = qobject_cast<QLabel*>(t->preview()->cellWidget(0, col));
            names << (label ? label->text() : QString());
        }
        // Empty names at the end are dropped, because a column that the row previously read as
        // data can remain without a name.
        while (!names.isEmpty() && names.last().isEmpty())
            names.removeLast();
        EXPECT_EQ(names, (QStringList{"time", "volts", "current"})) << "the marker heads no column";
        EXPECT_EQ(t->preview()->item(1, 0)->text(), QStringLiteral("0")) << "the data rows start under them";
    }
}

TEST_F(Setup, SeveralFilesShowTheDefaultPageAndWriteOnlyWhatDiffers)
{
    const QString a = columns("a.dat", 3);
    const QString b = columns("b.dat", 5);
    // With several files, list row 0 is "All Files" and the Default Page is the first in the
    // stack. The first file's page is shown at the start.
    auto s = open({a, b});
    EXPECT_EQ(s->pageList()->item(0)->text(), QStringLiteral("All Files"));
    EXPECT_EQ(s->pageStack()->widget(0), s->defaultPage());
    EXPECT_EQ(s->pageList()->currentRow(), 1);
    EXPECT_EQ(s->pageStack()->currentWidget(), s->filePages()[0]);
    EXPECT_EQ(s->commonColumnCount(), 3);
    EXPECT_EQ(s->defaultPage()->table()->columnCount(), 3);

    FileSettingsPage* first = s->filePages()[0];
    FileSettingsPage* second = s->filePages()[1];
    // Columns in the command count from 1. Once the files' y1 columns differ, each file writes its
    // own: column index 2 gives "-y 3", and the second file's default column 1 gives "-y 2".
    pick(first, 2, QStringLiteral("y1"));
    EXPECT_EQ(s->buildCommand(), QStringLiteral("kro -f %1 -y 3 -f %2 -y 2 ").arg(a, b));
    pick(first, 1, QStringLiteral("y1"));
    pick(second, 2, QStringLiteral("y1"));
    EXPECT_EQ(s->buildCommand(), QStringLiteral("kro -f %1 -y 2 -f %2 -y 3 ").arg(a, b));
    // With y1 on the same column in both files, no -y is written.
    pick(second, 1, QStringLiteral("y1"));

    // A multiplier set on the Default Page appears in the command once, after the first file.
    scaling(s->defaultPage(), QStringLiteral("y1"))->row(ScalingTab::MUL)->edit()->setText(QStringLiteral("10"));
    EXPECT_EQ(s->buildCommand(), QStringLiteral("kro -f %1 -mul 10 -f %2 ").arg(a, b));

    // Choosing a page in the list shows it.
    s->pageList()->setCurrentRow(0);
    EXPECT_EQ(s->pageStack()->currentWidget(), s->defaultPage());
}

TEST_F(Setup, DateAndTimeColumnsWriteTheirFormatsWhenTheyDiffer)
{
    const QString a = write("dt.dat", "2021-08-01,12:00:00,5\n2021-08-01,12:30:00,6\n");
    auto s = openDated(a);
    FileSettingsPage* p = s->filePages()[0];
    // Date on column index 0, time on 1 and y1 on 2 give "-d 1 -t 2 -y 3". Default formats are not
    // written.
    EXPECT_EQ(s->buildCommand(), QStringLiteral("kro -f %1 -d 1 -t 2 -y 3 ").arg(a));
    formatTab(p, QStringLiteral("date"))->setFormat(QStringLiteral("%d/%m/%Y"), false);
    formatTab(p, QStringLiteral("time"))->setFormat(QStringLiteral("%H %M %S"), false);
    // A changed format is written after its column option. A format with blanks is quoted.
    EXPECT_EQ(s->buildCommand(),
              QStringLiteral("kro -f %1 -d 1 -dateformat %d/%m/%Y -t 2 -timeformat \"%H %M %S\" -y 3 ").arg(a));
}

TEST_F(Setup, OkWaitsForEveryFormatAndNumberToBeValid)
{
    auto s = openDated(write("dt.dat", "2021-08-01,12:00:00,5,6\n"));
    FileSettingsPage* p = s->filePages()[0];
    ASSERT_TRUE(s->okButton()->isEnabled());
    // A bad format disables Ok.
    formatTab(p, QStringLiteral("date"))->setFormat(QStringLiteral("%Y-%Q"), false);
    EXPECT_FALSE(s->okButton()->isEnabled());
    // A later good check of another tab leaves Ok off while the date tab is bad.
    formatTab(p, QStringLiteral("time"))->setFormat(QStringLiteral("%H:%M"), false);
    EXPECT_FALSE(s->okButton()->isEnabled());
    EXPECT_FALSE(s->okButton()->toolTip().isEmpty());
    formatTab(p, QStringLiteral("date"))->setFormat(QStringLiteral("%Y-%m-%d"), false);
    EXPECT_TRUE(s->okButton()->isEnabled());
    // Removing the date column's role takes its bad format with it.
    formatTab(p, QStringLiteral("date"))->setFormat(QStringLiteral("%"), false);
    EXPECT_FALSE(s->okButton()->isEnabled());
    // Removing the date role removes its tab and its bad format, so Ok returns.
    pick(p, 0, QStringLiteral("-"));
    EXPECT_TRUE(s->okButton()->isEnabled());

    // A scaling text that is no number would be written as 0.
    scaling(p, QStringLiteral("y1"))->row(ScalingTab::DIV)->edit()->setText(QStringLiteral("abc"));
    // The scaling tab's invalid text keeps Ok off until a number replaces it. The number is then
    // written as given: "-div 4 ".
    EXPECT_FALSE(s->okButton()->isEnabled());
    scaling(p, QStringLiteral("y1"))->row(ScalingTab::DIV)->edit()->setText(QStringLiteral("4"));
    EXPECT_TRUE(s->okButton()->isEnabled());
    EXPECT_TRUE(s->buildCommand().contains(QLatin1String("-div 4 ")));
}

TEST_F(Setup, FilesThatCannotBeShownAreReportedAndBlockOk)
{
    // UTF-16 is told by its byte order mark or, without one (a spreadsheet
    // converter's "charset=UTF-16LE"), by the zero bytes of its ASCII.
    const QString utf16 = QStringLiteral("The file holds UTF-16 text, which cannot be read as data. Save it as UTF-8 or "
                                         "plain text and open it again.");
    struct Case {
        const char* name;
        QByteArray bytes;
        bool create;
        bool reported;
        // An empty says string is contained in any text, so those cases accept any note.
        QString says; // empty: anything
    } cases[] = {
        {"missing.dat", {}, false, true, {}},
        {"binary.dat", QByteArray("\x7F" "ELF\0\0\x01", 7), true, true, QStringLiteral("binary data")},
        {"utf16.dat", QByteArray("\xFF\xFE" "1\0 \0" "2\0\n\0", 10), true, true, utf16},
        {"utf16le.dat", QByteArray("1\0 \0" "2\0\n\0", 8), true, true, utf16},
        {"utf16be.dat", QByteArray("\0" "1\0 \0" "2\0\n", 8), true, true, utf16},
        {"empty.dat", {}, true, false, {}},
    };
    for (const Case& c : cases) {
        // Each case starts with no transcript, so only this file's messages are compared.
        transcripts.clear();
        // The missing case is never written; its path is only built.
        const QString path = c.create ? write(c.name, c.bytes) : dir.filePath(c.name);
        auto s = open({path});
        EXPECT_FALSE(s->okButton()->isEnabled()) << c.name;
        const FileSettingsPage* p = s->filePages()[0];
        EXPECT_TRUE(p->hasNoData()) << c.name;
        EXPECT_FALSE(p->problemLabel()->text().isEmpty()) << c.name;
        EXPECT_TRUE(p->problemLabel()->text().contains(c.says)) << p->problemLabel()->text().toStdString();
        // Files that cannot be read produce exactly one transcript line. The empty file produces
        // none, yet it still has no data and keeps Ok off.
        if (c.reported) {
            EXPECT_EQ(transcripts, QStringList{QStringLiteral("File Setup: Error reading file %1").arg(path)}) << c.name;
        } else {
            EXPECT_TRUE(transcripts.isEmpty()) << c.name;
        }
        // The command is still composed; Cancel closes as always.
        EXPECT_EQ(s->buildCommand(), QStringLiteral("kro -f %1 -x 0 ").arg(path));
        QSignalSpy closed(s.get(), qOverload<FileSetup*, bool>(&FileSetup::closed));
        s->cancelButton()->click();
        ASSERT_EQ(closed.size(), 1);
        EXPECT_FALSE(closed[0][1].toBool());
    }
}

TEST_F(Setup, AmongSeveralFilesOnlyTheBadOneIsMarked)
{
    const QString bad = dir.filePath("absent.dat");
    // List row 0 is "All Files", row 1 the missing file and row 2 the readable one. Only row 1
    // turns red, and Ok's tip starts with the missing file's path.
    auto s = open({bad, columns("good.dat", 2)});
    const QColor red(Qt::red);
    EXPECT_NE(s->pageList()->item(0)->foreground().color(), red) << "All Files";
    EXPECT_EQ(s->pageList()->item(1)->foreground().color(), red);
    EXPECT_NE(s->pageList()->item(2)->foreground().color(), red);
    EXPECT_FALSE(s->okButton()->isEnabled());
    EXPECT_TRUE(s->okButton()->toolTip().startsWith(bad));
}

TEST_F(Setup, ReloadRereadsTheVisiblePageAndTheCommonColumns)
{
    const QString a = columns("a.dat", 2);
    const QString b = columns("b.dat", 3);
    auto s = open({a, b});
    EXPECT_EQ(s->defaultPage()->table()->columnCount(), 2);
    // The added line has four fields, so once a.dat is read again it has 4 columns.
    QByteArray grown = kro::test::readFile(a);
    grown += "1 2 3 4\n";
    write("a.dat", grown);
    // Reload reads only the page on show. With b's page shown, a keeps its 2 columns.
    s->pageList()->setCurrentRow(2);  // b's page: a is not read again
    QTest::mouseClick(s->reloadButton()->picture(), Qt::LeftButton);
    EXPECT_EQ(s->filePages()[0]->table()->columnCount(), 2);
    s->pageList()->setCurrentRow(1);
    // Reading a again gives 4 columns. The common count becomes the smaller of 4 and b's 3.
    QTest::mouseClick(s->reloadButton()->picture(), Qt::LeftButton);
    EXPECT_EQ(s->filePages()[0]->table()->columnCount(), 4);
    EXPECT_EQ(s->defaultPage()->table()->columnCount(), 3);
}

TEST_F(Setup, OkCancelAndTheFrameAllEndInClosed)
{
    auto s = open({columns("a.dat", 2)});
    s->show();
    QSignalSpy closed(s.get(), qOverload<FileSetup*, bool>(&FileSetup::closed));
    QSignalSpy plain(s.get(), qOverload<>(&FileSetup::closed));
    // Ok, Cancel and a close of the frame each emit both closed signals. Only Ok's carries true,
    // and each carries the window.
    s->okButton()->click();
    s->cancelButton()->click();
    s->close();
    ASSERT_EQ(closed.size(), 3);
    EXPECT_EQ(closed[0][0].value<FileSetup*>(), s.get());
    EXPECT_TRUE(closed[0][1].toBool());
    EXPECT_FALSE(closed[1][1].toBool());
    EXPECT_FALSE(closed[2][1].toBool());
    EXPECT_EQ(plain.size(), 3);
    EXPECT_TRUE(s->isVisible()) << "the frame's close leaves the decision to the receiver";
}

TEST(ImageButtonWidget, SizedToItsPictureAndClickedOnRelease)
{
    ImageButton button(embeddedPixmap(QStringLiteral("reload.png")), QStringLiteral("Reload"), 15);
    // A 15-pixel margin on each side of the 50-pixel picture gives a width of 50 + 2 * 15 = 80.
    // The height adds the caption under it.
    button.setImageSize(50, 50);
    EXPECT_EQ(button.width(), 80);
    EXPECT_EQ(button.height(), 80 + button.captionLabel()->sizeHint().height());
    EXPECT_EQ(button.picture()->size(), QSize(50, 50));

    QSignalSpy clicked(&button, &ImageButton::clicked);
    button.show();
    // A press only sinks the picture into a panel. The click comes on release, the frame then goes
    // away, and the right button emits no click.
    QTest::mousePress(button.picture(), Qt::LeftButton);
    EXPECT_EQ(button.picture()->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(button.picture()->frameShape(), QFrame::Panel);
    EXPECT_TRUE(clicked.isEmpty());
    QTest::mouseRelease(button.picture(), Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_EQ(button.picture()->frameShape(), QFrame::NoFrame);
    QTest::mouseClick(button.picture(), Qt::RightButton);
    EXPECT_EQ(clicked.size(), 1);

    // The picture fills its 50 x 50 square; the margins around it stay bare.
    const QImage shot = button.grab().toImage();
    const QImage picture = embeddedPixmap(QStringLiteral("reload.png")).toImage();
    ASSERT_FALSE(picture.isNull());
    // Pixel (2, 2) lies in the margin and serves as the background colour.
    const QRgb background = shot.pixel(2, 2);
    int differing = 0;
    // Inside the 50 by 50 square, from 15 to 64 on both axes, more than 100 pixels must differ
    // from the background.
    for (int y = 15; y < 65; ++y)
        for (int x = 15; x < 65; ++x)
            differing += shot.pixel(x, y) != background;
    EXPECT_GT(differing, 100) << "the picture is drawn";
    // Every pixel above row 65 outside that square must stay background. Rows from 65 down hold
    // the caption and are not checked.
    for (int y = 0; y < 65; ++y)
        for (int x = 0; x < 80; ++x)
            if (x < 15 || x >= 65 || y < 15) {
                ASSERT_EQ(shot.pixel(x, y), background) << x << "," << y;
            }
}

// ------------------------------------------------------------------ round trip

namespace {

// Gives a file page the settings of one data source, the way a user would.
void applySource(FileSettingsPage* page, const FileObject& fo)
{
    // The page's Header box counts lines from 1, with 0 for Off, so an m_header of 1 is shown as 2
    // and any negative value as 0. A Get that is not positive is shown as 0, which means All.
    page->headerBox()->setValue(fo.m_header >= 0 ? fo.m_header + 1 : 0, false);
    page->skipBox()->setValue(fo.m_skip, false);
    page->getBox()->setValue(fo.m_get > 0 ? fo.m_get : 0, false);
    // Every role is cleared first, so the defaults never clash with the source's roles or outlive
    // them.
    for (int c = 0; c < page->table()->columnCount(); ++c)
        if (page->columnRole(c) != QLatin1String("-"))
            pick(page, c, QStringLiteral("-"));
    if (fo.m_xColumn >= 0)
        pick(page, fo.m_xColumn, QStringLiteral("x"));
    for (std::size_t i = 0; i < fo.m_yColumns.size(); ++i)
        pick(page, fo.m_yColumns[i].column, QStringLiteral("y%1").arg(i + 1));
    const std::pair<int, const char*> others[] = {{fo.m_keyColumn, "k"},
                                                  {fo.m_dateColumn, "date"},
                                                  {fo.m_timeColumn, "time"},
                                                  {fo.m_datetimeColumn, "datetime"}};
    for (const auto& [column, role] : others)
        if (column >= 0)
            pick(page, column, QString::fromLatin1(role));

    // Each scaling number is written as the text commandNumber gives it. An ASSERT inside this
    // lambda returns only from the lambda.
    auto setRows = [](ScalingTab* tab, double add, double sub, double mul, double div) {
        ASSERT_TRUE(tab);
        const double values[4] = {add, sub, mul, div};
        for (int r = 0; r < 4; ++r)
            tab->setRowText(ScalingTab::Row(r), kro::import::commandNumber(values[r]), false);
    };
    const XScale& xs = fo.m_xScale;
    setRows(scaling(page, QStringLiteral("x")), xs.add, xs.sub, xs.mul, xs.div);
    for (std::size_t i = 0; i < fo.m_yColumns.size(); ++i) {
        const YColumn& y = fo.m_yColumns[i];
        setRows(scaling(page, QStringLiteral("y%1").arg(i + 1)), y.add, y.sub, y.mul, y.div);
    }
    // A format is set only for a role the source uses, since only those columns have a format tab.
    const std::pair<int, QString> formats[] = {{fo.m_dateColumn, fo.m_dateFormat},
                                               {fo.m_timeColumn, fo.m_timeFormat},
                                               {fo.m_datetimeColumn, fo.m_datetimeFormat}};
    const char* kinds[] = {"date", "time", "datetime"};
    for (int k = 0; k < 3; ++k)
        if (formats[k].first >= 0)
            formatTab(page, QString::fromLatin1(kinds[k]))->setFormat(formats[k].second, false);
}

} // namespace

TEST_F(Setup, ACommandOpenedInTheWindowAndComposedAgainLoadsTheSameCurves)
{
    // Three lines come before the data: a comment, a names line and a units line. The first
    // command sets header 2 and skip 1 accordingly.
    QByteArray a = "# measured on bench 3\nday clock key x a b c\nunits are arbitrary\n";
    const char* keys[] = {"K1", "K2", "K1", "K3", "K2", "K1", "K3", "K2"};
    // Each row holds a date, a time, a key, then four numbers. For i = 2 the row reads
    // "2021-08-03,12:10:00,K1,51545.125000,4,94,2.25".
    for (int i = 0; i < 8; ++i)
        a += QStringLiteral("2021-08-%1,12:%2:00,%3,%4,%5,%6,%7\n")
                 .arg(i + 1, 2, 10, QLatin1Char('0'))
                 .arg(i * 5, 2, 10, QLatin1Char('0'))
                 .arg(QLatin1String(keys[i]))
                 .arg(51544.125 + i * 0.5, 0, 'f', 6)
                 .arg(i * i)
                 .arg(100 - i * 3)
                 .arg(i % 3 + 0.25)
                 .toLatin1();
    QByteArray b;
    // For i = 0 the row is "2021-09-10T00:30:00 0 1": a date and time joined by T, then two
    // numbers.
    for (int i = 0; i < 6; ++i)
        b += QStringLiteral("2021-09-%1T0%2:30:00 %3 %4\n").arg(i + 10).arg(i).arg(i * 2).arg(i * 3 + 1).toLatin1();
    QByteArray c;
    for (int i = 0; i < 10; ++i)
        c += QStringLiteral("%1 %2 %3\n").arg(i).arg(1000 + i * 7).arg(0.001 * i).toLatin1();
    const QString fa = write("a.csv", a), fb = write("b.dat", b), fc = write("c.dat", c);

    const QString commands[] = {
        "kro -f %1 -header 2 -skip 1 -x 4 -y 5 6",
        "kro -f %1 -header 2 -skip 1 -x 4 -y 5 -addx 1 -subx 0.25 -mulx 2 -divx 4 -add 3 -sub 1 -mul 10 -div 8",
        "kro -f %1 -header 2 -skip 1 -x 0 -y 5 6 7 -mul 2 3 -add 0.5 -get 5",
        "kro -f %1 -header 2 -skip 1 -k 3 -x 4 -y 5 6",
        "kro -f %1 -header 2 -skip 1 -d 1 -dateformat %Y-%m-%d -t 2 -timeformat %H:%M:%S -y 5",
        "kro -f %1 -header 2 -skip 1 -d 1 -y 7 -divx 3",
        "kro -f %2 -dt 1 -datetimeformat %Y-%m-%dT%H:%M:%S -y 2 3",
        "kro -f %3 -x 2 -y 1 3 -addx 51544.123456 -mul 0.001 -add 1e-07",
        // Column options go to the files by position: "-dt 0" keeps the
        // first two files free of the third one's date-and-time column.
        "kro -f %1 -header 2 -skip 1 -x 4 -y 5 -mul 10 -dt 0 -f %3 -x 1 -y 2 3 -dt 0 -f %2 -dt 1 "
        "-datetimeformat %Y-%m-%dT%H:%M:%S -y 3",
        "kro -f %3 -skip 4 -get 3 -y 2 -f %3 -y 3 -sub 2",
    };
    for (const QString& pattern : commands) {
        // Only the literal %1, %2 and %3 are replaced, so the date and time formats in the
        // commands stay as they are.
        const QString command = QString(pattern)
                                    .replace(QLatin1String("%1"), fa)
                                    .replace(QLatin1String("%2"), fb)
                                    .replace(QLatin1String("%3"), fc);
        // The command is parsed into one FileObject per -f. Each object's file is opened, and its
        // settings are given to its page as a user would give them.
        FileOptionParser parser(command);
        ASSERT_TRUE(parser.parse()) << command.toStdString();
        QStringList files;
        for (const FileObject& fo : parser.fileObjects())
            files << fo.m_file;
        auto s = open(files);
        ASSERT_EQ(s->filePages().size(), parser.fileObjects().size());
        for (std::size_t i = 0; i < parser.fileObjects().size(); ++i)
            applySource(s->filePages()[i], parser.fileObjects()[i]);
        ASSERT_TRUE(s->okButton()->isEnabled()) << command.toStdString() << "\n" << s->okButton()->toolTip().toStdString();
        const QString composed = s->buildCommand();

        // Both commands are loaded. Every curve index of the original must exist in the composed
        // result with the same points.
        const CurveMap expected = kro::test::loadCommandCurves(command);
        const CurveMap got = kro::test::loadCommandCurves(composed);
        ASSERT_FALSE(expected.empty()) << command.toStdString();
        ASSERT_EQ(got.size(), expected.size()) << command.toStdString() << "\n" << composed.toStdString();
        for (const auto& [index, curve] : expected) {
            ASSERT_TRUE(got.count(index)) << index;
            EXPECT_EQ(kro::test::pointsOf(got.at(index)), kro::test::pointsOf(curve))
                << command.toStdString() << "\n" << composed.toStdString();
        }
    }
}

// ------------------------------------------------------------------ first guess and refusals

namespace {

// The roles of a page's columns, "-" for none.
QStringList rolesOf(const FileSettingsPage* page)
{
    // Collects each column's role in column order, so all roles are compared at once.
    QStringList roles;
    for (int c = 0; c < page->table()->columnCount(); ++c)
        roles << page->columnRole(c);
    return roles;
}

// The names the preview shows above the rows (row 0, with a header row).
QStringList namesShown(const ComboTable* t)
{
    // Columns with no label widget in row 0 give an empty name.
    QStringList names;
    for (int c = 0; c < t->columnCount(); ++c) {
        const auto* label = qobject_cast<QLabel*>(t->preview()->cellWidget(0, c));
        names << (label ? label->text() : QString());
    }
    return names;
}

QStringList rowShown(const ComboTable* t, int row)
{
    // Cells with no item give an empty text.
    QStringList cells;
    for (int c = 0; c < t->columnCount(); ++c) {
        const QTableWidgetItem* item = t->preview()->item(row, c);
        cells << (item ? item->text() : QString());
    }
    return cells;
}

} // namespace

// A file opened in the window for the first time: Header on the line of the
// columns' names (pandas reads these files with header=0), x and y1 on the
// first two columns of numbers, or y1 alone on the only one with the points
// numbered; Ok's command loads the points pandas reads from those columns.
// A column as often a number as a text in the rows shown is one of numbers.
// A first column without a name holds row names or the points' index (R's
// and pandas' print and write.csv, which pandas reads with index_col=0):
// x and y1 go to the named columns. A names line between semicolons over
// rows between tabs names their columns.
TEST_F(Setup, TheFirstGuessTakesTheNamesAndTheColumnsOfNumbers)
{
    using Points = std::vector<std::pair<double, double>>;
    // The data frame of x and y that R and pandas printed and wrote below.
    const Points frame{{0.25, -3.5}, {0.5, 12.75}, {0.75, 0.125}, {1, 8},   {1.25, -1.5},
                       {1.5, 4.25},  {1.75, 7},    {2, -0.75},    {2.25, 2.5}, {2.5, 10}};
    struct Case {
        const char* name;
        QByteArray text;
        int header;
        QStringList roles;
        Points points; // of the one curve Ok's command loads
    };
    // For assay.csv, "<0.1" is no number, so rows B and D give no point. With y1 alone the points
    // are numbered by data row, so A and C become x 0 and 2.
    const Case cases[] = {
        {"people.csv", "name,city,x,y\nAlice,Paris,1.5,2\nBob,Oslo,2.5,3\nCarl,Rome,3.5,5\n", 1,
         {"-", "-", "x", "y1"}, {{1.5, 2}, {2.5, 3}, {3.5, 5}}},
        {"ids.csv", "id,name,v\n1,ok,5\n2,,6\n3,bad,7\n", 1, {"x", "-", "y1"}, {{1, 5}, {2, 6}, {3, 7}}},
        {"dated.csv", "date,a,b\n2020-01-01,10,1\n2020-01-02,11,4\n2020-01-03,12,9\n", 1, {"-", "x", "y1"},
         {{10, 1}, {11, 4}, {12, 9}}},
        {"one.csv", "station,level\nNorth,4.5\nSouth,3.25\nEast,6\n", 1, {"-", "y1"}, {{0, 4.5}, {1, 3.25}, {2, 6}}},
        {"plain.dat", "1 10 100\n2 20 200\n3 30 300\n", 0, {"x", "y1", "-"}, {{1, 10}, {2, 20}, {3, 30}}},
        {"titled.txt", "Sensor 7 log\ntime volts\n0.5 1.25\n1.0 1.5\n", 2, {"x", "y1"}, {{0.5, 1.25}, {1, 1.5}}},
        {"psql.txt", " a  | b \n----+---\n 1  | 2\n 3  | 4\n(2 rows)\n", 1, {"x", "y1"}, {{1, 2}, {3, 4}}},
        {"box.txt",
         "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\n"
         "\xE2\x94\x82 a \xE2\x94\x82 b \xE2\x94\x82\n"
         "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xA4\n"
         "\xE2\x94\x82 1 \xE2\x94\x82 2 \xE2\x94\x82\n"
         "\xE2\x94\x82 3 \xE2\x94\x82 5 \xE2\x94\x82\n"
         "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\xB4\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98\n",
         2, {"x", "y1"}, {{1, 2}, {3, 5}}},
        {"assay.csv", "sample,conc\nA,1.5\nB,<0.1\nC,2.25\nD,<0.1\n", 1, {"-", "y1"}, {{0, 1.5}, {2, 2.25}}},
        {"r_print.txt",
         "      x      y\n1  0.25 -3.500\n2  0.50 12.750\n3  0.75  0.125\n4  1.00  8.000\n5  1.25 -1.500\n"
         "6  1.50  4.250\n7  1.75  7.000\n8  2.00 -0.750\n9  2.25  2.500\n10 2.50 10.000\n",
         1, {"-", "x", "y1"}, frame},
        {"r_write.csv",
         "\"\",\"x\",\"y\"\n\"1\",0.25,-3.5\n\"2\",0.5,12.75\n\"3\",0.75,0.125\n\"4\",1,8\n\"5\",1.25,-1.5\n"
         "\"6\",1.5,4.25\n\"7\",1.75,7\n\"8\",2,-0.75\n\"9\",2.25,2.5\n\"10\",2.5,10\n",
         1, {"-", "x", "y1"}, frame},
        {"pandas_print.txt",
         "      x       y\n0  0.25  -3.500\n1  0.50  12.750\n2  0.75   0.125\n3  1.00   8.000\n4  1.25  -1.500\n"
         "5  1.50   4.250\n6  1.75   7.000\n7  2.00  -0.750\n8  2.25   2.500\n9  2.50  10.000\n",
         1, {"-", "x", "y1"}, frame},
        {"pandas_to_csv.csv",
         ",x,y\n0,0.25,-3.5\n1,0.5,12.75\n2,0.75,0.125\n3,1.0,8.0\n4,1.25,-1.5\n5,1.5,4.25\n6,1.75,7.0\n7,2.0,-0.75\n"
         "8,2.25,2.5\n9,2.5,10.0\n",
         1, {"-", "x", "y1"}, frame},
        // Row names beside one named column: they are its x.
        {"r_one_column.txt", "      y\n1  -3.50\n2  12.75\n3   0.125\n", 1, {"x", "y1"}, {{1, -3.5}, {2, 12.75}, {3, 0.125}}},
        {"logger.txt", "time;volts;amps\n0.5\t1.25\t3\n1.0\t1.5\t4\n1.5\t1.75\t4.5\n", 1, {"x", "y1", "-"},
         {{0.5, 1.25}, {1, 1.5}, {1.5, 1.75}}},
    };
    for (const Case& c : cases) {
        // Each case opens its own file in a new window. The trace names the case whose check
        // fails.
        SCOPED_TRACE(c.name);
        auto s = open({write(c.name, c.text)});
        const FileSettingsPage* p = s->filePages()[0];
        // titled.txt opens on Header 2 because a title line comes before its names. plain.dat has
        // no names line and opens with Header off.
        EXPECT_EQ(p->headerValue(), c.header);
        EXPECT_EQ(rolesOf(p), c.roles);
        ASSERT_TRUE(s->okButton()->isEnabled()) << s->okButton()->toolTip().toStdString();
        // The composed command must load exactly one curve, with the points listed for the case.
        const CurveMap curves = kro::test::loadCommandCurves(s->buildCommand());
        ASSERT_EQ(curves.size(), 1u) << s->buildCommand().toStdString();
        EXPECT_EQ(kro::test::pointsOf(curves.begin()->second), c.points) << s->buildCommand().toStdString();
    }
}

// Several files opened together: each gets its own Header, and the Default
// Page shows the Header they share, or "mixed".
TEST_F(Setup, TheDefaultPageShowsTheHeaderTheFilesWereGiven)
{
    const QString named = write("named.csv", "t,v\n1,2\n2,3\n");
    const QString alsoNamed = write("also.csv", "t,v\n5,6\n6,7\n");
    const QString bare = write("bare.csv", "1,2\n2,3\n");
    auto same = open({named, alsoNamed});
    // Both files read Header 1, so the Default Page shows "Row 1".
    EXPECT_EQ(same->defaultPage()->headerValue(), 1);
    EXPECT_EQ(same->defaultPage()->headerBox()->spinBox()->text(), QStringLiteral("Row 1"));
    auto mixed = open({named, bare});
    EXPECT_EQ(mixed->filePages()[0]->headerValue(), 1);
    EXPECT_EQ(mixed->filePages()[1]->headerValue(), 0);
    // The files' Headers differ, so the Default Page shows "mixed" and the command writes each
    // file's own -header, 0 included.
    EXPECT_EQ(mixed->defaultPage()->headerBox()->spinBox()->text(), QStringLiteral("mixed"));
    EXPECT_EQ(mixed->buildCommand(), QStringLiteral("kro -f %1 -header 1 -f %2 -header 0 ").arg(named, bare));
}

// A header row whose separators differ from the rows' ("1, 2;3<TAB>4" holds
// three kinds) names the columns the rows split into, at every Header;
// the rows split as they do with Header off, and Ok's command loads them.
TEST_F(Setup, AHeaderRowNeverChangesHowTheRowsSplit)
{
    const QString path = write("mixed.txt", "h1;h2;h3;h4\n1, 2;3\t4\n5, 6;7\t8\n");
    auto s = open({path});
    FileSettingsPage* p = s->filePages()[0];
    const ComboTable* t = p->table();
    EXPECT_EQ(p->headerValue(), 1);
    EXPECT_EQ(namesShown(t), (QStringList{"h1", "h2", "h3", "h4"}));
    // Row "1, 2;3\t4" splits into four cells, whether Header is 0 or 1.
    EXPECT_EQ(rowShown(t, 1), (QStringList{"1", "2", "3", "4"}));
    p->headerBox()->setValue(0);
    EXPECT_EQ(rowShown(t, 1), (QStringList{"1", "2", "3", "4"}));
    p->headerBox()->setValue(1);
    EXPECT_EQ(rowShown(t, 1), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(rowShown(t, 2), (QStringList{"5", "6", "7", "8"}));
    // With x left on column 0 and y1 on column 3, the rows give the points (1, 4) and (5, 8).
    pick(p, 3, QStringLiteral("y1"));
    ASSERT_TRUE(s->okButton()->isEnabled()) << s->okButton()->toolTip().toStdString();
    const CurveMap curves = kro::test::loadCommandCurves(s->buildCommand());
    ASSERT_EQ(curves.size(), 1u) << s->buildCommand().toStdString();
    const std::vector<std::pair<double, double>> expected{{1, 4}, {5, 8}};
    EXPECT_EQ(kro::test::pointsOf(curves.begin()->second), expected) << s->buildCommand().toStdString();
}

// Choices under which a load gives no point are refused before Ok: Ok is
// off, and its tip and the page say why; the window stays open. Choices
// that give points again turn Ok on.
TEST_F(Setup, OkIsRefusedForChoicesThatLoadNothingAndSaysWhy)
{
    const QString path = write("people.csv", "name,city,x,y\nAlice,Paris,1.5,2\nBob,Oslo,2.5,3\n");
    struct Case {
        const char* what;
        std::function<void(FileSettingsPage*)> choose;
        QString reason;
    } cases[] = {
        {"x on names", [](FileSettingsPage* p) { pick(p, 0, QStringLiteral("x")); },
         QStringLiteral("column 1 (x) holds no number (first \"Alice\")")},
        {"y1 on cities", [](FileSettingsPage* p) { pick(p, 1, QStringLiteral("y1")); },
         QStringLiteral("column 2 (y1) holds no number (first \"Paris\")")},
        {"Header past the end", [](FileSettingsPage* p) { p->headerBox()->setValue(9); },
         QStringLiteral("fewer lines than the header and skip settings pass over")},
        {"Skip past every row", [](FileSettingsPage* p) { p->skipBox()->setValue(2); },
         QStringLiteral("No data row follows")},
        {"no role left", [](FileSettingsPage* p) {
             pick(p, 2, QStringLiteral("-"));
             pick(p, 3, QStringLiteral("-"));
         },
         QStringLiteral("column 2 (y1) holds no number")},
    };
    // Each case opens a new window, makes one choice and checks that Ok is off. Ok's tip and the
    // page's note must both hold the reason, and the single file's list entry turns red.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = open({path});
        FileSettingsPage* p = s->filePages()[0];
        ASSERT_TRUE(s->okButton()->isEnabled()) << s->okButton()->toolTip().toStdString();
        c.choose(p);
        EXPECT_FALSE(s->okButton()->isEnabled());
        EXPECT_TRUE(s->okButton()->toolTip().contains(c.reason)) << s->okButton()->toolTip().toStdString();
        EXPECT_TRUE(p->problemLabel()->isVisibleTo(p));
        EXPECT_TRUE(p->problemLabel()->text().contains(c.reason)) << p->problemLabel()->text().toStdString();
        EXPECT_EQ(s->pageList()->item(0)->foreground().color(), QColor(Qt::red));
        // The command these choices make loads nothing indeed.
        EXPECT_TRUE(kro::test::loadCommandCurves(s->buildCommand()).empty()) << s->buildCommand().toStdString();
        QSignalSpy closed(s.get(), qOverload<FileSetup*, bool>(&FileSetup::closed));
        // on_ok is called directly because the button is disabled. It must still leave the window
        // open.
        s->on_ok();
        EXPECT_EQ(closed.size(), 0);
    }
    // Back to choices that load: Ok turns on and the page has nothing to say.
    auto s = open({path});
    FileSettingsPage* p = s->filePages()[0];
    // x on the names column disables Ok. Moving x to column 2, whose values are numbers, enables
    // Ok again and hides the note.
    pick(p, 0, QStringLiteral("x"));
    ASSERT_FALSE(s->okButton()->isEnabled());
    pick(p, 2, QStringLiteral("x"));
    EXPECT_TRUE(s->okButton()->isEnabled()) << s->okButton()->toolTip().toStdString();
    EXPECT_FALSE(p->problemLabel()->isVisibleTo(p)) << p->problemLabel()->text().toStdString();

    // A file without a number opens with Ok off already.
    auto words = open({write("words.txt", "alpha beta\ngamma delta\n")});
    // A file without any number refuses from the start. The tip counts its 2 data rows and gives
    // the reason for each column.
    EXPECT_FALSE(words->okButton()->isEnabled());
    EXPECT_TRUE(words->okButton()->toolTip().contains(QLatin1String(
        "None of the file's 2 data rows gives a point with these roles: column 1 (x) holds no number (first "
        "\"alpha\"); column 2 (y1) holds no number (first \"beta\")")))
        << words->okButton()->toolTip().toStdString();
}

// Rows beyond those shown count: a file whose first rows hold no number
// under the roles but later ones do is loaded; one whose rows read hold
// none is refused, saying how many were read.
TEST_F(Setup, RowsBelowThoseShownAreReadBeforeRefusing)
{
    QByteArray late = "t v\n";
    // The 40 rows of "-" hold no number. The two numeric rows after them are still found, and the
    // file loads one curve.
    for (int i = 0; i < 40; ++i)
        late += "- -\n";
    late += "1 2\n2 4\n";
    auto s = open({write("late.dat", late)});
    EXPECT_TRUE(s->okButton()->isEnabled()) << s->okButton()->toolTip().toStdString();
    EXPECT_EQ(kro::test::loadCommandCurves(s->buildCommand()).size(), 1u);

    QByteArray never = "t v\n";
    // Ten more unreadable rows than kMaxDataRows push the only number past the rows that are read.
    // The tip gives that count.
    for (std::size_t i = 0; i < ComboTable::kMaxDataRows + 10; ++i)
        never += "- -\n";
    never += "1 2\n";
    auto refused = open({write("never.dat", never)});
    EXPECT_FALSE(refused->okButton()->isEnabled());
    EXPECT_TRUE(refused->okButton()->toolTip().contains(
        QStringLiteral("None of the first %1 data rows").arg(ComboTable::kMaxDataRows)))
        << refused->okButton()->toolTip().toStdString();
}

// Every file of the shapes real programs write opens with Header on the
// line pandas takes the names from (header=0; none for the files without
// names, and none for names in a comment line, which a load passes over),
// under a box's top frame, or under the line a print puts above its names
// (a tibble's "# A tibble", psql's title); Ok is on, and its command loads
// points.
TEST_F(Setup, EveryRealFileOpensOnItsNamesLineAndOkLoadsIt)
{
    // The directory lies relative to KRO_TEST_DATA_DIR. At least 70 files must be found, so a
    // wrong path fails instead of passing with no cases.
    const QDir real(QDir::cleanPath(QStringLiteral(KRO_TEST_DATA_DIR "/../../import/data/realfiles")));
    // Every file opens on Header 1 unless it is listed here with the Header it must open on.
    const std::map<QString, int> otherHeader = {
        {"08_comment_line_with_number.dat", 0}, {"22_headerless_tab_empty_first_row.tsv", 0},
        {"29_note_line_with_semicolon.dat", 0}, {"34_continuation_lines.dat", 0},
        {"51_fortran_d_exponent.txt", 0},       {"52_fortran_three_digit_exponent.txt", 0},
        {"65_sqlite_box_null.txt", 2},          {"75_org_results_table.org", 0},
        {"78_tibble_print.txt", 2},             {"82_psql_title_words.txt", 2},
        {"83_psql_title_number.txt", 2},        {"84_psql_latex_title.txt", 6},
        {"85_psql_latex_border3.txt", 3},       {"86_numpy_print_2d.txt", 0},
        {"88_sqlite_column_no_headers.txt", 0},
    };
    const QStringList files = real.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 70);
    for (const QString& name : files) {
        if (name.startsWith(QLatin1String("61_")) || name.startsWith(QLatin1String("87_")))
            continue; // UTF-16, and numpy's print of wrapped rows: refused with the reason
        SCOPED_TRACE(name.toStdString());
        auto s = open({real.filePath(name)});
        const FileSettingsPage* p = s->filePages()[0];
        const auto it = otherHeader.find(name);
        // The check compares the Header each file opens on with the value from the table, or with
        // 1 for files the table does not list.
        EXPECT_EQ(p->headerValue(), it == otherHeader.end() ? 1 : it->second);
        ASSERT_TRUE(s->okButton()->isEnabled()) << s->okButton()->toolTip().toStdString();
        const CurveMap curves = kro::test::loadCommandCurves(s->buildCommand());
        // Ok must be on, and the composed command's first curve must hold at least one point.
        ASSERT_FALSE(curves.empty()) << s->buildCommand().toStdString();
        EXPECT_GT(curves.begin()->second.pointCount(), 0u) << s->buildCommand().toStdString();
    }
}
