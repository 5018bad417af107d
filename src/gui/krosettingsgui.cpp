/*
 * Builds a scrolling settings page with one labeled row per setting, grouped in boxes. Each row
 * holds an editor, Stored/Current/Apply buttons and a tick indicator. The constructor loads the
 * stored record into m_stored, copies it to m_current and fills every row from it through
 * showValue. The row buttons pass their param to on_stored, on_current or on_apply, and on_apply
 * writes through writeRow and settingsKey. splitLine divides each row into a value part and a tail
 * holding the buttons and tick. fitRows runs on show, resize and font or style changes: it decides
 * whether every tail wraps below its value and how many option columns fit.
 */
#include "gui/krosettingsgui.h"

#include "core/appfolders.h"
#include "core/markupbounds.h"
#include "core/settingranges.h"
#include "core/settings.h"
#include "platform/labeledwidget.h"
#include "platform/platform.h"
#include "platform/prompter.h"
#include "plot/actionlabel.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using P = KROSettingsParam;

// Settings whose rows show a path.
bool isPathRow(P p)
{
    // showValue converts the text of these rows to native separators; other text rows are shown
    // exactly as the record holds them.
    return p == P::DATAFILEVIEWER || p == P::IMGPATH || p == P::OPATH || p == P::SCRIPTSPATH || p == P::WORKSPACEPATH;
}

// These rows are shown by select() and written as a bool, so the flag picks the first option when
// false and the second when true.
bool isBoolRow(P p)
{
    return p == P::AUTOCONVERTMJDLIVE || p == P::BACKGROUNDIMAGESTYLE || p == P::IMGBORDER || p == P::QUICKSTART ||
           p == P::USESHORTTITLES || p == P::VERBOSE;
}

// These rows are shown by setColor() and written as the int of the colour's rgb value.
bool isColourRow(P p)
{
    return p == P::BACKGROUNDCOLOR || p == P::BORDERCOLOR || p == P::GRIDLINECOLOR || p == P::TICKFONTCOLOR;
}

// These rows are shown by setValue() and written as the widget's number as it stands.
bool isIntegerRow(P p)
{
    return p == P::ADEVSTATISTIC || p == P::HISTORY || p == P::IMGQUAL || p == P::PNTRAD || p == P::TICKFONTSIZE ||
           p == P::TITLEFONTSIZE || p == P::XAXISFONTSIZE || p == P::YAXISFONTSIZE;
}

// The flag of a bool row in a record.
bool flagOf(P p, const PlotOptions& o)
{
    // Returns false for any param that is not a bool row, though showValue only asks for bool
    // rows.
    switch (p) {
    case P::AUTOCONVERTMJDLIVE: return o.autoconvertmjdlive;
    // The record holds a style, not a flag: any style other than CENTERED reads as true and
    // selects the second option, Tiled.
    case P::BACKGROUNDIMAGESTYLE: return o.backgroundimagestyle != CENTERED;
    case P::IMGBORDER: return o.imgborder;
    case P::QUICKSTART: return o.quickstart;
    case P::USESHORTTITLES: return o.useshorttitles;
    case P::VERBOSE: return o.verbose;
    default: return false;
    }
}

int integerOf(P p, const PlotOptions& o)
{
    // Returns 0 for params that have no integer field; showValue only reaches this for integer
    // rows.
    switch (p) {
    case P::ADEVSTATISTIC: return o.adevstatistic;
    case P::HISTORY: return o.history;
    case P::IMGQUAL: return o.imgqual;
    case P::PNTRAD: return o.pntrad;
    case P::TICKFONTSIZE: return o.tickfontsize;
    case P::TITLEFONTSIZE: return o.titlefontsize;
    case P::XAXISFONTSIZE: return o.xaxisfontsize;
    case P::YAXISFONTSIZE: return o.yaxisfontsize;
    default: return 0;
    }
}

quint32 colourOf(P p, const PlotOptions& o)
{
    // QColor::rgb() returns the colour with an opaque alpha; the 0 default is only reached for
    // params that are not colour rows.
    switch (p) {
    case P::BACKGROUNDCOLOR: return o.backgroundcolor.rgb();
    case P::BORDERCOLOR: return o.bordercolor.rgb();
    case P::GRIDLINECOLOR: return o.gridlinecolor.rgb();
    case P::TICKFONTCOLOR: return o.tickfontcolor.rgb();
    default: return 0;
    }
}

QString textOf(P p, const PlotOptions& o)
{
    // Title and axis labels go through kro::plainLabel before they are shown, so the editor may
    // not hold the record's exact text.
    switch (p) {
    case P::BACKGROUNDIMAGE: return o.backgroundimage;
    case P::DATAFILEVIEWER: return o.datafileviewer;
    case P::IMGPATH: return o.imgpath;
    case P::IMGTIMESTAMP: return o.imgtimestamp;
    case P::IMGTYPE: return o.imgtype;
    case P::OFS: return o.ofs;
    case P::OPATH: return o.opath;
    case P::SCRIPTSPATH: return o.scriptspath;
    case P::TICKFONTFAMILY: return o.tickfontfamily;
    case P::TITLE: return kro::plainLabel(o.title);
    case P::WORKSPACEPATH: return o.workspacepath;
    case P::XLBL: return kro::plainLabel(o.xlbl);
    case P::YLBL: return kro::plainLabel(o.ylbl);
    // The formats are read from the store whatever the record holds.
    case P::DATEFORMAT: return getDateFormat();
    case P::DATETIMEFORMAT: return getDateTimeFormat();
    case P::TIMEFORMAT: return getTimeFormat();
    // Params with no text field, such as SIZE, give an empty string.
    default: return QString();
    }
}

} // namespace

QString settingsKey(KROSettingsParam param)
{
    // The switch has no default, so a compiler can warn when an enumerator is left without a key.
    switch (param) {
    case P::ADEVINTERVAL: return QStringLiteral("adevinterval");
    case P::ADEVSTATISTIC: return QStringLiteral("adevstatistic");
    case P::AUTOCONVERTMJDLIVE: return QStringLiteral("autoconvertmjdlive");
    case P::BACKGROUNDCOLOR: return QStringLiteral("backgroundcolor");
    case P::BACKGROUNDIMAGE: return QStringLiteral("backgroundimage");
    case P::BACKGROUNDIMAGESTYLE: return QStringLiteral("backgroundimagestyle");
    case P::BORDERCOLOR: return QStringLiteral("bordercolor");
    case P::DATAFILEVIEWER: return QStringLiteral("datafileviewer");
    case P::DATEFORMAT: return QStringLiteral("dateformat");
    case P::DATETIMEFORMAT: return QStringLiteral("datetimeformat");
    case P::GRIDLINECOLOR: return QStringLiteral("gridlinecolor");
    case P::HISTORY: return QStringLiteral("history");
    case P::IMGBORDER: return QStringLiteral("imgborder");
    case P::IMGPATH: return QStringLiteral("imgpath");
    case P::IMGTIMESTAMP: return QStringLiteral("imgtimestamp");
    case P::IMGTYPE: return QStringLiteral("imgtype");
    case P::IMGQUAL: return QStringLiteral("imgqual");
    case P::OFS: return QStringLiteral("ofs");
    case P::OPATH: return QStringLiteral("opath");
    case P::PNTRAD: return QStringLiteral("pntrad");
    case P::QUICKSTART: return QStringLiteral("quickstart");
    case P::SCRIPTSPATH: return QStringLiteral("scriptspath");
    // SIZE keys to "width" only; writeRow writes the height under "height" itself.
    case P::SIZE: return QStringLiteral("width");
    case P::TICKFONTSIZE: return QStringLiteral("tickfontsize");
    case P::TICKFONTCOLOR: return QStringLiteral("tickfontcolor");
    case P::TICKFONTFAMILY: return QStringLiteral("tickfontfamily");
    case P::TIMEFORMAT: return QStringLiteral("timeformat");
    case P::TITLE: return QStringLiteral("title");
    case P::TITLEFONTSIZE: return QStringLiteral("titlefontsize");
    case P::USESHORTTITLES: return QStringLiteral("useshorttitles");
    case P::VERBOSE: return QStringLiteral("verbose");
    case P::WORKSPACEPATH: return QStringLiteral("workspacepath");
    case P::XAXISFONTSIZE: return QStringLiteral("xaxisfontsize");
    case P::XLBL: return QStringLiteral("xlbl");
    case P::YAXISFONTSIZE: return QStringLiteral("yaxisfontsize");
    case P::YLBL: return QStringLiteral("ylbl");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

// ------------------------------------------------------------ SettingsButtons

SettingsButtons::SettingsButtons(KROSettingsParam param, QWidget* parent) : QWidget(parent), m_param(param)
{
    // No margins keep the buttons flush with the row; the leading 5-pixel space sets them off from
    // the editor before them.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addSpacing(5);
    m_stored = new QPushButton(tr("Stored Value"), this);
    m_current = new QPushButton(tr("Current Value"), this);
    // The doubled ampersand shows one literal "&", since a single one would mark a mnemonic.
    m_apply = new QPushButton(tr("Apply && Save"), this);
    for (QPushButton* b : {m_stored, m_current, m_apply})
        layout->addWidget(b);
    // Each button re-emits with m_param, so one KROSettingsGUI slot serves every row.
    connect(m_apply, &QPushButton::clicked, this, &SettingsButtons::on_apply);
    connect(m_current, &QPushButton::clicked, this, &SettingsButtons::on_current);
    connect(m_stored, &QPushButton::clicked, this, &SettingsButtons::on_stored);
}

void SettingsButtons::on_apply() { Q_EMIT apply_clicked(m_param); }
void SettingsButtons::on_current() { Q_EMIT current_clicked(m_param); }
void SettingsButtons::on_stored() { Q_EMIT stored_clicked(m_param); }

// ------------------------------------------------------------ KROSettingsGUI

KROSettingsGUI::KROSettingsGUI(QWidget* parent, QWidget* mainWindow) : QScrollArea(parent), m_mainWindow(mainWindow)
{
    // A window too narrow for the rows scrolls sideways rather than cut them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With the bar always shown, the viewport width that fitRows measures does not change as the
    // page grows past the view height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (parent)
        viewport()->setBackgroundRole(parent->backgroundRole());
    // m_stored keeps the record read at construction; m_current starts as a copy and on_current
    // refreshes only its size.
    loadPlotOptions(m_stored);
    m_current = m_stored;

    auto* frame = new QWidget(this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(20, 20, 20, 20);
    frameLayout->setSpacing(20);

    // box is the group opened last; every row helper adds to it, so group() must run before the
    // first row.
    QGroupBox* box = nullptr;
    auto group = [&](const QString& title) {
        box = new QGroupBox(title, frame);
        box->setFlat(false);
        auto* l = new QVBoxLayout(box);
        l->setSpacing(5);
        m_groups.push_back(box);
    };
    // Each row is stored in m_rows under the param's integer, one entry per param; row(),
    // buttons() and indicator() look it up there.
    auto add = [&](P p, LabeledWidget* w) {
        box->layout()->addWidget(w);
        m_rows[static_cast<int>(p)].widget = w;
        return w;
    };
    auto edit = [&](P p, const QString& caption) { return add(p, new LabeledEdit(caption, box)); };
    auto radio = [&](P p, const QString& caption, const QStringList& options, int columns = 0) {
        auto* w = new LabeledRadioOpts(caption, box);
        w->setOptions(options, columns);
        return add(p, w);
    };
    // start is only the first value shown; showValue replaces it with the stored one once all rows
    // exist.
    auto spin = [&](P p, const QString& caption, int min, int max, int start) {
        return add(p, new LabeledSpinBox(caption, min, max, start, box));
    };
    auto colour = [&](P p, const QString& caption) { return add(p, new LabeledColorWheel(caption, box)); };
    auto combo = [&](P p, const QString& caption, const QStringList& items, bool editable) {
        auto* w = new LabeledComboBox(caption, box);
        w->combo()->addItems(items);
        w->setEditable(editable);
        // A narrow page may show the long items cut; the list shows them whole.
        w->combo()->setMinimumContentsLength(8);
        return add(p, w);
    };

    group(tr("System Settings"));
    edit(P::WORKSPACEPATH, tr("Workspace Path"));
    edit(P::SCRIPTSPATH, tr("KroScript Path"));
    // The dimensions row is capped at kMaxStoredWidth by kMaxStoredHeight and starts at 1024 by
    // 768.
    add(P::SIZE, new LabeledDimensions(tr("Program Size"), kMaxStoredWidth, kMaxStoredHeight, 1024, 768, box));
    edit(P::DATAFILEVIEWER, tr("Data file editor"));
    spin(P::HISTORY, tr("Command history"), kMinHistoryEntries, kMaxHistoryEntries, kMinHistoryEntries);
    radio(P::VERBOSE, tr("Verbose mode"), {tr("Off"), tr("On")});
    radio(P::QUICKSTART, tr("Quickstart Guide"), {tr("Hide"), tr("Show")});

    group(tr("Image Settings"));
    edit(P::IMGPATH, tr("Images Path"));
    combo(P::IMGTYPE, tr("Type"), {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("bmp")}, false);
    radio(P::IMGBORDER, tr("Border Color"), {tr("Always white"), tr("Use current color")});
    radio(P::IMGQUAL, tr("Quality"), {tr("High"), tr("Medium"), tr("Low")});
    combo(P::IMGTIMESTAMP, tr("Timestamp"),
          {QStringLiteral("MJD (56293.50000)"), QStringLiteral("%Y%m%d%H%M%S (20130115120000)"),
           QStringLiteral("%Y-%m-%d_%H%M%S (2013-01-15_120000)"), QStringLiteral("%y%m%d%H%M%S (130115120000)"),
           QStringLiteral("%d%b%y_%H%M%S (01Jan13_120000)")},
          true);

    group(tr("Data Save Settings"));
    edit(P::OPATH, tr("Data Path"));
    combo(P::OFS, tr("Field Separator"),
          {QStringLiteral("comma"), QStringLiteral("semicolon"), QStringLiteral("space"), QStringLiteral("tab")}, true);

    group(tr("Plotter Motif"));
    colour(P::BORDERCOLOR, tr("Border Color"));
    colour(P::BACKGROUNDCOLOR, tr("Background Color"));
    auto* image = new LabeledFileEntry(tr("Background Image"), 0, box);
    image->setFilters({tr("Images (*.png *.xpm *.jpg *jpeg)"), tr("All files (*)")});
    add(P::BACKGROUNDIMAGE, image);
    radio(P::BACKGROUNDIMAGESTYLE, tr("Backgnd Image Style"), {tr("Centered"), tr("Tiled")});
    colour(P::GRIDLINECOLOR, tr("Gridline Color"));
    spin(P::PNTRAD, tr("Point Radius"), kMinPointRadius, kMaxPointRadius, 1);

    group(tr("Labels and Font Sizes"));
    edit(P::TITLE, tr("Title"));
    radio(P::USESHORTTITLES, tr("Use Short Titles"), {tr("No"), tr("Yes")});
    edit(P::XLBL, tr("X-Axis Label"));
    edit(P::YLBL, tr("Y-Axis Label"));
    spin(P::TITLEFONTSIZE, tr("Title Font Size"), kMinFontSize, kMaxFontSize, 10);
    spin(P::XAXISFONTSIZE, tr("X-Axis Label Font Size"), kMinFontSize, kMaxFontSize, 10);
    spin(P::YAXISFONTSIZE, tr("Y-Axis Label Font Size"), kMinFontSize, kMaxFontSize, 10);
    // The list holds every family the font database reports, and the combo is not editable, so
    // only those can be chosen.
    combo(P::TICKFONTFAMILY, tr("Tick Font Family"), QFontDatabase::families(), false);
    spin(P::TICKFONTSIZE, tr("Tick Font Size"), kMinFontSize, kMaxFontSize, 10);
    colour(P::TICKFONTCOLOR, tr("Tick Font Color"));

    group(tr("Date/Time Formatting"));
    edit(P::DATEFORMAT, tr("Date Format"));
    edit(P::TIMEFORMAT, tr("Time Format"));
    edit(P::DATETIMEFORMAT, tr("Datetime Format"));
    radio(P::AUTOCONVERTMJDLIVE, tr("Auto MJD->Datetime"), {tr("Disabled"), tr("Enabled (live plotters)")});

    group(tr("Allan Deviations"));
    auto* statistic = new LabeledCheckOpts(tr("Statistic"), box);
    statistic->setOptions({tr("Normal"), tr("Overlapping"), tr("Modified"), tr("TDEV"), tr("Hadamard"), tr("MTIE")}, 3);
    add(P::ADEVSTATISTIC, statistic);
    // The four interval options sit in two columns; showValue and writeRow store the chosen index
    // as a power of two.
    radio(P::ADEVINTERVAL, tr("AF Interval"), {tr("Octave"), tr("Decade"), tr("Many Tau"), tr("All Tau")}, 2);

    // The buttons and tick must be added as editors before splitLine, because it moves exactly
    // those two widgets into the tail. The tick clears on any edit or reload and is set only by a
    // successful on_apply.
    for (auto& [number, r] : m_rows) {
        const P p = static_cast<P>(number);
        showValue(p, m_stored);
        r.buttons = new SettingsButtons(p, r.widget);
        r.indicator = new AcceptedCheck(r.widget);
        // A fixed size keeps the tail's width, and so the wrap decision in fitRows, the same
        // whether the tick is shown or not.
        r.indicator->setFixedSize(21, 16);
        r.widget->addEditor(r.buttons);
        r.widget->addEditor(r.indicator);
        splitLine(r);
        connect(r.buttons, &SettingsButtons::apply_clicked, this, &KROSettingsGUI::on_apply);
        connect(r.buttons, &SettingsButtons::current_clicked, this, &KROSettingsGUI::on_current);
        connect(r.buttons, &SettingsButtons::current_clicked, r.indicator, &AcceptedCheck::setUnchecked);
        connect(r.buttons, &SettingsButtons::stored_clicked, this, &KROSettingsGUI::on_stored);
        connect(r.buttons, &SettingsButtons::stored_clicked, r.indicator, &AcceptedCheck::setUnchecked);
        connect(r.widget, &LabeledWidget::valueChanged, r.indicator, &AcceptedCheck::setUnchecked);
    }
    // Each row keeps its natural height and the page scrolls instead.
    for (auto& [number, r] : m_rows)
        r.widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Runs only now, after every row exists, because it takes the widest caption of all rows.
    alignCaptions();
    // TITLE has a row by this point; the direct call sets the short-titles row's first state from
    // the stored title.
    connect(row(P::TITLE), &LabeledWidget::valueChanged, this, &KROSettingsGUI::maybe_enable_shorttitles);
    maybe_enable_shorttitles();

    auto* heading = new QLabel(tr("<u>KRO Settings</u><br/><small>To close this page, click the \"Default Settings\" "
                                  "button in the Toolsets panel again.</small>"),
                               frame);
    QFont headingFont = heading->font();
    headingFont.setPointSize(14);
    headingFont.setStyleHint(QFont::Decorative);
    heading->setFont(headingFont);
    heading->setWordWrap(true);
    frameLayout->addWidget(heading);
    // Fixed vertical policies and the final stretch keep the groups at their natural height,
    // stacked at the top.
    for (QGroupBox* g : m_groups) {
        g->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        frameLayout->addWidget(g);
    }
    frameLayout->addStretch(1);
    // A resizable widget makes the frame follow the viewport width, which is the width fitRows
    // fits the rows into.
    setWidgetResizable(true);
    setWidget(frame);

    // The wheel scrolls the page: a spin box or a list under the pointer
    // takes it only once clicked or tabbed into.
    for (QWidget* w : frame->findChildren<QWidget*>())
        if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w)) {
            // StrongFocus gives focus on click or tab but not on the wheel, so a wheel turn over
            // the box leaves it unfocused and the filter below scrolls instead.
            w->setFocusPolicy(Qt::StrongFocus);
            w->installEventFilter(this);
        }
}

bool KROSettingsGUI::eventFilter(QObject* watched, QEvent* event)
{
    // (The scroll area watches its viewport too.)
    auto* w = qobject_cast<QWidget*>(watched);
    // Only the spin boxes and combos the constructor registered count here; when box is true, w is
    // non-null because both are widgets.
    const bool box = qobject_cast<QAbstractSpinBox*>(watched) || qobject_cast<QComboBox*>(watched);
    if (event->type() == QEvent::Wheel && box && !w->hasFocus()) {
        // Sending the event to the viewport lets the scroll area handle it as its own wheel event,
        // scrolling the page; returning true keeps the box from also changing its value.
        QCoreApplication::sendEvent(viewport(), event);
        return true;
    }
    // Every other event, including the viewport's own, goes to the base class unchanged.
    return QScrollArea::eventFilter(watched, event);
}

void KROSettingsGUI::alignCaptions()
{
    // The editors line up behind captions that all show whole.
    int captionWidth = 110;
    for (const auto& [number, r] : m_rows)
        captionWidth = std::max(captionWidth, r.widget->caption()->sizeHint().width());
    for (auto& [number, r] : m_rows)
        r.widget->caption()->setFixedWidth(captionWidth);
}

void KROSettingsGUI::splitLine(Row& r)
{
    // Items are moved out of the row's own box layout into a nested line, so fitRows can turn that
    // one line vertical without rebuilding the row.
    auto* row = qobject_cast<QBoxLayout*>(r.widget->layout());
    r.line = new QBoxLayout(QBoxLayout::LeftToRight);
    r.value = new QHBoxLayout;
    r.tail = new QHBoxLayout;
    while (row->count() > 0) {
        // The stretch is read before takeAt, since removing the item shifts every later index down
        // by one.
        const int stretch = row->stretch(0);
        QLayoutItem* item = row->takeAt(0);
        const QWidget* w = item->widget();
        // Only the buttons and the tick go to the tail; the caption and the editor go to the value
        // part in their former order.
        QBoxLayout* into = (w == r.buttons || w == r.indicator) ? r.tail : r.value;
        into->addItem(item);
        into->setStretch(into->count() - 1, stretch);
    }
    // Stretch 1 lets the value part take the spare width while the tail stays at its size hint.
    r.line->addLayout(r.value, 1);
    r.line->addLayout(r.tail);
    // Below the value the buttons keep to the row's right end, where they
    // stand beside it.
    r.line->setAlignment(r.tail, Qt::AlignRight);
    row->addLayout(r.line);
    if (auto* opts = qobject_cast<LabeledButtonOpts*>(r.widget)) {
        // Buttons are collected by id from 0, so r.options is in id order and showColumns refills
        // the grid in that order.
        for (int id = 0; id < opts->optionCount(); ++id)
            r.options.append(opts->group()->button(id));
        // The first button's parent layout is taken as the grid that holds every option.
        auto* grid = r.options.isEmpty() ? nullptr : qobject_cast<QGridLayout*>(r.options[0]->parentWidget()->layout());
        for (QAbstractButton* b : r.options) {
            int at = 0, rowSpan = 0, column = 0, columnSpan = 0;
            // r.columns becomes the highest column in use plus one; e.g. six statistic options
            // laid out in three columns give 3.
            grid->getItemPosition(grid->indexOf(b), &at, &column, &rowSpan, &columnSpan);
            r.columns = std::max(r.columns, column + 1);
        }
        // Starting equal to r.columns means showColumns rebuilds the grid only once fitRows asks
        // for a different count.
        r.shownColumns = r.columns;
    }
}

int KROSettingsGUI::valueWidth(const Row& r, int columns)
{
    if (r.options.isEmpty())
        return r.value->sizeHint().width();
    const auto* grid = static_cast<const QGridLayout*>(r.options[0]->parentWidget()->layout());
    // The caption's minimum width is the fixed width set by alignCaptions, and columns-1 grid gaps
    // separate the columns.
    int width = r.widget->caption()->minimumWidth() + r.value->spacing() + (columns - 1) * grid->horizontalSpacing();
    for (int column = 0; column < columns; ++column) {
        int widest = 0;
        // Buttons fill the grid row by row, so column c holds items c, c+columns, and so on. With
        // four interval options in two columns, column 0 holds Octave and Many Tau, and column 1
        // holds Decade and All Tau.
        for (qsizetype i = column; i < r.options.size(); i += columns)
            widest = std::max(widest, r.options[i]->sizeHint().width());
        width += widest;
    }
    return width;
}

void KROSettingsGUI::showColumns(Row& r, int columns)
{
    if (r.options.isEmpty() || columns == r.shownColumns)
        return;
    auto* grid = static_cast<QGridLayout*>(r.options[0]->parentWidget()->layout());
    for (QAbstractButton* b : r.options)
        grid->removeWidget(b);
    for (qsizetype i = 0; i < r.options.size(); ++i)
        grid->addWidget(r.options[i], int(i / columns), int(i % columns));
    r.shownColumns = columns;
}

void KROSettingsGUI::fitRows()
{
    const QWidget* frame = widget();
    // Returns until the constructor has set up the frame and its layout, since a change event can
    // arrive earlier.
    if (!frame || !frame->layout())
        return;
    // The width a row gets when the page is as wide as the view.
    const QMargins page = frame->layout()->contentsMargins();
    // Room is the viewport width less the page margins, the group box's frame margins and its
    // layout's margins.
    const auto roomOf = [&](const Row& r) {
        const QWidget* box = r.widget->parentWidget();
        const QMargins boxFrame = box->contentsMargins();
        const QMargins inside = box->layout()->contentsMargins();
        return viewport()->width() - page.left() - page.right() - boxFrame.left() - boxFrame.right() -
               inside.left() - inside.right();
    };
    bool wrap = false;
    for (const auto& [number, r] : m_rows) {
        // Example: a value part of 400, spacing 6 and a tail of 300 need 706; with 650 of room,
        // every row wraps, not only this one.
        const int oneLine = valueWidth(r, r.columns) + r.line->spacing() + r.tail->sizeHint().width();
        wrap = wrap || oneLine > roomOf(r);
    }
    for (auto& [number, r] : m_rows) {
        // On a line of their own the options take fewer columns when the
        // line is still too narrow for them.
        int columns = r.columns;
        // Columns drop only while wrapped. Example: three statistic columns needing 520 with 480
        // of room go to two, then stop once they fit or reach one. When not wrapped, every row
        // gets back its full column count.
        while (wrap && columns > 1 && valueWidth(r, columns) > roomOf(r))
            --columns;
        showColumns(r, columns);
    }
    // Column counts are refitted on every call, but the line directions change only when the wrap
    // state flips.
    if (wrap == m_wrapped)
        return;
    m_wrapped = wrap;
    for (auto& [number, r] : m_rows)
        r.line->setDirection(wrap ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void KROSettingsGUI::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    // A new font or style changes caption and button widths, so captions are realigned before the
    // rows are refitted.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        alignCaptions();
        fitRows();
    }
}

void KROSettingsGUI::showEvent(QShowEvent* event)
{
    // The page's font is the one of the window it ended up in.
    alignCaptions();
    fitRows();
    QScrollArea::showEvent(event);
}

void KROSettingsGUI::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Each resize refits the rows to the new viewport width.
    fitRows();
}

const KROSettingsGUI::Row* KROSettingsGUI::rowOf(KROSettingsParam param) const
{
    const auto it = m_rows.find(static_cast<int>(param));
    // Gives null for a param with no row; row(), buttons() and indicator() then return null as
    // well.
    return it == m_rows.end() ? nullptr : &it->second;
}

LabeledWidget* KROSettingsGUI::row(KROSettingsParam param) const
{
    const Row* r = rowOf(param);
    return r ? r->widget : nullptr;
}

SettingsButtons* KROSettingsGUI::buttons(KROSettingsParam param) const
{
    const Row* r = rowOf(param);
    return r ? r->buttons : nullptr;
}

AcceptedCheck* KROSettingsGUI::indicator(KROSettingsParam param) const
{
    const Row* r = rowOf(param);
    return r ? r->indicator : nullptr;
}

std::vector<KROSettingsParam> KROSettingsGUI::params() const
{
    // One entry per row, in m_rows' iteration order rather than the order of the page.
    std::vector<KROSettingsParam> list;
    for (const auto& [number, r] : m_rows)
        list.push_back(static_cast<P>(number));
    return list;
}

void KROSettingsGUI::showValue(KROSettingsParam p, const PlotOptions& o)
{
    // A param with no row is ignored.
    LabeledWidget* w = row(p);
    if (!w)
        return;
    // ADEVINTERVAL is tested first, since it belongs to none of the row sets and would otherwise
    // fall through to text.
    if (p == P::ADEVINTERVAL) {
        // 1 Octave, 2 Decade, 4 Many Tau, 8 All Tau; nothing names no option.
        if (o.adevinterval > 0)
            w->setValue(static_cast<int>(std::floor(std::log2(o.adevinterval))));
    } else if (isIntegerRow(p)) {
        // Example: a stored 4 gives floor(log2 4) = 2, Many Tau, and 8 gives 3; a stored 6 gives
        // floor(2.58) = 2. Zero or less leaves the widget unchanged.
        w->setValue(integerOf(p, o));
    } else if (isBoolRow(p)) {
        w->select(flagOf(p, o));
    } else if (isColourRow(p)) {
        w->setColor(colourOf(p, o));
    } else if (p == P::SIZE) {
        w->setDimensions(o.width, o.height);
    } else if (isPathRow(p)) {
        w->setText(QDir::toNativeSeparators(textOf(p, o)));
    } else {
        // Any param that matches no set, such as the formats and labels, is shown as text.
        w->setText(textOf(p, o));
    }
}

bool KROSettingsGUI::writeRow(KROSettingsParam p, const LabeledWidget& w, QString* why)
{
    // Mirrors showValue's dispatch so a value is written in the same form it is read in.
    const LabeledValue v = w.value();
    const QString key = settingsKey(p);
    if (p == P::ADEVINTERVAL)
        return writeSetting(key, QVariant(v.number < 0 ? 0 : 1 << v.number), why);
    if (p == P::SIZE)
        return writeSetting(QStringLiteral("width"), QVariant(v.width), why) &&
               writeSetting(QStringLiteral("height"), QVariant(v.height), why);
    if (isBoolRow(p))
        return writeSetting(key, QVariant(v.flag), why);
    if (isColourRow(p))
        return writeSetting(key, QVariant(static_cast<int>(v.colour.rgb())), why);
    if (isIntegerRow(p))
        return writeSetting(key, QVariant(v.number), why);
    // Paths are written as typed, native separators included, with no quote removal or home
    // expansion.
    return writeSetting(key, QVariant(v.text), why);
}

void KROSettingsGUI::on_apply(KROSettingsParam p)
{
    const Row* r = rowOf(p);
    if (!r)
        return;
    // A size still being typed is brought into its range first, with a word.
    if (auto* dimensions = qobject_cast<LabeledDimensions*>(r->widget))
        dimensions->settle();
    QString why;
    if (p == P::WORKSPACEPATH) {
        // Every start would fail to work there.
        QString folder = r->widget->value().text;
        // Quotes are removed and the home folder expanded only for this check; writeRow still
        // saves the text as typed.
        folder.remove(QLatin1Char('"'));
        folder = kro::platform::expandHome(folder);
        // An empty path skips the check and is saved as it is.
        why = folder.isEmpty() ? QString() : kro::platform::whyNoWorkingFolder(folder);
        if (!why.isEmpty()) {
            r->indicator->setUnchecked();
            kro::prompter().warning(this, tr("KRO Settings"),
                                    tr("The Workspace Path %1 was not saved: the program cannot work there (%2).")
                                        .arg(folder, why));
            return;
        }
    }
    // On failure, writeSetting leaves its reason in why, and the warning names the settings file
    // from openProgramSettings.
    if (!writeRow(p, *r->widget, &why)) {
        r->indicator->setUnchecked();
        kro::prompter().warning(this, tr("KRO Settings"),
                                tr("The setting \"%1\" could not be saved to %2 (%3).")
                                    .arg(r->widget->caption()->text(),
                                         kro::platform::openProgramSettings()->fileName(), why));
        return;
    }
    // m_stored is not refreshed here, so Stored Value still shows the record loaded when the page
    // was built.
    r->indicator->setChecked();
    Q_EMIT saved(p);
}

void KROSettingsGUI::on_current(KROSettingsParam p)
{
    // Only the size is refreshed, from the main window's present width and height; without a main
    // window the record's size is shown.
    if (p == P::SIZE && m_mainWindow) {
        m_current.width = m_mainWindow->width();
        m_current.height = m_mainWindow->height();
    }
    showValue(p, m_current);
}

void KROSettingsGUI::on_stored(KROSettingsParam p) { showValue(p, m_stored); }

void KROSettingsGUI::maybe_enable_shorttitles()
{
    if (LabeledWidget* shortTitles = row(P::USESHORTTITLES))
        shortTitles->setEnabled(row(P::TITLE)->value().text == QLatin1String("Default Title"));
}
