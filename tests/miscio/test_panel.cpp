// The instrument panel and the device-configuration file, on real files in
// temporary folders and loopback instruments.
#include <gtest/gtest.h>

#include "support/peers.h"
#include "miscio/deviceconfigfiler.h"
#include "miscio/deviceiotab.h"
#include "miscio/miscio.h"
#include "platform/labeledwidget.h"
#include "support/filesizelimit.h"
#include "support/files.h"
#include "support/prompts.h"
#include "platform/tabwidgetex.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

using kro::test::readFile;
using kro::test::TcpPeer;
using kro::test::waitUntil;
using kro::test::writeFile;

namespace {

// Collects every tab caption in index order, including the trailing "+" tab whose caption is
// empty, so a test can compare the whole tab bar against one list.
QStringList tabTexts(const QTabWidget& tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs.count(); ++i)
        texts.append(tabs.tabText(i));
    return texts;
}

// Builds a minimal serial record with port, parity NONE, one X column (1) and one Y column (2).
// Other fields keep the DeviceRecord defaults, which the layout test shows are written as 115200
// baud, 8 data bits, stop 1.0 and flow NONE.
DeviceRecord serialRecord(const std::string& label)
{
    DeviceRecord r;
    r.label = label;
    r.comPort = "ttyUSB0";
    r.parity = "NONE";
    r.xColumns = {1};
    r.yColumns = {2};
    return r;
}

// Each test gets a fresh temporary folder, a hidden MiscIO panel and scripted prompts. Answers are
// queued with answerMessage or answerSaveFile before the call that raises a dialog, and asked()
// then lists each dialog's title and text.
class Panel : public ::testing::Test {
protected:
    // Every path() below points into this folder, so a failed temporary folder must stop the test
    // before any file is written.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Decoding the name as UTF-8 keeps non-ASCII file names such as "Geräte.json" intact.
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Tests reach the setup widget through this reference and rely on setupGUI() never returning
    // null.
    DeviceIOSetupGUI& tabs() { return *panel.setupGUI(); }
    // The probe must be installed before show(), because the first show builds one serial page per
    // probed port and then one TCP page.
    void showWith(const QStringList& ports)
    {
        // The list is captured by value so the probe stays valid after the caller's argument is
        // gone.
        panel.setPortProbe([ports] { return ports; });
        panel.show();
    }

    // Members are destroyed in reverse order, so the panel goes away before the folder that holds
    // its files is removed.
    QTemporaryDir dir;
    MiscIO panel;
    kro::test::ScriptedPrompts prompts;
};

// ------------------------------------------------------------ first show

TEST_F(Panel, FirstShowWithoutPorts)
{
    // Pages are built on the first show, not at construction, so the hidden panel has no tabs yet.
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(tabs().count(), 0);
    // An empty probe result gives exactly one page (TCP) plus the "+" tab.
    showWith({});
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Device Interface Control Panel"));
    // The "+" tab is always last and has an empty caption; here it sits at index 1.
    EXPECT_EQ(tabTexts(tabs()), (QStringList{QStringLiteral("Instrument 1"), QString()}));
    ASSERT_EQ(tabs().pages().size(), 1u);
    EXPECT_EQ(tabs().pages()[0]->frame().m_mode, IOMode::TCP);
    // With no ports, the port combo still holds one empty entry rather than being empty.
    QComboBox* ports = tabs().pages()[0]->portBox()->combo();
    ASSERT_EQ(ports->count(), 1);
    EXPECT_TRUE(ports->itemText(0).isEmpty());
    EXPECT_EQ(tabs().tabToolTip(1), QStringLiteral("Click here to build a new tab."));
    EXPECT_FALSE(tabs().tabIcon(1).isNull());
    EXPECT_EQ(tabs().tabBarEx()->m_fillColor, QColor(200, 200, 255));
}

TEST_F(Panel, FirstShowWithPortsAndThePlusTab)
{
    // Two ports give serial pages in probe order, then one TCP page: three pages plus "+" make
    // four tabs.
    showWith({QStringLiteral("ttyS1"), QStringLiteral("ttyS3")});
    EXPECT_EQ(tabTexts(tabs()), (QStringList{QStringLiteral("Instrument 1"), QStringLiteral("Instrument 2"),
                                             QStringLiteral("Instrument 3"), QString()}));
    const std::vector<DeviceFrame*> frames = tabs().deviceFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0]->m_comPort, QStringLiteral("ttyS1"));
    EXPECT_EQ(frames[1]->m_comPort, QStringLiteral("ttyS3"));
    EXPECT_EQ(frames[2]->m_mode, IOMode::TCP);
    // m_instrument is the page's zero-based position, so it matches the loop index.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frames[static_cast<size_t>(i)]->m_instrument, i);

    // Only a click on the "+" tab adds a page; clicking an ordinary tab leaves the count at 4.
    tabs().tabClicked(0); // not the "+" tab
    EXPECT_EQ(tabs().count(), 4);
    // Clicking "+" at index 3 inserts "Instrument 4" there, pushes "+" to index 4 and selects the
    // new page. The new page is TCP and its port combo lists the two probed ports.
    tabs().tabClicked(3);
    EXPECT_EQ(tabTexts(tabs()), (QStringList{QStringLiteral("Instrument 1"), QStringLiteral("Instrument 2"),
                                             QStringLiteral("Instrument 3"), QStringLiteral("Instrument 4"), QString()}));
    EXPECT_EQ(tabs().currentIndex(), 3);
    EXPECT_EQ(tabs().deviceFrames()[3]->m_mode, IOMode::TCP);
    EXPECT_EQ(tabs().deviceFrames()[3]->m_instrument, 3);
    EXPECT_EQ(tabs().pages()[3]->portBox()->combo()->count(), 2);

    // A later show builds nothing more.
    panel.hide();
    // Five tabs remain (four pages plus "+"), which shows that the pages are built once, on the
    // first show only.
    panel.show();
    EXPECT_EQ(tabs().count(), 5);
}

TEST_F(Panel, PagesAddedBeforeTheFirstShowComeFirst)
{
    // Before the first show there is no "+" tab, so a click at index 0 adds nothing.
    tabs().tabClicked(0); // no "+" tab yet: nothing happens
    DeviceFrame f;
    f.m_mode = IOMode::TCP;
    f.m_label = QStringLiteral("Linked");
    // addInstrument returns the index of the new page; with no pages yet that is 0.
    EXPECT_EQ(tabs().addInstrument(f), 0);
    // The first show appends its pages after the existing one, and default names follow position.
    // One port gives "Instrument 2" (serial) and "Instrument 3" (TCP) after "Linked".
    showWith({QStringLiteral("ttyS0")});
    EXPECT_EQ(tabTexts(tabs()), (QStringList{QStringLiteral("Linked"), QStringLiteral("Instrument 2"),
                                             QStringLiteral("Instrument 3"), QString()}));
    // Once the "+" tab exists, a new page goes in front of it: index 3, with "+" moving to 4.
    EXPECT_EQ(tabs().addInstrument(f), 3);
    EXPECT_EQ(tabs().tabText(3), QStringLiteral("Linked"));
    EXPECT_EQ(tabs().tabText(4), QString());
}

TEST_F(Panel, LabelChangeRetitlesItsOwnTab)
{
    showWith({QStringLiteral("ttyS0")});
    // Editing a page's label renames only that page's tab, here index 1.
    tabs().pages()[1]->labelEdit()->setText(QStringLiteral("Maser"));
    EXPECT_EQ(tabTexts(tabs()), (QStringList{QStringLiteral("Instrument 1"), QStringLiteral("Maser"), QString()}));
}

TEST_F(Panel, ButtonsSitAtTheBottomRightOfThePage)
{
    // The page spans 400 by 300. The last button sits 2 pixels from the right edge and 1 from the
    // bottom, and each button to its left is 3 pixels further over. Example: r[2].left = 399-75-2
    // = 322, top = 299-25-1 = 273; r[1].left = 322-78 = 244; r[0].left = 166.
    const QRect page(QPoint(0, 0), QPoint(399, 299));
    const std::vector<QRect> r = DeviceIOSetupGUI::buttonRects(page, {{75, 25}, {75, 25}, {75, 25}});
    EXPECT_EQ(r[2], QRect(399 - 75 - 2, 299 - 25 - 1, 75, 25));
    EXPECT_EQ(r[1], QRect(r[2].left() - 75 - 3, 299 - 25 - 1, 75, 25));
    EXPECT_EQ(r[0], QRect(r[1].left() - 75 - 3, 299 - 25 - 1, 75, 25));
    showWith({});
    // After the show, the real buttons take that size and lie inside the current page's rectangle.
    for (auto key : {DeviceIOSetupGUI::SAVE, DeviceIOSetupGUI::LOAD, DeviceIOSetupGUI::CLOSE}) {
        EXPECT_EQ(tabs().button(key)->size(), QSize(75, 25));
        EXPECT_TRUE(tabs().currentWidget()->geometry().contains(tabs().button(key)->geometry()));
    }
    // Close only hides the panel; the pages stay.
    tabs().button(DeviceIOSetupGUI::CLOSE)->click();
    EXPECT_TRUE(panel.isHidden());
}

// ------------------------------------------------------------ save and load

TEST_F(Panel, SaveAddsTheExtensionOnce)
{
    showWith({});
    struct Case {
        const char* answer;
        const char* written;
    };
    // "setup" has no extension, so ".json" is appended. "CAPS.JSON" already ends in the extension,
    // compared without case, so it is written as given. Neither case gets a doubled extension.
    for (const Case& c : {Case{"setup", "setup.json"}, Case{"CAPS.JSON", "CAPS.JSON"}}) {
        prompts->answerSaveFile(path(c.answer));
        tabs().on_save();
        EXPECT_TRUE(QFile::exists(path(c.written))) << c.written;
        EXPECT_FALSE(QFile::exists(path(c.written) + QStringLiteral(".json")));
    }
    EXPECT_EQ(prompts->asked()[0].title, QStringLiteral("Choose a save file"));
    // An empty answer means the user cancelled; on_save must return without writing anything.
    prompts->answerSaveFile(QString()); // cancelled: nothing written
    tabs().on_save();
}

TEST_F(Panel, ThreePagesRoundTrip)
{
    showWith({});
    // With no ports the "+" tab is at index 1, then at 2 after the first click, so each click adds
    // a page and three pages result.
    tabs().tabClicked(1);
    tabs().tabClicked(2);
    ASSERT_EQ(tabs().pages().size(), 3u);
    DeviceIOTab* serial = tabs().pages()[0];
    // The change* calls take combo indexes, not values. Stop index 1 becomes "1.5", parity 3
    // "MARK" and flow 2 "XONXOFF" in the file, and baud index 9 reads back as 115200.
    serial->slot_changeIOMode(static_cast<int>(IOMode::SERIAL));
    serial->changeCOM(QStringLiteral("ttyUSB0"));
    serial->changeStopBits(1);  // 1.5
    serial->changeParity(3);    // MARK
    serial->changeFlow(2);      // XONXOFF
    serial->changeBaud(9);
    // Labels such as "7" and "true" look like a number and a boolean, but the file must keep them
    // as quoted strings.
    serial->labelEdit()->setText(QStringLiteral("7"));
    serial->keyEdit()->setText(QStringLiteral("-3"));
    // Column text with mixed separators is reloaded as space-separated numbers, each followed by a
    // space: "2 3 4 ".
    serial->yEdit()->setText(QStringLiteral("2, 3,4"));
    DeviceIOTab* tcp = tabs().pages()[1];
    // Quotes, a backslash and non-ASCII letters in the label exercise the escaping on both write
    // and read.
    tcp->labelEdit()->setText(QString::fromUtf8("Maser \"H2\" \\ Zürich"));
    tcp->tcpSpecs()->ipEdit()->setText(QStringLiteral("10.0.0.5"));
    tcp->tcpSpecs()->portEdit()->setText(QStringLiteral("5025"));
    tcp->xEdit()->setText(QStringLiteral("0"));
    tcp->slideEdit()->setText(QStringLiteral("250"));
    DeviceIOTab* third = tabs().pages()[2];
    third->labelEdit()->setText(QStringLiteral("true"));

    // A non-ASCII file name checks that the path reaches the file system intact.
    const QString file = path("Geräte.json");
    ASSERT_TRUE(tabs().saveDeviceConfiguration(file));
    const QByteArray saved = readFile(file);
    EXPECT_TRUE(saved.contains("\"Stop\" : 1.5")) << saved.constData();
    EXPECT_TRUE(saved.contains("\"Parity\" : \"MARK\""));
    EXPECT_TRUE(saved.contains("\"Flow\" : \"XONXOFF\""));
    EXPECT_TRUE(saved.contains("\"Label\" : \"7\""));

    // Something else on the pages, then load: the saved pages come back.
    tabs().tabClicked(3);
    // Loading replaces every page, including the fourth one just added, with the three saved ones,
    // and selects the first.
    ASSERT_TRUE(tabs().loadDeviceConfiguration(file));
    ASSERT_EQ(tabs().pages().size(), 3u);
    EXPECT_EQ(tabTexts(tabs()), (QStringList{QStringLiteral("7"), QString::fromUtf8("Maser \"H2\" \\ Zürich"),
                                             QStringLiteral("true"), QString()}));
    EXPECT_EQ(tabs().currentIndex(), 0);
    const DeviceFrame& s = tabs().pages()[0]->frame();
    EXPECT_EQ(s.m_mode, IOMode::SERIAL);
    EXPECT_EQ(s.m_comPort, QStringLiteral("ttyUSB0"));
    // The frame stores combo indexes, so 1, 3 and 2 here mean the "1.5", "MARK" and "XONXOFF"
    // entries.
    EXPECT_EQ(s.m_stopBits, 1);
    EXPECT_EQ(s.m_parity, 3);
    EXPECT_EQ(s.m_flow, 2);
    EXPECT_EQ(s.m_baud, 115200);
    EXPECT_EQ(tabs().pages()[0]->keyColumn(), -3);
    EXPECT_EQ(tabs().pages()[0]->yEdit()->value().text, QStringLiteral("2 3 4 "));
    EXPECT_EQ(tabs().pages()[0]->stopBitsBox()->combo()->currentText(), QStringLiteral("1.5"));
    const DeviceFrame& t = tabs().pages()[1]->frame();
    EXPECT_EQ(t.m_mode, IOMode::TCP);
    EXPECT_EQ(t.m_ip, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(t.m_tcpPort, 5025);
    EXPECT_EQ(tabs().pages()[1]->xColumn(), 0);
    EXPECT_EQ(tabs().pages()[1]->slide(), 250);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabs().deviceFrames()[static_cast<size_t>(i)]->m_instrument, i);

    // Saving the loaded pages gives the same file.
    const QString again = path("again.json");
    // A byte-identical second file shows that loading loses nothing and that saving is
    // deterministic.
    ASSERT_TRUE(tabs().saveDeviceConfiguration(again));
    EXPECT_EQ(readFile(again), saved);
}

TEST_F(Panel, LoadsConnectedAndLinkedDevices)
{
    // The peer listens on a loopback port. The record points at that port with both connected and
    // linked set, so loading must open a real connection.
    TcpPeer peer;
    DeviceRecord r;
    r.label = "Counter";
    r.tcp = true;
    r.tcpPort = peer.port();
    r.connected = true;
    r.linked = true;
    r.slide = 100;
    r.xColumns = {1};
    r.yColumns = {2, 3};
    // The file is written by the filer directly; loading does not need the panel to be shown
    // first.
    DeviceConfigFiler filer(path("live.json"));
    filer.records() = {r};
    ASSERT_TRUE(filer.save());

    // The spy counts linkStatusChanged. Argument 0 is the label, 2 the slide and 3 the link state;
    // argument 1 is not checked.
    QSignalSpy links(&panel, &MiscIO::linkStatusChanged);
    // Loading a connected record connects, and a linked record checks the link button and emits
    // exactly one link signal.
    ASSERT_TRUE(tabs().loadDeviceConfiguration(filer.path()));
    ASSERT_TRUE(peer.waitConnected());
    DeviceIOTab* page = tabs().pages()[0];
    EXPECT_TRUE(page->connectButton()->isChecked());
    EXPECT_TRUE(page->linkButton()->isChecked());
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0).at(0).toString(), QStringLiteral("Counter"));
    EXPECT_EQ(links.at(0).at(2).toInt(), 100);
    EXPECT_TRUE(links.at(0).at(3).toBool());

    // Removing the pages switches the link off first.
    tabs().removeAllInstruments();
    // The disconnect reaches the peer asynchronously, so the test polls with waitUntil instead of
    // checking at once.
    EXPECT_TRUE(tabs().pages().empty());
    ASSERT_TRUE(waitUntil([&] { return !peer.connected(); }));
}

TEST_F(Panel, FilesWithoutDevicesChangeNothing)
{
    showWith({});
    // "{}" parses but holds no device: load returns false and the two tabs (TCP page plus "+")
    // stay.
    const QString empty = writeFile(path("empty.json"), "{\n}\n");
    EXPECT_FALSE(tabs().loadDeviceConfiguration(empty));
    EXPECT_EQ(tabs().count(), 2);

    // Unreadable content: the box says why, the pages stay.
    for (const QByteArray& bad : {QByteArray(), QByteArray("{ \"Device\" : { \"Label\" : "), QByteArray("\x89PNG\r\n")}) {
        const QString file = writeFile(path("bad.json"), bad);
        prompts->answerMessage(QMessageBox::Ok);
        EXPECT_FALSE(tabs().loadDeviceConfiguration(file));
        EXPECT_EQ(tabs().count(), 2);
        EXPECT_EQ(prompts->asked().back().title, QStringLiteral("Cannot load config file."));
        EXPECT_TRUE(prompts->asked().back().text.startsWith(QStringLiteral("The config file contains an error.\n")));
    }
    prompts->answerMessage(QMessageBox::Ok);
    // A file that does not exist also returns false after a box.
    EXPECT_FALSE(tabs().loadDeviceConfiguration(path("missing.json")));
    // A FIFO nobody writes is refused without waiting for a writer.
    const QString fifo = path("pipe.json");
    // Opening a FIFO for reading blocks until a writer appears, so the loader must check the file
    // type before opening. The message names the path.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    prompts->answerMessage(QMessageBox::Ok);
    EXPECT_FALSE(tabs().loadDeviceConfiguration(fifo));
    EXPECT_EQ(prompts->asked().back().title, QStringLiteral("Cannot load config file."));
    EXPECT_TRUE(prompts->asked().back().text.contains(fifo + " is not a regular file"))
        << prompts->asked().back().text.toStdString();
    EXPECT_EQ(tabs().count(), 2);
}

TEST_F(Panel, FailedSaveKeepsTheFileOnDisk)
{
    showWith({});
    const QString file = writeFile(path("devices.json"), "old devices\n");
    // A folder where the temporary file cannot be made.
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString lockedFile = writeFile(locked + QStringLiteral("/devices.json"), "old devices\n");
    ::chmod(locked.toLocal8Bit().constData(), 0500);
    // Root ignores directory permissions, so the locked-folder case runs only for other users.
    // Mode 0500 allows entering the folder but not creating files in it.
    const bool asRoot = geteuid() == 0;
    if (!asRoot) {
        prompts->answerMessage(QMessageBox::Ok);
        EXPECT_FALSE(tabs().saveDeviceConfiguration(lockedFile));
        EXPECT_EQ(prompts->asked().back().title, QStringLiteral("Cannot save config file."));
        EXPECT_EQ(readFile(lockedFile), QByteArray("old devices\n"));
    }
    ::chmod(locked.toLocal8Bit().constData(), 0700);

    // A path that names a folder cannot be written, whoever we are.
    prompts->answerMessage(QMessageBox::Ok);
    // A folder path fails for every user. The box text has a fixed first line and a fixed closing
    // line around the system's reason.
    EXPECT_FALSE(tabs().saveDeviceConfiguration(locked));
    EXPECT_TRUE(prompts->asked().back().text.startsWith(QStringLiteral("Cannot save the config file.\n")));
    EXPECT_TRUE(prompts->asked().back().text.endsWith(QStringLiteral("contact\nthe KRO issue tracker")));
    // The untouched sibling file shows that the failed saves wrote nothing elsewhere.
    EXPECT_EQ(readFile(file), QByteArray("old devices\n"));
}

// A configuration the disk cannot take whole (here a file-size limit) keeps
// the file as it was and says why.
TEST_F(Panel, ASaveOntoAFullDiskKeepsTheOldFileAndSaysWhy)
{
    showWith({});
    const QString file = writeFile(path("devices.json"), "old devices\n");
    prompts->answerMessage(QMessageBox::Ok);
    {
        // The limit holds only inside the braces, so the reads and the folder cleanup below are
        // not affected. Sixteen bytes is less than any saved configuration, so the write must fail
        // partway.
        kro::test::FileSizeLimit limit(16);
        EXPECT_FALSE(tabs().saveDeviceConfiguration(file));
    }
    EXPECT_EQ(prompts->asked().back().title, QStringLiteral("Cannot save config file."));
    // The system's reason follows the path, so the message reads "path: File too large".
    EXPECT_TRUE(prompts->asked().back().text.startsWith(
        QStringLiteral("Cannot save the config file.\n%1: File too large").arg(file)))
        << prompts->asked().back().text.toStdString();
    // The old contents survive, so a failed write never touches the target file.
    EXPECT_EQ(readFile(file), QByteArray("old devices\n"));
    // Only devices.json matches the pattern, so the failed save leaves no temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList({"devices.json*"}, QDir::Files), QStringList{"devices.json"});
}

// ------------------------------------------------------------ the file

TEST(DeviceFile, WritesTheKnownLayout)
{
    // Key, slide and two Y columns vary from the defaults; the TCP record sets connected and one X
    // column 0.
    DeviceRecord com = serialRecord("Counter");
    com.key = 2;
    com.slide = 10000;
    com.stopBits = 2.0;
    com.yColumns = {2, 3};
    DeviceRecord tcp;
    tcp.label = "Net";
    tcp.tcp = true;
    tcp.ip = "10.0.0.5";
    tcp.tcpPort = 23;
    tcp.connected = true;
    tcp.xColumns = {0};
    std::ostringstream out;
    // Both records are written under the same "Device" key, in list order. A serial record gets a
    // "COM" object and a TCP record a "TCPIP" object, never both.
    json::writeJsonDocument(out, DeviceConfigFiler::toDocument({com, tcp}));
    const std::string expected = R"({
    "Device" : {
        "Label" : "Counter",
        "Key" : 2,
        "Slide" : 10000,
        "Connected" : false,
        "Linked" : false,
        "COM" : {
            "Port" : "ttyUSB0",
            "Baud" : 115200,
            "Data" : 8,
            "Parity" : "NONE",
            "Stop" : 2.0,
            "Flow" : "NONE"
        },
        "X-Columns" : [
            1
        ],
        "Y-Columns" : [
            2,
            3
        ]
    },
    "Device" : {
        "Label" : "Net",
        "Key" : 0,
        "Slide" : 0,
        "Connected" : true,
        "Linked" : false,
        "TCPIP" : {
            "IP" : "10.0.0.5",
            "Port" : 23
        },
        "X-Columns" : [
            0
        ],
        "Y-Columns" : [
        ]
    }
}
)";
    // An exact comparison pins the format: four-space indents, " : " separators, stop bits as a
    // decimal with ".0", and empty arrays opened and closed on separate lines.
    EXPECT_EQ(out.str(), expected);
}

TEST(DeviceFile, ReadErrorsAndDefaults)
{
    kro::test::ScriptedPrompts prompts;
    QTemporaryDir dir;
    // A complete, valid serial device used to build the cases below.
    const char* good = R"("Device" : { "Label" : "A", "Key" : 0, "Slide" : 9, "Connected" : false, "Linked" : false,
                           "COM" : { "Port" : "ttyS0", "Baud" : 9600, "Data" : 7, "Parity" : "EVEN", "Stop" : 1.0, "Flow" : "NONE" },
                           "X-Columns" : [1], "Y-Columns" : [2] })";
    struct Case {
        const char* name;
        std::string body;       // top-level members
        size_t records;         // loaded before the error (or all)
        const char* error;      // empty: no error
    };
    // Each body is wrapped in braces. Loading stops at the first bad device but keeps the records
    // read before it, hence counts such as 1. A device with neither object is reported as missing
    // "TCPIP", and type errors name the member and the expected type.
    const std::vector<Case> cases{
        {"TwoDevicesWithOneKey", std::string(good) + "," + good, 2, ""},
        {"NotADevice", std::string(good) + R"(, "Devices" : { "Label" : "B" })", 1,
         R"(Exception (DeviceConfigFiler 47): "Devices" is not a valid device.)"},
        {"NeitherComNorTcp",
         R"("Device" : { "Label" : "A", "Key" : 0, "Slide" : 9, "Connected" : false, "Linked" : false, "X-Columns" : [1], "Y-Columns" : [2] })",
         0, R"(Exception (Group::get() 300): "TCPIP" is not a valid group.)"},
        {"MissingYColumns",
         std::string(good) +
             R"(, "Device" : { "Label" : "B", "Key" : 0, "Slide" : 9, "Connected" : true, "Linked" : false, "TCPIP" : { "IP" : "1.2.3.4", "Port" : 7 }, "X-Columns" : [1] })",
         1, R"(Exception (Group::get() 300): "Y-Columns" is not a valid group.)"},
        {"KeyOfAnotherType",
         R"("Device" : { "Label" : "A", "Key" : "one", "Slide" : 9, "Connected" : false, "Linked" : false, "TCPIP" : {}, "X-Columns" : [1], "Y-Columns" : [2] })",
         0, R"(Exception (Scalar::get() 145): "Key" is not of type int.)"},
        {"BaudOfAnotherType",
         R"("Device" : { "Label" : "A", "Key" : 1, "Slide" : 9, "Connected" : false, "Linked" : false, "COM" : { "Baud" : "fast" }, "X-Columns" : [1], "Y-Columns" : [2] })",
         0, R"(Exception (List::get() 170): "Baud" is not of type int.)"},
        {"ColumnNotANumber",
         R"("Device" : { "Label" : "A", "Key" : 1, "Slide" : 9, "Connected" : false, "Linked" : false, "TCPIP" : {}, "X-Columns" : ["x"], "Y-Columns" : [2] })",
         0, R"(Exception (Array::get() 204): "X-Columns" is not of type list of int.)"},
    };
    for (const Case& c : cases) {
        const QString file = writeFile(dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".json")),
                                       QByteArray::fromStdString("{" + c.body + "}"));
        DeviceConfigFiler filer(file);
        // A box is expected only when an error is, so an answer is queued only then.
        if (*c.error)
            prompts->answerMessage(QMessageBox::Ok);
        // load returns true exactly when the file has no error.
        EXPECT_EQ(filer.load(), !*c.error) << c.name;
        EXPECT_EQ(filer.records().size(), c.records) << c.name;
        if (*c.error) {
            EXPECT_EQ(prompts->asked().back().title, QStringLiteral("Cannot load config file."));
            EXPECT_EQ(prompts->asked().back().text,
                      QStringLiteral("The config file contains an error.\n%1\n\nFor help with this error please "
                                     "contact\nthe KRO issue tracker")
                          .arg(QString::fromLatin1(c.error)))
                << c.name;
        }
    }

    // Both objects: COM wins; missing COM members read as empty and 0; a
    // TCP device keeps the defaults in its COM part; "Stop" as a whole number.
    const QString mixed = writeFile(dir.filePath(QStringLiteral("mixed.json")), R"({
        "Device" : { "Label" : "A", "Key" : -4, "Slide" : 9, "Connected" : false, "Linked" : true,
                     "TCPIP" : { "IP" : "1.2.3.4", "Port" : 7 }, "COM" : { "Port" : "ttyS1", "Stop" : 2 },
                     "X-Columns" : [], "Y-Columns" : [2, 3] },
        "Device" : { "Label" : "B", "Key" : 0, "Slide" : 9, "Connected" : false, "Linked" : false,
                     "TCPIP" : { "IP" : "1.2.3.4" }, "X-Columns" : [1], "Y-Columns" : [2] } })");
    DeviceConfigFiler filer(mixed);
    // Record A has both objects, so it is read as serial and its TCPIP part is skipped. Its COM
    // part lacks Baud, Data, Parity and Flow, so these read as 0 and empty, not as the defaults.
    ASSERT_TRUE(filer.load());
    ASSERT_EQ(filer.records().size(), 2u);
    const DeviceRecord& a = filer.records()[0];
    EXPECT_FALSE(a.tcp);
    EXPECT_EQ(a.comPort, "ttyS1");
    EXPECT_EQ(a.baud, 0);
    EXPECT_EQ(a.dataBits, 0);
    EXPECT_EQ(a.parity, "");
    // The whole number 2 in "Stop" is accepted as 2.0.
    EXPECT_EQ(a.stopBits, 2.0);
    EXPECT_EQ(a.flow, "");
    // The IP keeps its default because the TCPIP object of a COM device is not read.
    EXPECT_EQ(a.ip, "127.0.0.1");
    EXPECT_EQ(a.key, -4);
    EXPECT_TRUE(a.linked);
    EXPECT_TRUE(a.xColumns.empty());
    EXPECT_EQ(a.yColumns, (std::vector<int>{2, 3}));
    const DeviceRecord& b = filer.records()[1];
    EXPECT_TRUE(b.tcp);
    EXPECT_EQ(b.ip, "1.2.3.4");
    // A TCPIP object without "Port" reads the port as 0 instead of failing.
    EXPECT_EQ(b.tcpPort, 0);
    // Record B's serial fields keep the DeviceRecord defaults because the file has no COM object
    // for it.
    EXPECT_EQ(b.baud, 115200);
    EXPECT_EQ(b.dataBits, 8);
    EXPECT_EQ(b.stopBits, 1.0);
    EXPECT_EQ(b.flow, "NONE");
}

TEST(DeviceFile, RecordsRoundTrip)
{
    QTemporaryDir dir;
    // The edge values are a negative key, the largest int as slide, a port path with quotes and
    // slashes, the label "false" and port "1234" kept as strings, a Unicode label and port 65535.
    DeviceRecord odd = serialRecord("007");
    odd.key = -1;
    odd.slide = 2147483647;
    odd.parity = "SPACE";
    odd.stopBits = 1.5;
    odd.flow = "HARDWARE";
    odd.comPort = "/dev/serial/by-id/usb-\"x\"";
    odd.yColumns = {2, 3, 4};
    DeviceRecord words = serialRecord("false");
    words.comPort = "1234";
    DeviceRecord net;
    net.label = "Résumé \\ ünïcödé ✓";
    net.tcp = true;
    net.ip = "instrument.lab";
    net.tcpPort = 65535;
    net.connected = true;
    net.linked = true;
    net.xColumns = {0};
    DeviceConfigFiler out(dir.filePath(QStringLiteral("round.json")));
    out.records() = {odd, words, net};
    ASSERT_TRUE(out.save());
    // A second filer on the same path reads the file back; records must compare equal field by
    // field.
    DeviceConfigFiler in(out.path());
    ASSERT_TRUE(in.load());
    EXPECT_EQ(in.records(), out.records());
}

} // namespace

TEST_F(Panel, AFileWithMoreDevicesThanThePanelHoldsIsRefusedWhole)
{
    showWith({});
    const int before = tabs().count();
    // Writes a file of serial records named "Device 1", "Device 2", and so on, and returns its
    // path.
    auto fileOf = [&](int devices, const char* name) {
        DeviceConfigFiler filer(path(name));
        for (int i = 0; i < devices; ++i)
            filer.records().push_back(serialRecord("Device " + std::to_string(i + 1)));
        EXPECT_TRUE(filer.save());
        return filer.path();
    };

    // One more than the panel holds: the box says so, no page is built.
    const QString tooMany = fileOf(DeviceConfigFiler::kMaxDevices + 1, "many.json");
    prompts->answerMessage(QMessageBox::Ok);
    // One record over kMaxDevices makes the load fail before any page is built. The message gives
    // the path, the file's count and the limit.
    EXPECT_FALSE(tabs().loadDeviceConfiguration(tooMany));
    ASSERT_FALSE(prompts->asked().empty());
    EXPECT_EQ(prompts->asked().back().title, QStringLiteral("Cannot load config file."));
    EXPECT_TRUE(prompts->asked().back().text.contains(
        QStringLiteral("%1 holds %2 devices; the panel holds at most %3.")
            .arg(tooMany)
            .arg(DeviceConfigFiler::kMaxDevices + 1)
            .arg(DeviceConfigFiler::kMaxDevices)))
        << prompts->asked().back().text.toStdString();
    EXPECT_EQ(tabs().count(), before);

    // A file far beyond any device file is not even read whole.
    QByteArray huge = "{ \"Device\" : { \"Label\" : \"";
    // The label alone is kMaxFileBytes long, so with the surrounding text the file exceeds the
    // byte limit and is refused by size with an "is no device file" message.
    huge += QByteArray(DeviceConfigFiler::kMaxFileBytes, 'x');
    huge += "\" } }";
    const QString hugeFile = writeFile(path("huge.json"), huge);
    prompts->answerMessage(QMessageBox::Ok);
    EXPECT_FALSE(tabs().loadDeviceConfiguration(hugeFile));
    EXPECT_TRUE(prompts->asked().back().text.contains("is no device file")) << prompts->asked().back().text.toStdString();
    EXPECT_EQ(tabs().count(), before);

    // As many as the panel holds load, one page each, in file order.
    const QString full = fileOf(DeviceConfigFiler::kMaxDevices, "full.json");
    // The prompt count is taken now so the test can show that a load at exactly the limit raises
    // no dialog.
    const std::size_t asked = prompts->asked().size();
    ASSERT_TRUE(tabs().loadDeviceConfiguration(full));
    EXPECT_EQ(prompts->asked().size(), asked);
    // Exactly kMaxDevices pages replace the show's TCP page, with names in file order from "Device
    // 1" to the last.
    ASSERT_EQ(tabs().pages().size(), std::size_t(DeviceConfigFiler::kMaxDevices));
    EXPECT_EQ(tabs().tabText(0), QStringLiteral("Device 1"));
    EXPECT_EQ(tabs().tabText(DeviceConfigFiler::kMaxDevices - 1),
              QStringLiteral("Device %1").arg(DeviceConfigFiler::kMaxDevices));
}
