// The settings page of one file and its scaling tabs: the tabs that come
// and go with the roles, the column entries the command is built
// from, the line counts, and the Default Page that copies to every file and
// shows what the files share.
#include "importsetup/filesettingspage.h"
#include "importsetup/filetemplatepage.h"

#include "importsetup/combotable.h"
#include "importsetup/datetimeformattab.h"
#include "platform/labeledwidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/qtprinters.h"
#include "support/test_env.h"

namespace {

// Collects the tab texts in tab order, so tests can compare both which tabs exist and their order.
QStringList tabLabels(const FileSettingsPage& page)
{
    QStringList labels;
    for (int i = 0; i < page.tabs()->count(); ++i)
        labels << page.tabs()->tabText(i);
    return labels;
}

// The user picks a role in a column's box.
void pick(FileSettingsPage& page, int column, const QString& role)
{
    // An ASSERT in a void helper returns only from the helper. The failure is recorded, but the
    // calling test carries on.
    QComboBox* box = page.table()->roleBox(column);
    ASSERT_TRUE(box) << column;
    // findText gives -1 when the column's box does not offer the role. setCurrentIndex then raises
    // the same signals a user's choice would.
    const int index = box->findText(role);
    ASSERT_GE(index, 0) << role.toStdString();
    box->setCurrentIndex(index);
}

// The result is null when the page has no tab for the role, or when the tab is a format tab.
// Callers that dereference it depend on the role being a scaling role that is in use.
ScalingTab* scaling(const FileSettingsPage& page, const QString& role)
{
    return qobject_cast<ScalingTab*>(page.tabFor(role));
}

class Page : public ::testing::Test {
protected:
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        ASSERT_TRUE(dir.isValid());
    }
    QString write(const QString& name, const QByteArray& bytes) { return kro::test::writeFile(dir.filePath(name), bytes); }
    // A file of rows with the given number of columns.
    QString columns(const QString& name, int n, int rows = 5)
    {
        // Each value is r * 10 + c, so a cell shows its own row and column. For n = 3 and two rows
        // the file is "0 1 2\n10 11 12\n".
        QByteArray b;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < n; ++c)
                b += QByteArray::number(r * 10 + c) + (c + 1 < n ? " " : "\n");
        }
        return write(name, b);
    }
    // populateTable reads the file into the preview, and assignDefaultRoles then gives the first
    // roles. In the tests below this puts x on column 0 and y1 on column 1.
    std::unique_ptr<FileSettingsPage> page(const QString& path)
    {
        auto p = std::make_unique<FileSettingsPage>(path);
        p->populateTable();
        p->table()->assignDefaultRoles();
        return p;
    }
    QTemporaryDir dir;
};

} // namespace

// The defaults add 0, subtract 0, multiply by 1 and divide by 1, so a new tab leaves the values
// unchanged. Scientific notation is accepted: "1e3" reads as 1000. A text that is no number reads
// 0, marks its edit red and makes hasValidNumbers false. A valid text clears the style sheet
// again.
TEST(ScalingTabRows, DefaultsNumbersAndTextsThatAreNone)
{
    ScalingTab tab(nullptr, QStringLiteral("y1"));
    EXPECT_EQ(tab.title(), QStringLiteral("Scaling"));
    const ScalingValues v = tab.values();
    EXPECT_EQ((std::array<double, 4>{v.add, v.sub, v.mul, v.div}), (std::array<double, 4>{0, 0, 1, 1}));
    EXPECT_TRUE(tab.hasValidNumbers());

    QSignalSpy mul(&tab, &ScalingTab::changed_mul);
    tab.row(ScalingTab::MUL)->edit()->setText(QStringLiteral("1e3"));
    ASSERT_EQ(mul.size(), 1);
    EXPECT_EQ(mul[0][0].value<const ScalingTab*>(), &tab);
    EXPECT_EQ(tab.values().mul, 1000.0);

    tab.row(ScalingTab::DIV)->edit()->setText(QStringLiteral("ten"));
    EXPECT_EQ(tab.values().div, 0.0) << "a text that is not a number reads 0";
    EXPECT_FALSE(tab.hasValidNumbers());
    EXPECT_TRUE(tab.row(ScalingTab::DIV)->edit()->styleSheet().contains(QLatin1String("red")));
    tab.row(ScalingTab::DIV)->edit()->setText(QStringLiteral("2"));
    EXPECT_TRUE(tab.hasValidNumbers());
    EXPECT_TRUE(tab.row(ScalingTab::DIV)->edit()->styleSheet().isEmpty());
}

// Each role picked adds its tab and makes that tab current. Setting the column back to "-" removes
// the tab, so picking y2 again gives a new tab with a multiplier of 1, not the earlier 10.
TEST_F(Page, TabsComeAndGoWithTheRoles)
{
    auto p = page(columns("a.dat", 5));
    EXPECT_EQ(tabLabels(*p), (QStringList{"x", "y1"}));
    EXPECT_EQ(p->tabs()->currentWidget(), p->tabFor("y1"));

    pick(*p, 2, "y2");
    EXPECT_EQ(tabLabels(*p), (QStringList{"x", "y1", "y2"}));
    EXPECT_EQ(p->tabs()->currentWidget(), p->tabFor("y2"));
    scaling(*p, "y2")->row(ScalingTab::MUL)->edit()->setText("10");

    pick(*p, 2, "-");
    EXPECT_EQ(tabLabels(*p), (QStringList{"x", "y1"}));
    pick(*p, 2, "y2");
    EXPECT_EQ(scaling(*p, "y2")->values().mul, 1.0) << "a new tab starts from the defaults";

    // "k" adds no tab. Picking x on column 4 moves x away from column 0, so there is still one x
    // tab and column 0 becomes "-".
    pick(*p, 3, "k");
    EXPECT_EQ(tabLabels(*p), (QStringList{"x", "y1", "y2"}));
    pick(*p, 4, "x");
    EXPECT_EQ(tabLabels(*p).count(QStringLiteral("x")), 1);
    EXPECT_EQ(p->columnRole(0), QStringLiteral("-"));

    // A date role gets a format tab with the default date format. Giving column 3 this role
    // replaces its key role, so keyColumn falls back to -1.
    pick(*p, 3, "date");
    EXPECT_TRUE(qobject_cast<DateTimeFormatTab*>(p->tabFor("date")));
    EXPECT_EQ(p->formatFor("date"), QStringLiteral("%Y-%m-%d"));
    EXPECT_EQ(p->keyColumn(), -1) << "the key went with the column's new role";

    // roles() lists only columns that hold a role; column 0, now "-", is absent.
    const std::map<int, QString> expected{{1, "y1"}, {2, "y2"}, {3, "date"}, {4, "x"}};
    EXPECT_EQ(p->roles(), expected);
}

// After these picks, y1 is on column 3, y3 on column 1, and nothing is on columns 0 and 2.
TEST_F(Page, ColumnEntriesForTheCommand)
{
    auto p = page(columns("a.dat", 6));
    pick(*p, 0, "-");
    pick(*p, 1, "-");
    pick(*p, 3, "y1");
    pick(*p, 1, "y3");
    scaling(*p, "y3")->row(ScalingTab::ADD)->edit()->setText("2.5");
    // This six-column page gives six entries. The x entry comes first, entries 1 to 3 are
    // unassigned while no date, time or key is picked, and the y entries follow in y order: y1,
    // then y3. The scaling of a y entry travels with it.
    auto specs = p->columnSpecs();
    ASSERT_EQ(specs.size(), 6u);
    EXPECT_EQ(specs[0].roleCode, ColumnSpec::X);
    EXPECT_EQ(specs[0].column, -1) << "no x and no date: points are numbered";
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(specs[std::size_t(k)].roleCode, ColumnSpec::UNASSIGNED);
    EXPECT_EQ(specs[4].column, 3) << "y1 first";
    EXPECT_EQ(specs[5].column, 1) << "then y3";
    EXPECT_EQ(specs[5].add, 2.5);

    // The time role fills entry 3 with its column and its default format, and the key is reported
    // as column 4. While a date or time column exists, the x entry names column 0. Once the time
    // role is gone, the x picked on column 2 counts again.
    pick(*p, 5, "time");
    pick(*p, 4, "k");
    specs = p->columnSpecs();
    EXPECT_EQ(specs[0].column, 0) << "a date or time column makes x the first column";
    EXPECT_EQ(specs[3].roleCode, ColumnSpec::TIME);
    EXPECT_EQ(specs[3].column, 5);
    EXPECT_EQ(specs[3].format, QStringLiteral("%H:%M:%S%F"));
    EXPECT_EQ(p->keyColumn(), 4);
    pick(*p, 2, "x");
    EXPECT_EQ(p->columnSpecs()[0].column, 0) << "a time column after x still counts as the first column";
    pick(*p, 5, "-");
    EXPECT_EQ(p->columnSpecs()[0].column, 2);
}

// At 0 the three boxes show words instead of numbers: Off, None and All.
TEST_F(Page, HeaderAndSkipRereadThePreviewGetDoesNot)
{
    const QString path = columns("a.dat", 2, 30);
    auto p = page(path);
    QSignalSpy header(p.get(), &FileSettingsPage::headerValueChanged);
    QSignalSpy get(p.get(), &FileSettingsPage::getValueChanged);
    EXPECT_EQ(p->headerBox()->spinBox()->text(), QStringLiteral("Off"));
    EXPECT_EQ(p->skipBox()->spinBox()->text(), QStringLiteral("None"));
    EXPECT_EQ(p->getBox()->spinBox()->text(), QStringLiteral("All"));

    p->headerBox()->spinBox()->setValue(2);
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header[0][0].toInt(), 2);
    EXPECT_EQ(p->headerBox()->spinBox()->text(), QStringLiteral("Row 2"));
    EXPECT_EQ(p->table()->preview()->verticalHeaderItem(0)->text(), QStringLiteral("2"));

    p->skipBox()->spinBox()->setValue(3);
    EXPECT_EQ(p->table()->preview()->verticalHeaderItem(1)->text(), QStringLiteral("6"));

    // The rewrite gives the same file four columns. A change of Get emits getValueChanged without
    // reading the file again, so the table keeps 2 columns until the Skip change reads it.
    columns("a.dat", 4, 30); // the file changes; Get alone does not re-read it
    p->getBox()->spinBox()->setValue(7);
    EXPECT_EQ(get.size(), 1);
    EXPECT_EQ(p->table()->columnCount(), 2);
    p->skipBox()->spinBox()->setValue(4);
    EXPECT_EQ(p->table()->columnCount(), 4);
}

TEST_F(Page, AFileThatCannotBeReadSaysSoOnThePage)
{
    // The file is never created. populateTable reports it once through fileReadError, leaves the
    // page without data and shows the reason on the page.
    auto p = std::make_unique<FileSettingsPage>(dir.filePath("gone.dat"));
    QSignalSpy errors(p.get(), &FileSettingsPage::fileReadError);
    p->populateTable();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(p->hasNoData());
    EXPECT_FALSE(p->problemLabel()->isHidden());
    EXPECT_TRUE(p->problemLabel()->text().contains(QLatin1String("does not exist")));
}

// ------------------------------------------------------------------ Default Page

namespace {

class Defaults : public Page {
protected:
    // Two or more file pages under a Default Page, connected as the import
    // setup window connects them.
    void build(const std::vector<QString>& paths)
    {
        // Every page is added to the Default Page, and each of the page's change signals is
        // connected to the matching sync slot. A change on either side can then reach the other
        // pages.
        d = std::make_unique<FileTemplatePage>();
        for (const QString& path : paths) {
            files.push_back(page(path));
            FileSettingsPage* f = files.back().get();
            d->addFilePage(f);
            QObject::connect(f, &FileSettingsPage::columnSelected, d.get(), &FileTemplatePage::syncColumnSelections);
            QObject::connect(f, &FileSettingsPage::datetimeformatChanged, d.get(),
                             &FileTemplatePage::syncDatetimeFormat);
            QObject::connect(f, &FileSettingsPage::getValueChanged, d.get(), &FileTemplatePage::syncGetValue);
            QObject::connect(f, &FileSettingsPage::headerValueChanged, d.get(), &FileTemplatePage::syncHeaderValue);
            QObject::connect(f, &FileSettingsPage::skipValueChanged, d.get(), &FileTemplatePage::syncSkipValue);
            QObject::connect(f, &FileSettingsPage::valueChangedAdd, d.get(), &FileTemplatePage::syncAdd);
            QObject::connect(f, &FileSettingsPage::valueChangedDiv, d.get(), &FileTemplatePage::syncDiv);
            QObject::connect(f, &FileSettingsPage::valueChangedMul, d.get(), &FileTemplatePage::syncMul);
            QObject::connect(f, &FileSettingsPage::valueChangedSub, d.get(), &FileTemplatePage::syncSub);
        }
        // The common count is the smallest column count of the pages. common starts at 0 and is
        // replaced whenever it is 0, so a page with no columns is passed over unless every page
        // has none. For 3 and 5 columns the result is 3.
        int common = 0;
        for (const auto& f : files)
            if (f->table()->columnCount() < common || common == 0)
                common = f->table()->columnCount();
        d->setColumnCount(common);
    }
    std::unique_ptr<FileTemplatePage> d;
    std::vector<std::unique_ptr<FileSettingsPage>> files;
};

} // namespace

// The Default Page has no data rows of its own; it shows only columns and roles. A column shows a
// role while all files share it, and "Mixed" as soon as one file differs.
TEST_F(Defaults, RolesShowWhatAllFilesShareOrMixed)
{
    build({columns("a.dat", 3), columns("b.dat", 5)});
    EXPECT_EQ(d->table()->columnCount(), 3) << "only the columns all files have";
    EXPECT_EQ(d->table()->preview()->rowCount(), 0);
    EXPECT_EQ(d->columnRole(1), QStringLiteral("y1"));

    pick(*files[0], 1, "y2");
    EXPECT_EQ(d->columnRole(1), QStringLiteral("Mixed"));
    // Once the files agree again, the shared y2 is shown, "Mixed" is dropped from the column's
    // box, and the Default Page gets its own y2 tab.
    pick(*files[1], 1, "y2");
    EXPECT_EQ(d->columnRole(1), QStringLiteral("y2"));
    QStringList entries;
    for (int i = 0; i < d->table()->roleBox(1)->count(); ++i)
        entries << d->table()->roleBox(1)->itemText(i);
    EXPECT_FALSE(entries.contains(QStringLiteral("Mixed")));
    EXPECT_TRUE(d->tabFor("y2")) << "the Default Page's record follows";
}

TEST_F(Defaults, ARoleChosenOnTheDefaultPageReachesEveryFile)
{
    build({columns("a.dat", 3), columns("b.dat", 3)});
    // A role picked on the Default Page is set in every file. Each file's x moves off column 0, so
    // its first column entry names column 2.
    pick(*d, 2, "x");
    for (const auto& f : files) {
        EXPECT_EQ(f->columnRole(2), QStringLiteral("x"));
        EXPECT_EQ(f->columnRole(0), QStringLiteral("-")) << "each file keeps one x";
        EXPECT_EQ(f->columnSpecs()[0].column, 2);
    }
    EXPECT_EQ(d->columnRole(0), QStringLiteral("-"));
    // A new y role chosen there makes its scaling tab in every file.
    pick(*d, 2, "y3");
    for (const auto& f : files)
        EXPECT_TRUE(f->tabFor("y3"));
}

TEST_F(Defaults, LineCountsAreCopiedAndShownAsMixedWhenTheyDiffer)
{
    build({columns("a.dat", 2, 30), columns("b.dat", 2, 30)});
    // The header value is copied to each file, and each file reads its preview again with it.
    d->headerBox()->spinBox()->setValue(2);
    for (const auto& f : files) {
        EXPECT_EQ(f->headerValue(), 2);
        EXPECT_EQ(f->headerBox()->spinBox()->text(), QStringLiteral("Row 2"));
        EXPECT_EQ(f->table()->preview()->verticalHeaderItem(0)->text(), QStringLiteral("2"))
            << "the file's preview is read again";
    }
    // One file differing turns the Default Page's box to "mixed". Setting the same value again
    // shows "Row 2" once more.
    files[0]->headerBox()->spinBox()->setValue(3);
    EXPECT_EQ(d->headerBox()->spinBox()->text(), QStringLiteral("mixed"));
    files[0]->headerBox()->spinBox()->setValue(2);
    EXPECT_EQ(d->headerBox()->spinBox()->text(), QStringLiteral("Row 2"));

    // "mixed" shows as 0: a file moving to 0 while the other differs stays mixed.
    files[0]->skipBox()->spinBox()->setValue(4);
    EXPECT_EQ(d->skipBox()->spinBox()->text(), QStringLiteral("mixed"));
    files[1]->skipBox()->spinBox()->setValue(1);
    files[0]->skipBox()->spinBox()->setValue(0);
    EXPECT_EQ(d->skipBox()->spinBox()->text(), QStringLiteral("mixed"));

    // A Get value set on the Default Page reaches every file. Being nonzero, it is shown as the
    // number, not as "All".
    d->getBox()->spinBox()->setValue(9);
    for (const auto& f : files)
        EXPECT_EQ(f->getValue(), 9);
    EXPECT_EQ(d->getBox()->spinBox()->text(), QStringLiteral("9"));
}

TEST_F(Defaults, ScalingIsCopiedToFilesWithTheTabAndComparedAsText)
{
    // A one-column file leaves the Default Page one column, so its "y1" tab
    // stays whatever the other columns hold.
    build({columns("a.dat", 3), columns("b.dat", 3), columns("c.dat", 1)});
    // Column 1 of the second file now holds y2, so that file has no y1 tab to receive the copy.
    pick(*files[1], 1, "y2"); // the second file has no "y1" tab any more
    ASSERT_TRUE(scaling(*d, "y1"));
    // The multiplier reaches only the files that have a y1 tab. The second file's y2 tab keeps its
    // default of 1.
    scaling(*d, "y1")->row(ScalingTab::MUL)->edit()->setText("10");
    EXPECT_EQ(scaling(*files[0], "y1")->rowText(ScalingTab::MUL), QStringLiteral("10"));
    EXPECT_EQ(scaling(*files[2], "y1")->rowText(ScalingTab::MUL), QStringLiteral("10"));
    EXPECT_FALSE(files[1]->tabFor("y1"));
    EXPECT_EQ(scaling(*files[1], "y2")->rowText(ScalingTab::MUL), QStringLiteral("1"));

    // Values are compared as text: "10.0" and "10" are equal numbers but show as "mixed". Typing
    // "10" again restores the shared value.
    scaling(*files[0], "y1")->row(ScalingTab::MUL)->edit()->setText("10.0");
    EXPECT_EQ(scaling(*d, "y1")->rowText(ScalingTab::MUL), QStringLiteral("mixed"));
    scaling(*files[0], "y1")->row(ScalingTab::MUL)->edit()->setText("10");
    EXPECT_EQ(scaling(*d, "y1")->rowText(ScalingTab::MUL), QStringLiteral("10"));
}

TEST_F(Defaults, FormatsAreCopiedAndShownAsMixed)
{
    build({columns("a.dat", 3), columns("b.dat", 3)});
    // A date role picked on the Default Page gives it a format tab. A format set there as an edit
    // is copied to every file.
    pick(*d, 2, "date");
    auto* own = qobject_cast<DateTimeFormatTab*>(d->tabFor("date"));
    ASSERT_TRUE(own);
    own->setFormat(QStringLiteral("%d/%m/%Y"), false);
    for (const auto& f : files)
        EXPECT_EQ(f->formatFor("date"), QStringLiteral("%d/%m/%Y"));

    // One file's different format turns both the Default Page's format and its example to "mixed".
    qobject_cast<DateTimeFormatTab*>(files[1]->tabFor("date"))->setFormat(QStringLiteral("%Y.%m.%d"), false);
    EXPECT_EQ(own->format(), QStringLiteral("mixed"));
    EXPECT_EQ(own->example()->label()->text(), QStringLiteral("mixed"));

    // An invalid format on the Default Page reaches no file.
    own->setFormat(QStringLiteral("%Q"), false);
    EXPECT_EQ(files[0]->formatFor("date"), QStringLiteral("%d/%m/%Y"));
}

// The note under the preview names the character set of names that are not
// UTF-8 (an office suite's Shift_JIS export), and what to do where a few
// names leave the set a guess.
TEST_F(Page, TheNoteNamesTheCharacterSetTheNamesWereReadIn)
{
    // With Header on row 1 the first line is read as names. The note must name the character set
    // used to read them and the names as they were read.
    auto p = page(write("sjis.csv", "\"\x8E\x9E\x8D\x8F s\",\"\x93\x64\x88\xB3 V\",\"\x89\xB7\x93x \x81\x8B" "C\"\n"
                                    "0,1.25,22.5\n0.5,1.375,21.75\n"));
    p->headerBox()->spinBox()->setValue(1);
    EXPECT_FALSE(p->problemLabel()->isHidden());
    EXPECT_EQ(p->problemLabel()->text(),
              QStringLiteral("Note: The lines shown: its names and texts are not UTF-8; they were read as Shift_JIS, which "
                             "is a guess (\"時刻\", \"電圧\", \"温度\"): if they look wrong, save the file as UTF-8."));

    // Город;Температура, Москва, Казань in Windows-1251.
    p = page(write("ru.csv", "\xC3\xEE\xF0\xEE\xE4;\xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0\n\xCC\xEE\xF1\xEA\xE2"
                             "\xE0;-5,5\n\xCA\xE0\xE7\xE0\xED\xFC;-7,25\n"));
    // Here the whole note is compared, so it holds the character set alone and no list of names.
    p->headerBox()->spinBox()->setValue(1);
    EXPECT_EQ(p->problemLabel()->text(),
              QStringLiteral("Note: The lines shown: its names and texts are not UTF-8; they were read as Windows-1251."));

    // Russian names and a unit in KOI8-R (t, Объём, Сила тока, Угол,
    // Частота; 14 гр): the note quotes the field as the names are read.
    p = page(write("koi8r.csv", "t,\xEF\xC2\xDF\xA3\xCD,\xF3\xC9\xCC\xC1 \xD4\xCF\xCB\xC1,\xF5\xC7\xCF\xCC,\xFE\xC1\xD3"
                                "\xD4\xCF\xD4\xC1\n0,1.5,-0.25,12,50\n0.5,1.75,-0.5,14 \xC7\xD2,49.5\n1,2,-0.75,16,50.25\n"));
    // Picking y2 on column index 3 makes the page read that column. One of its fields has text
    // after a number, which the note reports as "Column 4", counting columns from 1, before the
    // character set.
    p->headerBox()->spinBox()->setValue(1);
    pick(*p, 3, QStringLiteral("y2"));
    EXPECT_EQ(p->problemLabel()->text(),
              QStringLiteral("Note: The lines shown: some fields were left out or read doubtfully.\n"
                             "               Column 4: 1 field holds text after a number (first \"14 гр\", read as 14); "
                             "only the number was read.\n"
                             "               Names and texts are not UTF-8: they were read as KOI8-R."));
}
