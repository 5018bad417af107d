/*
 * A modal copy-or-move progress dialog: an animated strip with a file flying between two folders,
 * a read bar, a write bar and a Cancel button that emits cancelled(). The dialog starts the
 * animation's timer, and each tick moves to the next of eleven frames and repaints. Byte counts
 * reach the bars through toBarUnits, which shifts them right until the total fits an int. With a
 * negative total the bars only show activity, and a label shows the highest byte count reported so
 * far.
 */
#include "base/fdprogressdialog.h"

#include "base/dirbrowserpictures.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

FDProgressAnimation::FDProgressAnimation(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("qt_progressanimation"));
    // The flying-file positions in flyingFilePosition are worked out from this fixed width and
    // height.
    setFixedSize(300, 50);
    m_timer = new QTimer(this);
    // The timer is only created here; the dialog starts it, and each timeout advances one frame.
    connect(m_timer, &QTimer::timeout, this, &FDProgressAnimation::next);
}

void FDProgressAnimation::next()
{
    // Frames run 0 to 10 and then wrap, so one cycle is 11 ticks, or 1.65 s at the dialog's 150
    // ms.
    m_frame = m_frame == 10 ? 0 : m_frame + 1;
    update();
}

QPoint FDProgressAnimation::flyingFilePosition(int frame, int w, int h, int folderWidth, int fileHeight)
{
    // The gap between the folders is split into 9 steps. With w = 300 and a folder 32 wide, for
    // example, the step is (300 - 64 - 20) / 9 = 24, so frame 1 is at x = 66 and frame 9 at x =
    // 258. The file's top edge sits one file height above the vertically centred position.
    const int x = folderWidth + 10 + ((w - 2 * folderWidth - 20) / 9) * frame;
    return QPoint(x, (h - fileHeight) / 2 - fileHeight);
}

void FDProgressAnimation::paintEvent(QPaintEvent*)
{
    const DirBrowserPictures& p = dirBrowserPictures();
    QPainter g(this);
    const int w = width(), h = height();
    auto centred = [&](int x, const QPixmap& pm) { g.drawPixmap(x, (h - pm.height()) / 2, pm); };
    const QPixmap& folder = p.openFolder;
    // Frame 0 shows the start picture where the left folder goes, and frame 10 shows the end
    // picture where the right folder goes. Frames 1 to 9 show both folders and the file between
    // them.
    if (m_frame == 0) {
        centred(5, p.startCopy);
        centred(w - 5 - folder.width(), folder);
    } else if (m_frame == 10) {
        centred(5, folder);
        centred(w - 5 - p.endCopy.width(), p.endCopy);
    } else {
        centred(5, folder);
        centred(w - 5 - folder.width(), folder);
        g.drawPixmap(flyingFilePosition(m_frame, w, h, folder.width(), p.file.height()), p.file);
    }
}

FDProgressDialog::FDProgressDialog(QWidget* parent, const QString& sourceLabel, qint64 totalBytes)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(tr("Copy or Move a File"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);

    m_animation = new FDProgressAnimation(this);
    layout->addWidget(m_animation);

    const bool unknown = totalBytes < 0;
    // Finds the smallest shift that brings the total into int range. For 5 GiB (5368709120), a
    // shift of 1 still gives more than 2147483647, but a shift of 2 gives 1342177280, so each bar
    // unit is 4 bytes. A negative total stays negative, so the loop does not run.
    while ((totalBytes >> m_shift) > std::numeric_limits<int>::max())
        ++m_shift;
    auto makeBar = [&](const char* name) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QString::fromLatin1(name));
        // Without a total the bar runs to and fro: bytes move, how many of
        // how many the line below says.
        bar->setRange(0, unknown ? 0 : toBarUnits(totalBytes));
        bar->reset();
        bar->setValue(0);
        return bar;
    };
    m_readLabel = new QLabel(tr("Read: %1").arg(sourceLabel), this);
    m_readLabel->setObjectName(QStringLiteral("qt_read_lbl"));
    // File names and server addresses are shown as written.
    m_readLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_readLabel);
    m_readBar = makeBar("qt_readbar");
    layout->addWidget(m_readBar);
    m_writeLabel = new QLabel(tr("Write: %1").arg(QString()), this);
    m_writeLabel->setObjectName(QStringLiteral("qt_write_lbl"));
    m_writeLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_writeLabel);
    m_writeBar = makeBar("qt_writebar");
    layout->addWidget(m_writeBar);
    if (unknown) {
        m_bytesLabel = new QLabel(this);
        m_bytesLabel->setObjectName(QStringLiteral("qt_bytes_lbl"));
        layout->addWidget(m_bytesLabel);
        // m_bytesShown starts at -1, so this first call with 0 does set the text.
        showBytes(0);
    }

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("qt_cancel_btn"));
    m_cancel->setFixedSize(m_cancel->sizeHint());
    connect(m_cancel, &QPushButton::clicked, this, &FDProgressDialog::cancelled);
    layout->addWidget(m_cancel);

    m_animation->timer()->start(150);
}

FDProgressDialog::~FDProgressDialog() = default;

// Uses the shift fixed in the constructor, so a count up to the total always lands within the
// bar's range.
int FDProgressDialog::toBarUnits(qint64 bytes) const { return static_cast<int>(bytes >> m_shift); }

void FDProgressDialog::setReadProgress(qint64 done)
{
    // Without a total, read and write progress both feed the one label.
    if (m_bytesLabel)
        showBytes(done);
    else
        m_readBar->setValue(toBarUnits(done));
}

void FDProgressDialog::setWriteProgress(qint64 done)
{
    if (m_bytesLabel)
        showBytes(done);
    else
        m_writeBar->setValue(toBarUnits(done));
}

void FDProgressDialog::showBytes(qint64 done)
{
    // Only a larger count is shown, so the label never goes backwards when read and write calls
    // alternate. Calls from whichever side is behind change nothing.
    if (done <= m_bytesShown)
        return;
    m_bytesShown = done;
    m_bytesLabel->setText(tr("%1 bytes so far; the size is not known.").arg(done));
}

void FDProgressDialog::setWriteLabel(const QString& label) { m_writeLabel->setText(tr("Write: %1").arg(label)); }
