#pragma once
// A directory browser on the fixture tree of fs_fixture.h, with helpers to
// wait for its listings and read its rows.
#include "base/dirbrowser.h"
#include "base/direntrymodel.h"
#include "base/fileviews.h"
#include "base/localfsoperator.h"
#include "fs_fixture.h"
#include "support/prompts.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_root = QDir(m_tmp.path()).canonicalPath();
        m_savedCwd = QDir::currentPath();
        QDir::setCurrent(m_root);
        DirBrowser::resetSharedState();
    }
    void TearDown() override
    {
        QDir::setCurrent(m_savedCwd);
        DirBrowser::resetSharedState();
    }

    QString path(const QString& name) const { return m_root + QLatin1Char('/') + name; }

    // A drag that a test makes of events alone never ends as a real drag
    // does (with a drop, or by leaving the window), so the toolkit would go
    // on pointing at the widget the drag entered last once that widget is
    // gone, and the next drag event of any later test would be handed to a
    // deleted widget. Each browser ends such a drag before it goes: a leave
    // is given to the widget the drag is over, which ends the drag there.
    struct EndingSyntheticDrags {
        void operator()(DirBrowser* b) const
        {
            QDragLeaveEvent leave;
            QApplication::sendEvent(b, &leave);
            delete b;
        }
    };
    using Browser = std::unique_ptr<DirBrowser, EndingSyntheticDrags>;

    // A browser in dir (the tree's root by default) with its listing done;
    // mode and view as the main window sets them unless told otherwise.
    Browser make(const QString& dir = QString(), bool asMainWindow = true)
    {
        Browser b(new DirBrowser(dir.isNull() ? m_root : dir));
        if (asMainWindow) {
            b->setMode(DirBrowser::ExistingFiles);
            b->setViewMode(DirBrowser::Detail);
        }
        b->resize(700, 500);
        b->show();
        EXPECT_TRUE(waitListed(*b));
        return b;
    }

    static bool waitListed(DirBrowser& b)
    {
        return QTest::qWaitFor([&] { return !b.isListing(); }, 15000);
    }
    // Until the browser shows that directory with its listing done.
    static bool waitIn(DirBrowser& b, const QString& dir)
    {
        return QTest::qWaitFor([&] { return !b.isListing() && QDir(b.dirPath()) == QDir(dir); }, 15000);
    }

    // A drag held over Back until the browser shows `before`, then taken
    // off Back; false when the folder before did not show.
    static bool holdOverBack(DirBrowser& b, const QMimeData* dragged, const QString& before)
    {
        QDragEnterEvent overBack(QPoint(3, 3), Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b.backButton(), &overBack);
        const bool back = waitIn(b, before);
        QDragLeaveEvent leaveBack;
        QApplication::sendEvent(b.backButton(), &leaveBack);
        return back;
    }

    // `count` files e000000.dat ... in the folder `name`, made out of
    // order, each of n % 5 bytes; false when one could not be made.
    bool makeLargeFolder(const QString& name, int count) const
    {
        QDir().mkpath(path(name));
        for (int i = 0; i < count; ++i) {
            const int n = (i * 7919) % count;
            const QByteArray file = QFile::encodeName(path(name + "/e%1.dat").arg(n, 6, 10, QLatin1Char('0')));
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            const bool sized = ::ftruncate(fd, n % 5) == 0;
            ::close(fd);
            if (!sized)
                return false;
        }
        return true;
    }

    static QStringList rows(const DirBrowser& b)
    {
        QStringList names;
        for (int r = 0; r < b.model()->count(); ++r)
            names << b.model()->item(r).info.name;
        return names;
    }
    static int rowOf(const DirBrowser& b, const QString& name) { return b.model()->rowOf(name); }
    static QString cell(const DirBrowser& b, const QString& name, int column)
    {
        return b.model()->index(rowOf(b, name), column).data().toString();
    }
    // The centre of an entry's name in a view's viewport.
    static QPoint centreOf(QAbstractItemView* view, const DirBrowser& b, const QString& name)
    {
        const QModelIndex i = b.model()->index(rowOf(b, name), 0);
        view->scrollTo(i);
        return view->visualRect(i).center();
    }
    static void click(QAbstractItemView* view, const QPoint& at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, at);
    }
    // Press, release, double click, release: what a user's double click sends.
    static void doubleClick(QAbstractItemView* view, const QPoint& at)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // What a drag started by the mouse from a view carried: its addresses
    // and the actions it offered (the drag itself is not run).
    struct StartedDrag {
        QList<QUrl> urls;
        Qt::DropActions offered;
    };
    static StartedDrag dragOut(QAbstractItemView* view, const QPoint& from)
    {
        StartedDrag started;
        const FileViewCore::DragRunner saved = FileViewCore::dragRunner();
        FileViewCore::dragRunner() = [&](QDrag* drag, Qt::DropActions actions) {
            started.urls = drag->mimeData()->urls();
            started.offered = actions;
            drag->deleteLater();
        };
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        const QPoint to = from + QPoint(30, 0);
        QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
        FileViewCore::dragRunner() = saved;
        return started;
    }

    QTemporaryDir m_tmp;
    QString m_root;
    QString m_savedCwd;
};
