// One shape of text, one answer: the two ends of an x range, written the
// same way, through every way a range comes into the program (the console,
// a script, the start-up arguments, a typed plot command, an instrument's
// link, the host pipe and the Axes Dialog), are taken as the same two
// numbers or refused, and a refusal is said.
#include <gtest/gtest.h>

#include "command/commandedit.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "platform/scriptedprompter.h"
#include "plot/plotter.h"
#include "support/files.h"
#include "support/peers.h"
#include "support/test_env.h"
#include "tabs/plotterctrl.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>

using kro::test::TcpPeer;
using kro::test::waitUntil;

namespace {

// What a door did with a shape: the x range it set (none: refused), and
// what the program said meanwhile.
struct Outcome {
    std::optional<AxisRange> range;
    QString said;
};

// The x range of view 0 when the user fixed one.
std::optional<AxisRange> fixedX(const Plotter* plot)
{
    if (!plot || !plot->views().at(0).userXInForce)
        return std::nullopt;
    return plot->views().at(0).userX;
}

class ShapesAtEveryDoor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A start on a data file works in the file's folder, which goes with
        // this test: the next tests (and the programs they start) get back
        // the folder they had.
        m_savedCwd = QDir::currentPath();
        kro::test::clearSettingsStore();
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        ASSERT_TRUE(dir.isValid());
        data = kro::test::writeFile(dir.filePath(QStringLiteral("a.dat")), "0 0\n4 1\n10 2\n");
        prompter = new kro::ScriptedPrompter;
        previous = kro::installPrompter(std::unique_ptr<kro::Prompter>(prompter));
        window = make({});
    }
    void TearDown() override
    {
        window.reset();
        QDir::setCurrent(m_savedCwd);
        kro::installPrompter(std::move(previous));
        for (int fd : {rows[0], rows[1], replies[0], replies[1]})
            if (fd >= 0)
                ::close(fd);
    }

    static std::unique_ptr<KROGui> make(QStringList args)
    {
        args.prepend(QStringLiteral("kro"));
        return std::make_unique<KROGui>(args);
    }
    // True when the plot command has ended: the three rows of the data file
    // are in w's plot, or the command was refused with a warning (a plot
    // command with a warning loads nothing), said after the first `from`
    // characters of the console.
    static bool settled(KROGui& w, qsizetype from)
    {
        return QTest::qWaitFor(
            [&] {
                const Plotter* p = w.activePlotter();
                return !w.plotterCtrl()->m_busy &&
                       ((p && pointCountOfAllCurves(p->curves()) == 3) ||
                        saidSince(w, from).contains(QLatin1String("Parameter warning")));
            },
            20000);
    }
    // What the console of w shows after the first `from` characters.
    static QString saidSince(const KROGui& w, qsizetype from) { return w.console()->toPlainText().mid(from); }

    Outcome console(const QString& shape)
    {
        Plotter* plot = window->activePlotter();
        plot->autoDomain();
        const qsizetype from = window->console()->toPlainText().size();
        window->console()->command(QStringLiteral("spanx ") + shape, true);
        return {fixedX(plot), saidSince(*window, from)};
    }
    Outcome script(const QString& shape)
    {
        Plotter* plot = window->activePlotter();
        plot->autoDomain();
        const QString path = kro::test::writeFile(dir.filePath(QStringLiteral("span.krs")),
                                                  (QStringLiteral("spanx ") + shape + QStringLiteral("\n")).toUtf8());
        const qsizetype from = window->console()->toPlainText().size();
        window->console()->command(path, true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->scriptQueue().isEmpty(); }, 20000));
        return {fixedX(plot), saidSince(*window, from)};
    }
    Outcome startUp(const QString& shape)
    {
        QStringList args{QStringLiteral("-f"), data, QStringLiteral("-x"), QStringLiteral("1"), QStringLiteral("-y"),
                         QStringLiteral("2"), QStringLiteral("-domain")};
        args << shape.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        auto started = make(args);
        EXPECT_TRUE(settled(*started, 0));
        return {fixedX(started->activePlotter()), saidSince(*started, 0)};
    }
    Outcome plotCommand(const QString& shape)
    {
        window->console()->command(QStringLiteral("clear"), true);
        window->activePlotter()->autoDomain();
        const qsizetype from = window->console()->toPlainText().size();
        window->console()->command(QStringLiteral("kro -f %1 -x 1 -y 2 -domain %2").arg(data, shape), true);
        EXPECT_TRUE(settled(*window, from));
        return {fixedX(window->activePlotter()), saidSince(*window, from)};
    }
    Outcome axesDialog(const QString& shape)
    {
        Plotter* plot = window->activePlotter();
        plot->autoDomain();
        const qsizetype from = window->console()->toPlainText().size();
        prompter->answerText(shape);
        plot->promptDomain();
        return {fixedX(plot), saidSince(*window, from)};
    }
    // A live plot fed by send: the view is fixed to -7 .. 7 first, then the
    // shape comes as "cmd: domain: ", then a row that tells it was read.
    Outcome live(const QString& label, const std::function<void(const QByteArray&)>& send, const QString& shape)
    {
        const auto points = [&]() -> std::size_t {
            const Plotter* plot = window->plotterCtrl()->findPlotter(label, 0);
            return plot && !plot->curves().empty() ? plot->curves().begin()->second.pointCount() : 0;
        };
        const std::size_t before = points();
        send("cmd: domain: -7 7\n" + QByteArray::number(before) + " 1\n");
        EXPECT_TRUE(waitUntil([&] { return points() == before + 1; }));
        const qsizetype from = window->console()->toPlainText().size();
        send("cmd: domain: " + shape.toUtf8() + "\n" + QByteArray::number(before + 1) + " 1\n");
        EXPECT_TRUE(waitUntil([&] { return points() == before + 2; }));
        const std::optional<AxisRange> x = fixedX(window->plotterCtrl()->findPlotter(label, 0));
        return {x == AxisRange(-7, 7) ? std::nullopt : x, saidSince(*window, from)};
    }

    QString m_savedCwd;
    QTemporaryDir dir;
    QString data;
    kro::ScriptedPrompter* prompter = nullptr;
    std::unique_ptr<kro::Prompter> previous;
    std::unique_ptr<KROGui> window;
    int rows[2] = {-1, -1};
    int replies[2] = {-1, -1};
};

} // namespace

TEST_F(ShapesAtEveryDoor, ARangeGetsTheSameAnswerHoweverItArrives)
{
    // An instrument on a loopback server, linked by the command.
    TcpPeer peer;
    window->console()->command(QStringLiteral("link 127.0.0.1 %1 Meter").arg(peer.port()), true);
    ASSERT_TRUE(peer.waitConnected());
    peer.write("start\n");
    // The host program on pipes, as "kro -linked" gives them.
    ASSERT_EQ(::pipe2(rows, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(replies, O_CLOEXEC), 0);
    window->plotterCtrl()->startLinkedSession(QStringLiteral("kro -linked -x 1 -y 2"), rows[0], replies[1], 0);
    rows[0] = -1; // the reader owns it
    const auto toHost = [&](const QByteArray& bytes) { ASSERT_EQ(::write(rows[1], bytes.data(), bytes.size()), bytes.size()); };

    const struct {
        const char* name;
        std::function<Outcome(const QString&)> door;
    } doors[] = {
        {"console", [&](const QString& s) { return console(s); }},
        {"script", [&](const QString& s) { return script(s); }},
        {"start-up arguments", [&](const QString& s) { return startUp(s); }},
        {"plot command", [&](const QString& s) { return plotCommand(s); }},
        {"instrument link", [&](const QString& s) { return live(QStringLiteral("Meter"), [&](const QByteArray& b) { peer.write(b); }, s); }},
        {"host pipe", [&](const QString& s) { return live(QStringLiteral("Live Plotter -1"), toHost, s); }},
        {"Axes Dialog", [&](const QString& s) { return axesDialog(s); }},
    };
    const struct {
        const char* shape;
        std::optional<AxisRange> range;
    } shapes[] = {
        {"1 5", AxisRange(1, 5)},
        {"0.5, 5", AxisRange(0.5, 5)},
        {"0.5,5", AxisRange(0.5, 5)},
        {"1 , 5", AxisRange(1, 5)},
        {"-2.5e1 3.", AxisRange(-25, 3)},
        {"4.9e-324 1e308", AxisRange(4.9e-324, 1e308)},
        // Words that start with digits, other numerals and other notations
        // are no numbers; none becomes 0 or a prefix of itself.
        {"0x10 5", std::nullopt},
        {"0x1p3 5", std::nullopt},
        {"1_000 5", std::nullopt},
        {"2C1 5", std::nullopt},
        {"pi 5", std::nullopt},
        {"١٢ 5", std::nullopt},
        {".5 5", std::nullopt},
        {"abc 50", std::nullopt},
        {"inf 5", std::nullopt},
        {"nan nan", std::nullopt},
        // Numbers no double holds.
        {"1e400 5", std::nullopt},
        {"1e-400 5", std::nullopt},
        // Not two ends in order.
        {"6 2", std::nullopt},
        {"3 3", std::nullopt},
        {"1,,2", std::nullopt},
        {"1 2 3", std::nullopt},
        {"5", std::nullopt},
    };
    for (const auto& door : doors) {
        for (const auto& s : shapes) {
            const QString shape = QString::fromUtf8(s.shape);
            SCOPED_TRACE(std::string(door.name) + ": " + s.shape);
            const Outcome out = door.door(shape);
            EXPECT_EQ(out.range, s.range) << out.said.toStdString();
            if (!s.range) {
                EXPECT_TRUE(out.said.contains(QLatin1String("Spanx must be followed by a list of two valid values"))
                            || out.said.contains(QLatin1String("must be two finite numbers"))
                            || out.said.contains(QLatin1String("The -domain;-spanx parameter requires")))
                    << out.said.toStdString();
            }
        }
    }
    EXPECT_TRUE(prompter->failures().isEmpty()) << prompter->failures().join('\n').toStdString();
}
