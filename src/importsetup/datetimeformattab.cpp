/*
 * Builds the page on which the user writes how a date, time or date-and-time column reads: an
 * editable format box filled with the kind's presets, a link-styled button that opens the
 * specifier help, and an example label that shows the present moment written with the format. Each
 * edit of the box goes through on_formatChanged. It checks the text in verifyFormat, which stores
 * the result in m_valid and emits formatVerified, then renders the example and emits formatChanged
 * for valid text only. setFormat with verify true skips that path: it sets the text silently and
 * only checks and renders.
 */
#include "importsetup/datetimeformattab.h"

#include "core/settings.h"
#include "help/helpgui.h"
#include "import/datetimereader.h"
#include "platform/labeledwidget.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using kro::import::formatDateTime;
using kro::import::isValidDateTimeFormat;

namespace {

// The starting format comes from the stored settings for the kind; any kind other than "date" or
// "time" takes the date-and-time one, as presets does.
QString initialFormat(const QString& kind)
{
    if (kind == QLatin1String("date"))
        return getDateFormat();
    if (kind == QLatin1String("time"))
        return getTimeFormat();
    return getDateTimeFormat();
}

} // namespace

QStringList DateTimeFormatTab::presets(const QString& kind)
{
    if (kind == QLatin1String("date"))
        return {QStringLiteral("%Y-%m-%d"), QStringLiteral("%Y.%m.%d"),     QStringLiteral("%Y-%b-%d"),
                QStringLiteral("%m/%d/%y"), QStringLiteral("%m/%d/%Y"),     QStringLiteral("%a %b %d, %Y"),
                QStringLiteral("%A %b %d, %Y")};
    if (kind == QLatin1String("time"))
        return {QStringLiteral("%H:%M:%s"), QStringLiteral("%H:%M:%S"), QStringLiteral("%H:%M:%S%p")};
    return {QStringLiteral("%Y%m%dT%H%M%s"), QStringLiteral("%Y%m%d%H%M%S"), QStringLiteral("%d%b%y_%H%M%S"),
            QStringLiteral("%Y-%m-%d_%H%M%S"), QStringLiteral("%a %b %d, %Y %H%M%S")};
}

DateTimeFormatTab::DateTimeFormatTab(QWidget* parent, const QString& kind)
    : QGroupBox(tr("Field Definition"), parent), m_kind(kind)
{
    auto* layout = new QVBoxLayout(this);
    // Shared by the Format and Example captions so that their boxes start at the same x; the 5
    // pixels keep the caption off the box.
    const int captionWidth = fontMetrics().horizontalAdvance(tr("Example:")) + 5;

    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    m_formatBox = new LabeledComboBox(tr("Format:"), row);
    m_formatBox->combo()->addItems(presets(kind));
    m_formatBox->setEditable(true);
    // With NoInsert, pressing Enter on typed text does not add it to the preset list.
    m_formatBox->combo()->setInsertPolicy(QComboBox::NoInsert);
    // What is typed stays as typed: completing "%H:%M" to a preset would put
    // a format into the command that the user never wrote.
    m_formatBox->combo()->setCompleter(nullptr);
    m_formatBox->caption()->setFixedWidth(captionWidth);
    rowLayout->addWidget(m_formatBox, 1);
    m_help = new QPushButton(tr("More specifiers"), row);
    m_help->setFlat(true);
    // Drawn as a link: underlined blue text on the group box's own background colour, with a
    // pointing-hand cursor.
    QFont linkFont = m_help->font();
    linkFont.setUnderline(true);
    m_help->setFont(linkFont);
    QPalette pal = m_help->palette();
    pal.setColor(QPalette::ButtonText, QColor(63, 72, 204));
    pal.setColor(QPalette::Button, palette().color(backgroundRole()));
    m_help->setPalette(pal);
    m_help->setCursor(Qt::PointingHandCursor);
    rowLayout->addWidget(m_help);
    layout->addWidget(row);
    connect(m_help, &QPushButton::clicked, this, &DateTimeFormatTab::on_formatHelp);

    // An empty label of fixed height, used only as vertical space between the format row and the
    // example.
    auto* gap = new QLabel(this);
    gap->setFixedHeight(25);
    layout->addWidget(gap);

    m_example = new LabeledLabel(tr("Example:"), this);
    m_example->caption()->setFixedWidth(captionWidth);
    layout->addWidget(m_example);

    QString now;
    // The "(using: …)" line writes the present moment with a fixed, full format so the user sees
    // the values that the example is built from. When formatting throws, the exception's text is
    // shown in its place.
    try {
        now = formatDateTime(QStringLiteral("%a %b %d, %Y, %H:%M:%S"), std::string());
    } catch (const std::exception& e) {
        now = QString::fromLocal8Bit(e.what());
    }
    m_using = new QLabel(tr("(using: %1)").arg(now), this);
    m_using->setTextFormat(Qt::PlainText);
    QFont small = font();
    small.setPointSize(9);
    m_using->setFont(small);
    layout->addWidget(m_using);
    layout->addStretch(1);

    connect(m_formatBox, &LabeledWidget::valueChanged, this, &DateTimeFormatTab::on_formatChanged);
    // Set quietly, so no change signal runs; the explicit on_formatChanged call then checks the
    // starting format and fills the example. Its signals are emitted before any outside slot could
    // be connected.
    m_formatBox->setText(initialFormat(kind), true);
    on_formatChanged();
}

QString DateTimeFormatTab::format() const { return m_formatBox->value().text; }

void DateTimeFormatTab::setFormat(const QString& text, bool verify)
{
    // Not quiet: the box's valueChanged, connected in the constructor, runs on_formatChanged as
    // for a typed edit.
    if (!verify) {
        m_formatBox->setText(text, false);
        return;
    }
    m_formatBox->setText(text, true);
    // Only a valid format gets a new example. An invalid one already shows "Format error" from
    // verifyFormat, and formatChanged is never emitted on this path.
    if (verifyFormat(format())) {
        try {
            m_example->setText(formatDateTime(format(), std::string()));
        } catch (const std::exception& e) {
            m_example->setText(QString::fromLocal8Bit(e.what()));
        }
    }
}

bool DateTimeFormatTab::verifyFormat(const QString& text)
{
    // A valid result only resets the colour and leaves the example text for the caller to set; an
    // invalid one replaces the text.
    m_valid = isValidDateTimeFormat(text.toStdString());
    if (m_valid) {
        m_example->label()->setStyleSheet(QStringLiteral("color: black"));
    } else {
        m_example->label()->setStyleSheet(QStringLiteral("color: red"));
        m_example->setText(tr("Format error"));
    }
    // Emitted for valid and invalid text alike, so listeners also hear when a format becomes valid
    // again.
    Q_EMIT formatVerified(m_valid);
    return m_valid;
}

void DateTimeFormatTab::on_formatChanged()
{
    const QString text = format();
    // An invalid format stops here, so formatChanged is only emitted for text that passed the
    // check.
    if (!verifyFormat(text))
        return;
    try {
        m_example->setText(formatDateTime(text, std::string()));
    } catch (const std::exception& e) {
        m_example->setText(QString::fromLocal8Bit(e.what()));
    }
    Q_EMIT formatChanged(this);
}

void DateTimeFormatTab::on_formatHelp()
{
    // The window shows itself beside the active window and deletes itself.
    new HelpGui(tr("KRO - Datetime Format Specifiers"), 1, QApplication::activeWindow());
}
