#pragma once
// Plotter: one plot. It owns a set of curves, the zoom history over them, the
// appearance settings, its label widgets and the undo caches, and draws
// everything into a backing pixmap that the paint event copies to the screen.
//
// The class is one class split across files by concern:
//   plotter_state.cpp    construction, reset, destruction
//   plotter_curves.cpp   the curve set, titles, undo caches, result plots
//   plotter_view.cpp     zoom history, ranges, log scales, rescale
//   plotter_mapping.cpp  data <-> pixel mapping and tick-label texts
//   plotter_axes.cpp     grid, ticks, tick labels and frame
//   plotter_drawcurves.cpp  lines, symbols, bars, 3-D, highlight
//   plotter_draw.cpp     the redraw pipeline, background, annotations, paint
//   plotter_labels.cpp   title, axis labels, footnote and the label layout
//   plotter_markers.cpp  markers, their widgets, differences and the marker table
//   plotter_mouse.cpp    mouse modes, rubber band, zoom to a rectangle, pan,
//                        readout, snap-to-curve, right-button menu, drops
//   plotter_keys.cpp     wheel and keys
//   plotter_crop.cpp     crop and erase of points by rectangle
//   plotter_results.cpp  result plots of analyses (the shared steps)
//   plotter_rotate.cpp   rotation of curves and its dialog
//   plotter_events.cpp   result events of worker threads
//   plotter_adev.cpp     the Allan-deviation run
//   plotter_noise.cpp    power-law noise curves
//   plotter_spectra.cpp  spectra and the inverse transform (result plots)
//   plotter_correlations.cpp  correlations, convolution, histograms
//   plotter_filters.cpp  filtering, smoothing, averaging; shared input checks
//   plotter_fits.cpp     polynomial fits, detrending and modelling
// Later families (appearance, legend docking, statistics, live data, export,
// markers, mouse tools, analyses) add their own files and members here.
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QPolygon>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/curvedata.h"
#include "core/idarray.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/viewrect.h"
#include "command/optstates.h"
#include "plot/curvelistbox.h"
#include "plot/curveraster.h"
#include "plot/dateticks.h"
#include "plot/fastlines.h"
#include "plot/logleftout.h"
#include "plot/textstamps.h"
#include "plot/ticklabels.h"
#include "plot/plottypes.h"

#include <QElapsedTimer>
#include <functional>
#include <optional>

class ActionLabel;
class ActionCircle;
class ArrowTable;
class ArrowWidget;
class Labeler;
class MarkerWidget;
class MarkerDiffWidget;
class NearestPointIndex;
class RotLabel;
class PlotDiag;
class QLabel;
class QPainter;
class QFontMetrics;
class QThread;
class QTimer;
class CommandDialog;
class ExpressionThread;
class FitRuns;
class AdevThread;
class AdevUpdateEvent;
class NoiseGenDiag;
struct PlotOptions;

// "\n" typed as the two characters backslash and n marks a line break in
// label texts from commands, options and live links: the parts between such
// marks, empty parts dropped, joined by "<br />". A whole document an
// earlier version stored (kro::isStoredDocument) gives its plain text.
QString toHtmlBreaks(const QString& text);

// One marker: a line across the plot area at a data position (data units
// also on logarithmic axes); orientation 0 vertical (at an x), 1 horizontal
// (at a y).
struct MarkerRecord {
    double position = 0.0;
    int orientation = 0;
};

// The rectangle spanned by the two corners of r whichever way it was
// dragged (QRect::normalized() of Qt 6 moves swapped edges by one pixel).
inline QRect cornerNormalized(const QRect& r)
{
    return QRect(QPoint(std::min(r.left(), r.right()), std::min(r.top(), r.bottom())),
                 QPoint(std::max(r.left(), r.right()), std::max(r.top(), r.bottom())));
}

// The cursors of one mouse mode and the image painted inside its rubber band.
struct ModeCursor {
    QCursor normal;
    QCursor pressed;
    QPixmap dragImage; // 32 x 32, or null for none
};

class Plotter : public QWidget {
    Q_OBJECT

public:
    explicit Plotter(QWidget* parent = nullptr, const char* name = nullptr);
    ~Plotter() override;

    // A command that sets several things, each of which redraws, draws
    // once: while a batch is open the redraws are owed, and the end of the
    // outermost batch makes the one owed redraw. A picture taken inside a
    // batch draws first (drawPending).
    class DrawBatch {
    public:
        explicit DrawBatch(Plotter* plot);
        ~DrawBatch();
        DrawBatch(const DrawBatch&) = delete;
        DrawBatch& operator=(const DrawBatch&) = delete;

    private:
        QPointer<Plotter> m_plot;
    };

    // --- state (plotter_state.cpp) ---
    // Restores the per-plot defaults and rebuilds the base view.
    void resetSettings();
    // The switches the main window's buttons show for this plot.
    struct Switches {
        bool grid = false;
        bool logX = false, logY = false;
        bool readoutXY = false, readoutDateY = false, readoutDateXY = false;
        bool lineIntensity = false;
        bool barMode = false;
        bool dateTimeAxis = false;
        bool snapToCurve = false;
        bool mjdInRange = false;
        int mouseMode = 0;
    };
    Switches switches() const;

    // --- curve set, titles and caches (plotter_curves.cpp) ---
    // Stores a curve at an index, replacing any curve there (points and
    // attributes). With redraw the plot is rescaled and redrawn.
    void setCurveData(int index, CurveData&& curve, bool redraw = true);
    void setCurveData(int index, const CurveData& curve, bool redraw = true);
    // Resolves unset and palette colours of the stored curve.
    void applyDefaultAttributes(int index);
    void setCurveTitle(int index, const QString& title);
    // Titles that arrive in numbers (a load of many curves): the entry is
    // set at once, the legend laid out (and, with redraw, the plot redrawn)
    // once for all titles that arrive before the event loop is free again,
    // or at finishTitleBatch(), whichever comes first; there redraw false
    // lays the legend out without the redraw (the caller redraws anyway).
    void addCurveTitleToBatch(int index, const QString& title, bool redraw);
    void finishTitleBatch(bool redraw = true);
    void setLegendNames(const QStringList& names);
    void setLegendTexts(const std::vector<std::string>& texts);
    std::map<int, QString> curveTitles() const;
    // One text per curve, in id order: its legend text, or "" for a curve
    // without a legend entry (what the curve identification panel shows).
    QStringList curveDescriptors() const;
    void insertPoint(int index, double x, double y);
    // Removes the curve and its legend entry; returns the next curve.
    CurveMap::iterator eraseCurve(CurveMap::iterator it);
    // Empties the plot: markers, annotations, tables, curves, settings.
    void clearAll();
    void undo();
    // The automatic undo copy of everything a plot command replaces: the
    // curves with their titles, the plot's title and axis labels and its
    // view. Undo brings all of it back.
    void cacheBeforeReplacing();
    // One command's use of the automatic undo copy: it is taken at the
    // command's first change, so that a command that changes no value (mul
    // 1, sort of a sorted curve, a crop that keeps every point) keeps the
    // undo copy of the change before it. Lives as long as the command.
    class UndoOnChange {
    public:
        explicit UndoOnChange(Plotter& plot) : m_plot(plot) {}
        // Takes the copy, once, before a change that is no store of values
        // (a curve added or removed).
        void take();
        // Stores values into a curve of this plot (target), taking the copy
        // first, unless they are bit for bit the values it holds: those are
        // dropped. True when stored.
        bool store(CurveValues& target, CurveValues&& values);
        bool taken() const { return m_taken; }

    private:
        Plotter& m_plot;
        bool m_taken = false;
    };
    Plotter* clonePlotter(const char* name, int logX, int logY, bool copyLegend);

    const CurveMap& curves() const { return m_curves; }
    const CurveData* curve(int index) const;
    bool autoCacheFilled() const { return m_autoCacheFilled; }
    // A plot command that empties the plot keeps the undo copy it took
    // before emptying it.
    void setAutoCacheFilled(bool filled) { m_autoCacheFilled = filled; }
    bool autoCacheHoldsCurves() const { return !m_autoCache.empty(); }
    // The curves of a load: x values relative to this offset (shown in the
    // x label by the caller).
    void setXOffset(double offset) { m_xOffset = offset; }
    double xOffset() const { return m_xOffset; }

    // Curve extremes over one curve or ALL_CURVES (0 without curves).
    double minX(int index = ALL_CURVES) const;
    double maxX(int index = ALL_CURVES) const;
    double minY(int index = ALL_CURVES) const;
    double maxY(int index = ALL_CURVES) const;
    // The four extremes over all curves in one pass over the points:
    // (minX, maxX) and (minY, maxY), each 0 without a finite value.
    std::pair<AxisRange, AxisRange> extremes() const;
    // The smallest id not in use.
    int nextFreeCurveId() const;
    // False, with the ERROR "Invalid parameter. C%1 does not exist." or
    // "... does not have enough data points.", for an id without a curve or
    // with no complete point; ALL_CURVES always exists.
    bool curveExists(int index);
    // The id of the curve whose values are that very object, or -1.
    int curveIdOf(const CurveValues& values) const;
    // The sample spacing of a curve (or of all curves) in seconds: the mean
    // x spacing without outliers beyond three standard deviations, times
    // the seconds of the x-axis label's unit. NaN without any spacing.
    double sampleInterval(int index) const;
    // A spacing of x values in seconds (times the seconds of the x-axis
    // label's unit).
    double secondsOfSpacing(double spacing) const;

    // --- views (plotter_view.cpp) ---
    void setBaseView(const ViewRect& source, bool redraw);
    void autoDomain();
    void autoRange();
    void setDomain(const AxisRange& r);
    void setRange(const AxisRange& r);
    void updateLogScale(int xMode, int yMode);
    // What the logarithmic axes leave out of each curve, as last said.
    const std::map<int, logleftout::Count>& logLeftOutSaid() const { return m_logLeftOutSaid; }
    const ViewRect& view() const { return m_views.at(std::size_t(m_viewIndex)); }
    ViewRect& view() { return m_views.at(std::size_t(m_viewIndex)); }
    const std::vector<ViewRect>& views() const { return m_views; }
    int viewIndex() const { return m_viewIndex; }
    int zoomState() const { return m_zoomState; }
    // A plot command's axes: its domain and range when given, its log axes
    // (not on an append) and its bar mode. No redraw of its own.
    void applyAxisOptions(const PlotOptions& options);
    void setDateTimeAxis(bool on) { m_dateTimeAxis = on; }
    // The tick granularity asked for on each axis (-1 automatic).
    double xTickGranularity() const { return m_xGranularity; }
    double yTickGranularity() const { return m_yGranularity; }

    // --- mapping and tick labels (plotter_mapping.cpp) ---
    QPoint dataToPixel(double x, double y, bool raw = false) const;
    QPointF pixelToData(const QPoint& p) const;
    // Chooses the y-label format and precision; returns the longest label.
    QString tickLabel(char& format, int& precision) const;
    int tickLabelHeight(bool raw) const;
    // Width of the widest y tick label as drawn; on a logarithmic axis the
    // decade base and the widest exponent of the decades in range.
    int yTickLabelWidth() const;
    int logYExponentWidth(const QFontMetrics& fm) const;
    // The x tick label texts of ticks t, one per tick 0..count, and the
    // decimals in force after the last.
    QStringList xTickLabels(const AxisTicks& t, int* decimals = nullptr) const;
    // The evenly spaced ticks of a linear axis (0 x, 1 y): those of the view
    // in force, or fewer where their labels would come closer than a gap or
    // leave the widget.
    AxisTicks labelledTicks(int axis) const;
    // The ticks of the x axis as drawn, in increasing order (the first and
    // the last may lie outside the range), with their labels: on a date axis
    // without a step of the user's, on the calendar's steps (coarser ones
    // while the labels crowd); else those of labelledTicks(0).
    struct XTicks {
        std::vector<double> values;
        QStringList labels;
        int decimals = 0; // of the x readout
        std::optional<dateticks::DateStep> step; // on the calendar
    };
    XTicks labelledXTicks() const;
    // The calendar step a date axis starts from; none where it keeps an
    // even grid (a step of the user's, a range beyond the calendar texts).
    std::optional<dateticks::DateStep> xCalendarStep() const;
    // Every how many decades a logarithmic axis is labelled (1, 2, 5, 10,
    // ...): labels keep a gap there too.
    int decadeStride(int axis) const;
    // A tick label as the last axes drawing placed it: its text (a decade
    // label as base, "^" and exponent) and the box its text fills.
    struct DrawnTickLabel {
        QString text;
        QRect box;
    };
    const std::vector<DrawnTickLabel>& drawnTickLabels(int axis) const { return m_drawnTickLabels[axis == 0 ? 0 : 1]; }
    // The plot area: edges inclusive.
    QRect plotArea() const;

    // --- drawing (plotter_draw.cpp, plotter_axes.cpp, plotter_drawcurves.cpp) ---
    void drawAxes(QPainter& painter);
    void drawCurves(QPainter& painter);
    void drawHighlightedCurve(QPainter& painter);
    static void drawPointShape(QPainter& painter, const QPoint& centre, int diameter, int style);
    static void pointShapePolygon(QPainter& painter, const QPoint& centre, int corners, double radius);
    // The corners of that polygon: corner 0 straight above the centre, the
    // others clockwise on the screen; the last repeats the first.
    static QPolygon regularPolygon(const QPoint& centre, int corners, double radius);
    // The plot area's colour or image; with fillOutside also the rest of
    // the painter's device in the outside colour (a fresh pixmap that
    // was left unfilled).
    void drawBackground(QPainter& painter, bool fillOutside = false);
    void drawAnnotations(QPainter& painter);
    void loadBackgroundImage(const QString& fileName);
    void setBackgroundImageStyle(int style);
    void addAnnotation(const PointAnnotation& a);
    const std::vector<PointAnnotation>& annotations() const { return m_annotations; }
    // Starts the blinking highlight of one curve (the curve panel's click).
    void highlightCurve(int index);
    // The backing pixmap, drawn for the plot as it is.
    const QPixmap& pixmap() const;
    // Makes a redraw still owed now (before the plot's picture is taken).
    void drawPending();
    bool hasPendingDraw() const { return m_drawWhenShown || m_paintOwed; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // --- labels (plotter_labels.cpp) ---
    QString title(const QString& text = QString(), SETGET mode = GET, bool redraw = true, bool raw = false);
    QString xLabel(const QString& text = QString(), SETGET mode = GET, bool redraw = true, bool raw = false);
    QString yLabel(const QString& text = QString(), SETGET mode = GET, bool redraw = true, bool raw = false);
    // byUser: the user gave this footnote (a command, the designer): where
    // the layout hides it, the plot says so once.
    QString footnote(const QString& text = QString(), SETGET mode = GET, bool byUser = false);
    ActionLabel* titleLabel() const { return m_title; }
    ActionLabel* xLabelWidget() const { return m_xLabel; }
    RotLabel* yLabelWidget() const { return m_yLabel; }
    ActionLabel* footnoteLabel() const { return m_footnote; }
    PlotDiag* legend() const { return m_legend; }
    PlotDiag* markerTable() const { return m_markerTable; }
    int marginLeft() const { return m_marginLeft; }
    int marginRight() const { return m_marginRight; }
    int marginTop() const { return m_marginTop; }
    int marginBottom() const { return m_marginBottom; }
    // The left margin every later layout takes (live plots of one page
    // line up); -1 lays it out from the labels.
    void setLeftMarginOverride(int margin) { m_leftMarginOverride = margin; }
    // The y tick label width of the last layout.
    int laidOutYTickLabelWidth() const { return m_yTickLabelWidth; }

    // The message overlay (created on first use), centred on the plot area;
    // it goes after the given seconds, or stays until removed for -1.
    void showMessage(const QString& text, int seconds);
    // The overlay shown now, or null.
    QLabel* messageOverlay() const;

    // --- result plots (plotter_results.cpp) ---
    // How an analysis with a result plot makes that plot.
    struct ResultPlotSetup {
        const char* name = "";
        bool logX = false;
        bool logY = false;
        // The source's legend text of every curve id goes to the result.
        bool copyLegend = false;
        // The automatic undo copy of the result curves is taken.
        bool takeUndo = false;
        // The legend is refreshed and the labels placed anew at the end.
        bool refreshLegend = false;
    };
    // The texts an analysis gives its result plot; a null text leaves the
    // label as the new plot has it.
    struct ResultPlotTexts {
        QString title, xLabel, yLabel, footnote;
        std::map<int, QString> legend;
    };
    // The steps shared by the analyses whose results go to a new plot: the
    // result plot is cloned from this one and announced (newPlotterBuilt),
    // shows "Computing. Please Wait..." while compute stores the result
    // curves on it (setCurveData without redraw) and fills the texts; then
    // the undo copy when asked, the texts, the message removed, rescale,
    // and plotterSettingsChanged(result) from this plot. An exception from
    // compute is reported as "Error: %1" on the transcript; the result plot
    // then stays as far as it was filled, with its message. Ask for the
    // parameters before calling: a cancelled analysis makes no plot.
    Plotter* runResultAnalysis(const ResultPlotSetup& setup,
                               const std::function<void(Plotter& result, ResultPlotTexts& texts)>& compute);
    // The legend text of a curve, or its name ("C3") when it has none.
    QString legendTextOf(int id) const;

    // --- filtering and fits (plotter_filters.cpp, plotter_fits.cpp) ---
    // Opens the filter designer for a FilterType with the plot's sample rate
    // and filters every curve with the accepted design (in place, or as new
    // curves with overlay).
    void filterCurves(int type);
    // The fit mode of a word ("overlay" 0, "replace" 1, "model" 2, "detrend"
    // 3, ignoring case; -1 for any other); a null word asks in a message box
    // (-1 for Esc).
    int promptFitMode(const QString& word);

    // --- curve selections (plotter_select.cpp) ---
    // Where a walk over a selection stands: the list position and the curve
    // id reached. Start with a default-constructed one.
    struct ListedCurve {
        int position = -1;
        int id = -1;
    };
    // Asks for curves (the all-curves entry first when offerAll) in a
    // dialog titled with the asking tool's name; a plot with exactly one
    // curve answers {1, its id} without asking. Cancelled: {0} and accepted
    // false. A plot without curves opens no dialog: the transcript says so
    // and the answer is {0} with accepted false. The answer is resolved
    // (resolveCurveIds).
    IdArray promptCurves(bool offerAll, bool* accepted = nullptr, const QString& title = QString());
    // Asks for exactly count (up to maxCount) curves; a plot holding exactly
    // count curves answers with all of them without asking, one holding
    // fewer opens no dialog and says so.
    IdArray promptExactCurves(int count, int maxCount, bool* accepted = nullptr, const QString& title = QString());
    // False, after telling the transcript, when fewer than needed items
    // (named by noun, "curve" or "marker") are there to choose from.
    bool enoughToChoose(const QString& title, const QString& noun, int available, int needed);
    // The curves a selection names, each once, in the order they are first
    // named: a list is a set, so a command acts once on a curve named twice.
    // One starting with ALL_CURVES is every curve in ascending order, an
    // empty one stays empty. Ids that name no curve of the plot are left
    // out, and one warning in the transcript names them as written
    // ("Warning: C5 does not exist and was left out."): every command taking
    // a list of curves acts on those that exist, whatever their order in
    // the list.
    IdArray resolveCurveIds(const IdArray& ids);
    std::vector<int> resolveCurveIdVector(const std::vector<int>& ids);
    // "C2", "C2 and C5", "C1, C2 and C5".
    static QString curveNames(const std::vector<int>& ids);
    // The same of names as written ("C2", "C2 and C99999999999", ...).
    static QString curveNames(QStringList names);
    // The next curve of a selection in list order, or nullptr at the end;
    // ids that name no curve are passed over. A curve listed twice is
    // visited twice.
    CurveData* nextListedCurve(const IdArray& ids, ListedCurve& at);
    // The selection given, resolved; or, without one, the user's answer.
    IdArray selectionOrPrompt(const IdArray* ids, bool offerAll = true);

    // --- curve appearance and plot colours (plotter_appearance.cpp) ---
    // Set-or-query operations: the value is stored only under SET; each
    // returns the value in force. None of them redraws unless noted.
    // Invokable by signature (the main window applies them to every plot of
    // a tab in sync mode).
    Q_INVOKABLE int pointRadius(int radius, SETGET mode);
    Q_INVOKABLE int lineWidth(int width, SETGET mode);
    Q_INVOKABLE bool barMode(bool on, SETGET mode);
    Q_INVOKABLE double barFloor(double floor, SETGET mode);
    // The bars' floor in force, an axis coordinate: the one set, or the
    // automatic one (none when a logarithmic axis has no data).
    std::optional<double> barFloorInForce() const;
    // The y value that floor stands for (its power of ten on a logarithmic
    // axis).
    std::optional<double> barFloorLevel() const;
    // The power of ten a bar floor (an axis coordinate) stands for on the
    // logarithmic y axis ("10^400", "-10^-2" on an axis of negative data)
    // when no double holds it; empty on a linear axis, for the automatic
    // floor and for a floor that is a double.
    QString barFloorBeyondDoubles(double floor) const;
    // The x width of every bar in data units, for plots whose points stand
    // for bins (a histogram): each bar then spans its bin and neighbouring
    // bins touch. 0 (the default) sizes bars by the spacing of the points.
    double barSpan(double span, SETGET mode);
    // These two redraw under SET.
    Q_INVOKABLE int tickFontSize(int size, SETGET mode);
    Q_INVOKABLE QString tickFontFamily(const QString& family, SETGET mode);
    const QColor& setGridColor(const QColor& colour);
    const QColor& setInsideColor(const QColor& colour);
    // Queries only with mode GET (1).
    const QColor& outsideColor(const QColor& colour, int mode);
    // Switches one curve's line (points false) or points; a curve never ends
    // with both off.
    void setLinesOrPoints(int id, bool points, OPTSTATES::QUADSTATE state);
    void applyLinesOrPoints(const std::vector<int>& ids, bool points, OPTSTATES::QUADSTATE state);
    // The "lines" and "pnts" commands: ids as the console lists them (a
    // first ALL_CURVES means every curve).
    Q_INVOKABLE void setLines(const std::vector<int>& ids, OPTSTATES::QUADSTATE state);
    Q_INVOKABLE void setPoints(const std::vector<int>& ids, OPTSTATES::QUADSTATE state);
    bool allPointsShown() const;
    bool allLinesShown() const;
    // Each curve takes the colours of the next; the last those of the first.
    Q_INVOKABLE void cycleCurveColors();
    void refreshCurveIdPanel();
    CurveIDPanel* curveIdPanel() const { return m_curveIdPanel; }
    // A plot command's look: label and tick fonts, bar floor, footnote,
    // legend position, line width, filled plot area, point size, plot
    // colours and background image. Redraws when a colour changed.
    void applyViewOptions(const PlotOptions& options);
    // The same options as the plot has them now (its labels and their font
    // sizes, tick font size, bar floor, line width, lines and points shown,
    // point size, filled plot area, legend position).
    void readViewOptions(PlotOptions& options) const;
    // Grid lines shown: 2 horizontal, 1 vertical. No redraw.
    int gridLines() const { return (m_gridHorizontal ? 2 : 0) | (m_gridVertical ? 1 : 0); }
    void setGridLines(int lines);
    // The colour the plot draws around its plot area, leaving the labels as
    // they are (a picture taken with a white border). No redraw.
    void setDrawnOutsideColor(const QColor& colour) { m_outsideColor = colour; }
    // The plot's colours as they are now.
    struct Colours {
        QColor inside, outside, grid, axes, axesMarkers, title, footnote;
    };
    Colours colours() const;
    // The colours of another plot, each with what shows it (labels, panels).
    void takeColours(const Colours& colours);
    // The tick font asked for, and the one drawn: no larger than the plot
    // can hold (fitTickFont).
    const QFont& tickFont() const { return m_tickFont; }
    const QFont& shownTickFont() const { return m_tickFontShown; }
    int tickFontHeight() const { return m_tickFontHeight; }
    int pointDiameter() const { return m_pointDiameter; }
    // The plot area filled in the inside colour (with its frame). No redraw.
    bool fillsPlotArea() const { return m_fillPlotArea; }
    void setFillPlotArea(bool on) { m_fillPlotArea = on; }
    bool threeD() const { return m_threeD; }
    bool blueScale() const { return m_blueScale; }
    // A 3-D (waterfall) plot: the legend goes off; blueScale draws the
    // depth in shades of blue.
    void setThreeD(bool blueScale);
    // After a 3-D load: 3-D on, the legend hidden, redrawn.
    void showThreeD();

    // --- curve statistics (plotter_stats.cpp) ---
    // A StatisticFunction::Code over the points of the listed curves pooled
    // (an empty list: every curve); axis 0 x, 1 y.
    double aggregateStatistic(int function, int axis, const IdArray& ids) const;
    // The statistic of each curve on its own, by curve id.
    std::map<int, double> curveStatistics(int function, int axis) const;

    // --- live data (plotter_live.cpp) ---
    // Appends a batch of interleaved points to a curve, keeping at most the
    // newest maxPoints points (-1: no limit), and widens the base view.
    // rescale: recompute the y range from all curves instead of only
    // widening it. Does not redraw.
    void appendLiveData(int id, const std::vector<double>& points, int maxPoints, bool rescale);
    // Drops the batch's points whose x the curve has already, writing their
    // y over the curve's first point of that x.
    void mergeEqualX(int id, std::vector<double>& points);
    // Empties every curve's points; curves, titles and colours stay.
    void clearCurvePoints();

    // --- Allan-deviation runs (plotter_adev.cpp) ---
    bool adevRunning() const;
    // The runs delivering to this plot (those still to report their end).
    const std::vector<AdevThread*>& adevRuns() const { return m_adevThreads; }
    // Asks every run of this plot to stop.
    void cancelAdevRuns();

    // --- curve data export (plotter_export.cpp) ---
    // flags: 2 curves one after another, 4 side by side (1: a header was
    // asked for). files: curve number (id + 1) to path.
    void writeCurveFiles(int flags, const std::map<int, QString>& files, const QString& header);

    // --- legend and marker table (plotter_legend.cpp) ---
    // The legend position by word ("off", "top", "bottom", "left", "right");
    // returns the word in force ("" when floating or embedded).
    // mode: a SETGET value. Virtual, as are the other operations a plot
    // command's options call, so that a stand-in plot can record the calls.
    Q_INVOKABLE virtual QString setLegendPosition(const QString& word, int mode, bool force = false);
    QString legendPosition() const;

    // --- markers (plotter_markers.cpp) ---
    // The widget of a marker or difference number; null when there is none.
    MarkerWidget* markerWidget(int number) const;
    MarkerDiffWidget* markerDiffWidget(int number) const;
    const std::map<int, MarkerRecord>& markers() const { return m_markers; }
    // Difference number to its two marker numbers.
    const std::map<int, std::pair<int, int>>& markerDiffs() const { return m_markerDiffs; }
    const std::vector<MarkerWidget*>& markerWidgets() const { return m_markerWidgets; }
    const std::vector<MarkerDiffWidget*>& markerDiffWidgets() const { return m_markerDiffWidgets; }
    // Removes every marker and difference and restarts the numbering at M1;
    // no message, no redraw.
    void removeAllMarkers();
    // Creates and positions the marker and difference widgets (redraw).
    void placeMarkers();
    // Fills the marker table with each curve's value at each vertical marker.
    void updateMarkerTable();
    // The date text of a marker or the readout: the 24-character calendar
    // time of an MJD (seconds rounded), "Out of bounds" outside the dates
    // that have a calendar text (core/mjd.h).
    static QString mjdDateText(double mjd);

    // --- mouse tools (plotter_mouse.cpp) ---
    // The main window calls these by signature.
    Q_INVOKABLE bool setCropMode(bool on, SETGET mode = SET);
    Q_INVOKABLE bool setEraserMode(bool on, SETGET mode = SET);
    Q_INVOKABLE bool setDataSelectMode(bool on, SETGET mode = SET);
    Q_INVOKABLE bool setPanMode(bool on, SETGET mode = SET);
    // Snaps the readout to the nearest point of one curve (asked for).
    Q_INVOKABLE bool snapTo(bool on, SETGET mode = SET);
    // The snap curve's point nearest to pos on screen (data values, without
    // the x offset); moves the snap circle there. (0, 0) without points.
    QPointF nearestPoint(const QPoint& pos);
    // Shifts the view in force by a pixel displacement; no redraw.
    Q_INVOKABLE void panBy(int dx, int dy, const QPoint& origin);
    // A new view of the zoom history from a rectangle in widget pixels.
    void zoomToRect(const QRect& rect, bool forward);
    // Schedules the repaint of the rubber band's outline and image square.
    void drawRubberBand();
    // The readout text for a data point in the format in force ("" when off).
    QString readoutText(const QPointF& p) const;
    int mouseMode() const { return m_mouseMode; }
    int snapCurveId() const { return m_snapCurveId; }
    QLabel* coordLabel() const { return m_coordLabel; }
    ActionCircle* snapCircle() const { return m_snapCircle; }

    // --- crop and erase (plotter_crop.cpp) ---
    // Keeps, in the listed curves, the points inside the limits (x low, x
    // high[, y low, y high]); every pair is put in order first. A pair of
    // no span is refused (equal x limits before y limits crop by y alone).
    Q_INVOKABLE void crop(const std::vector<double>& limits, const std::vector<int>& ids);
    // Keeps the points inside the rectangle (corner 1 top-left, corner 2
    // bottom-right, data values) in the listed curves. One that would keep
    // no point of any of them changes nothing and says so; curves it
    // empties are removed and named.
    void cropToRect(const QPointF& topLeft, const QPointF& bottomRight, const std::vector<int>& ids);
    // Removes the points inside the rectangle from every curve.
    void erasePointsInRect(const QPointF& topLeft, const QPointF& bottomRight);

    // --- arithmetic and expressions (plotter_arith.cpp, plotter_expression.cpp) ---
    // One add, sub, mul or div command line applied to the curves.
    Q_INVOKABLE void arithmeticCommand(const QString& line);
    // One operation (arith::Operation) with one value on the x (axis 0) or
    // y (axis 1) values of a curve, or of every curve for ALL_CURVES. No
    // undo point, no redraw; a missing curve is reported and left alone.
    void applyArithmetic(double value, int curveId, int operation, int axis);
    // Stores the result of an expression worker, reports and deletes it.
    void expressionFinished(ExpressionThread* worker);
    // --- custom labels (plotter_annotations.cpp) ---
    // The custom label of a number, created (and placed at its table row's
    // position) when there is none.
    ActionLabel* customLabel(int id);
    const std::vector<ActionLabel*>& customLabels() const { return m_customLabels; }
    Labeler* labeler() const { return m_labeler; }
    ArrowTable* arrowTable() const { return m_arrowTable; }

    // Expression workers still running for this plot.
    const std::vector<ExpressionThread*>& expressionWorkers() const { return m_expressionThreads; }

public Q_SLOTS:
    void cache(int mode);
    void removeCurve(int index);
    void removeCurves(const IdArray& ids);
    void removeAllCurves();
    void deleteMsg();
    void plot();
    void rescale();
    void zoomOut();
    void zoomIn();
    void promptDomain();
    void promptRange();
    void setXTickGranularity(double g = 0.0);
    void setYTickGranularity(double g = 0.0);
    void on_togLogScaleX();
    void on_togLogScaleY();
    void on_changeTitle();
    void on_changeXLabel();
    void on_changeYLabel();
    void on_changeFootnote();
    void redrawCurves();
    // Redraws the curves after points were added (a live link's): when
    // they widen the y labels the margins are laid out again first, so
    // the y-axis label stays clear of them.
    void redrawWithNewData();
    // Redraws the plot: at once; inside a draw batch or before its window
    // is shown, laid out at once and painted when needed; in a tab not
    // shown, when the tab is shown.
    void refreshPixmap();
    void reshapeLabels();

    // --- Plot widget II: slots with their bodies ---
    // Asks for the curves to remove.
    void removeCurves();
    // Asks for curves and a point, and inserts the point into each.
    void on_addPoint();
    void dockLegend(DockState state);
    void dockMarkerTable(DockState state);
    bool inMjdRange();
    void linData();
    void logData();
    // Under SET the axis's automatic range follows the scale; no redraw.
    bool logScaleX(bool on = false, SETGET mode = GET);
    bool logScaleY(bool on = false, SETGET mode = GET);
    void on_convertFromUnixToMJD();
    void on_togBar();
    void on_togDateTimeAxis();
    void on_togGrid();
    void on_togLine();
    void on_togLineIntensity();
    void on_togPnts();
    // Without a path it asks for the file names. readFiles: the files the
    // data came from (the plot command's), which the save never replaces.
    virtual void saveData(const QString& path = QString(), const QStringList& readFiles = {});
    void sort(int index = ALL_CURVES, bool redraw = true);
    void arithDiagClosed();
    void changeAxesColor();
    void changeAxesMarkersColor();
    void changeFootnoteColor();
    void changeGridColor();
    // These two swap to the dark scheme for black and back for white.
    void changeInsideColor();
    void changeOutsideColor();
    void changeTitleColor();
    void curveIdentifierItemClicked(CurveListItem* item);
    void decreaseLineWidth();
    void decreasePntRadius();
    void increaseLineWidth();
    void increasePntRadius();
    void moveCopyCurve();
    void rotate3Dx();
    void rotate3Dy();
    void setTickFontSize();
    void setLineColor(int id, Rgb colour);
    void setPointShapeColor(int id, Rgb colour);
    void setPointFillColor(int id, Rgb colour);
    void setPointShape(int id, Zavozi::CurveAttributes::PointStyle shape);

    // --- custom labels and arrows (plotter_annotations.cpp) ---
    // Adds an arrow at once (the table is not shown).
    void addArrow();
    // Fits an arrow to the plot area: origin at the area's top-left corner,
    // drag bounds and size of the area. Runs on every full redraw.
    void arrowInit(ArrowWidget* arrow);
    // Opens the custom-labels table (created on first use).
    void showLabeler();
    // The table's requests, by label number.
    void labelDeleteReq(int id);
    void labelTextChangeReq(int id);
    void paintLabel(int id);
    // From the custom label that sent them: written back into its row.
    void labelDragged(const QPoint& at);
    void labelTextChanged(const QString& text);
    // Result plots.
    void buildNoise();
    // Analyses and data operations.
    void arithDiag();
    void avgData(int points = 0, bool overlay = true);
    void avgDataSpan(double span = 0.0, bool overlay = true);
    void cumulativeSum();
    void cumulativeSum(const IdArray& ids);
    void detrendLin();
    void detrendQuad();
    void detrendCubic();
    void detrendPoly(int order = 0);
    void differentiate();
    void differentiate(const IdArray& ids);
    virtual void expression(const QString& text = QString(), bool flag = false);
    void integrate();
    void integrate(const IdArray& ids);
    void modelLin();
    void modelQuad();
    void modelCubic();
    void modelPoly(int order = 0);
    void ndiff(int order = -1);
    virtual void ndiff(int order, const IdArray& ids);
    // Without bounds (the toolbox): into [-1, 1], as the command does alone.
    void normalize(double lower = -1.0, double upper = 1.0);
    void normalize(double lower, double upper, const IdArray& ids);
    void plotacf();
    void plotxcf();
    void plotconv();
    void plotAdev();
    void plotfft(int type);
    void plothist();
    void plotifft();
    void plotoscpwr();
    void plotphasenoise();
    void plotpsd();
    void poly(int order = 0, const QString& mode = QString());
    void poly(int order, const QString& mode, const IdArray& ids);
    void removeMean();
    virtual void removeMean(const IdArray& ids);
    void removeMeanAggr();
    void removeMeanAggr(const IdArray& ids);
    // Rotates the y values of the listed curves by points places (x values
    // stay); points 0 or less asks in a dialog and emits the command.
    void rotateCurves(int points = 0);
    void rotateCurves(int points, const IdArray& ids, bool left = true);
    void showStatistics();
    void smoothData(int points = 0);
    virtual void smoothData(int points, const IdArray& ids, bool overlay = true);
    // Sorts the listed curves by x (those the plot holds) and rescales.
    void sort(const IdArray& ids);
    void timeintToFracfreq();
    void timeintToFracfreq(const IdArray& ids);
    void fracFreqToTimeInt();
    void fracFreqToTimeInt(const IdArray& ids);
    void trimOutliers_n(bool flag);
    void trimOutliers(double sigma = 2.0, bool flag = false);
    void unwrap(double phase = 0.0);
    void unwrap(double phase, const IdArray& ids);
    void butterworth();
    void fir();
    void smooth_fir();

    // --- markers (plotter_markers.cpp) ---
    // Without a position the user is asked and a command is emitted.
    virtual void addVMarker(const double* const position = nullptr, bool redraw = true);
    virtual void addHMarker(double* position = nullptr, bool redraw = true);
    // 0, 0 asks for two markers (unless the plot holds exactly two).
    void addMarkerDiff(int first = 0, int second = 0, bool redraw = true);
    // Asks which markers to remove and emits the command.
    void removeMarkers();
    // Marker numbers; a first number 0 removes every marker. Numbers of no
    // marker are said (also on a plot without markers).
    void removeMarkers(const IdArray& numbers);

    // --- mouse tools (plotter_mouse.cpp) ---
    void toggleMouseXY();
    void toggleMouseDateY();
    void toggleMouseDateXY();

Q_SIGNALS:
    void adevstarted(const Plotter* const);
    void adevstopped(const Plotter* const);
    void autoCacheAvailable();
    void autoCacheEmptied();
    void dropfiles(QStringList);
    void command(const QString&);
    void mjdInRange(bool);
    void mousePanEvent(int, int, QPoint);
    void newPlotterBuilt(Plotter*);
    void plotterClicked(Plotter*);
    void plotterRateUpdate(Plotter*, double);
    void plotterSettingsChanged(Plotter*);
    void reqCurvesMove(Plotter* const);
    void transcript(const QString&);
    void verbose(ZEVOVE::TYPE, const QString&);
    void zoomBtnChanged(ZOOM);

private Q_SLOTS:
    // --- markers (plotter_markers.cpp) ---
    void moveMarker(int number, SearchType type);
    void updateMarkerLocation(int number);
    void drawMarkerDifferences();

protected:
    // Results of worker threads (plotter_events.cpp): the Allan-deviation
    // engines' results, progress and completion, the expression workers'
    // completion.
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // --- mouse tools (plotter_mouse.cpp) ---
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // --- wheel and keys (plotter_keys.cpp) ---
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Tests reach deep state through this (tests/support/plotprobe.h).
    friend struct PlotProbe;

    // ---- state; every member with its value after construction ----
    // Curve set and undo caches.
    CurveMap m_curves;
    CurveMap m_autoCache;
    std::map<int, QString> m_autoCacheTitles;
    // The y label the undo copy goes with, when the operation after it
    // changed the label (a unit conversion): undo restores both.
    std::optional<QString> m_autoCacheYLabel;
    // The titles and view the undo copy goes with, when the operation after
    // it replaced them as well (a plot command): undo restores them too.
    struct UndoLook {
        QString title, xLabel, yLabel;
        std::vector<ViewRect> views;
        int viewIndex = 0;
        double xGranularity = -1.0, yGranularity = -1.0;
        bool logX = false, logY = false, dateTimeAxis = false;
        double xOffset = 0.0;
    };
    std::optional<UndoLook> m_autoCacheLook;
    bool m_autoCacheFilled = false;
    // A cache that has been filled at least once may be restored; restoring
    // one never filled would empty the plot.
    bool m_autoCacheValid = false;
    CurveMap m_userCache;
    std::map<int, QString> m_userCacheTitles;
    bool m_userCacheValid = false;

    // View and axes.
    std::vector<ViewRect> m_views;
    int m_viewIndex = 0;
    int m_zoomState = 0;
    double m_xGranularity = -1.0;
    double m_yGranularity = -1.0;
    bool m_logX = false;
    bool m_logY = false;
    int m_logXSign = 0;
    int m_logYSign = 0;
    bool m_dateTimeAxis = false;
    double m_xOffset = 0.0;
    QFont m_tickFont;
    // The tick font drawn, and what it was fitted to: the font asked for,
    // the widget's size and the lines of an x label.
    QFont m_tickFontShown;
    struct TickFontFit {
        QFont asked;
        QSize room;
        int halfLines = 0;
    };
    std::optional<TickFontFit> m_tickFontFit;
    void fitTickFont();
    int m_tickFontHeight = 0;
    int m_yTickLabelWidth = 100;
    // Titles added since the legend was last laid out (addCurveTitleToBatch).
    struct TitleBatch {
        bool pending = false;
        bool redraw = false;
    } m_titleBatch;
    int m_xTickDecimals = 0;

    // Layout.
    int m_marginTop = -1;
    int m_marginBottom = 0;
    int m_marginRight = 40;
    int m_marginLeft = 0;
    int m_leftMarginOverride = -1;

    // Appearance.
    QColor m_insideColor;
    QColor m_outsideColor;
    QColor m_gridColor;
    QColor m_axesColor;
    QColor m_axesMarkersColor;
    QColor m_titleColor;
    QColor m_footnoteColor;
    int m_lineWidth = 0;
    int m_pointDiameter = 5;
    bool m_lineIntensity = false;
    bool m_barMode = false;
    double m_barFloor;
    double m_barSpan = 0.0;
    bool m_gridHorizontal = true;
    bool m_gridVertical = true;
    bool m_threeD = false;
    bool m_blueScale = false;
    double m_depthX = 6.0;
    double m_depthY = 3.0;
    bool m_fillPlotArea = false;
    QPixmap m_backgroundImage;
    int m_backgroundImageStyle = CENTERED;

    // Drawing buffers.
    QPixmap m_pixmap;
    QPixmap m_highlightPixmap;
    int m_highlightedCurve = -1;
    int m_highlightDrawCount = 0;
    QTimer* m_refreshTimer = nullptr;
    // A redraw asked for while the plot's tab was not shown.
    bool m_drawWhenShown = false;
    // Laid out but not painted since (see refreshPixmap).
    bool m_paintOwed = false;
    // A queued paint of an owed paint is on its way.
    bool m_paintQueued = false;
    int m_drawBatchDepth = 0;

    // Labels, panels and overlays.
    ActionLabel* m_title = nullptr;
    ActionLabel* m_xLabel = nullptr;
    RotLabel* m_yLabel = nullptr;
    ActionLabel* m_footnote = nullptr;
    // What the layout last reported of the footnote, and the footnote the
    // user gave that has not yet been said hidden.
    enum class FootnoteState { Shown, Blank, UnderLegend, UnderMarkerTable };
    FootnoteState m_footnoteState = FootnoteState::Shown;
    QString m_footnoteToSay;
    void reportFootnote(FootnoteState now);
    QLabel* m_coordLabel = nullptr;
    QPointer<QLabel> m_message;
    QTimer* m_messageTimer = nullptr;
    PlotDiag* m_legend = nullptr;
    PlotDiag* m_markerTable = nullptr;
    // The curve identification panel has no parent widget; the plot owns it.
    CurveIDPanel* m_curveIdPanel = nullptr;
    std::map<int, Rgb> m_curveIdPanelColours; // the line colours it was filled with
    ActionCircle* m_snapCircle = nullptr;
    std::vector<ActionLabel*> m_customLabels;
    // The annotation tables: top-level windows without parent, created on
    // first use, deleted when the plot is cleared or destroyed. Deleting the
    // arrow table deletes its arrows; the custom labels are the plot's own.
    Labeler* m_labeler = nullptr;
    ArrowTable* m_arrowTable = nullptr;
    std::vector<PointAnnotation> m_annotations;

    // Markers (plotter_markers.cpp). The widgets are children of the plot,
    // deleted when their marker or difference goes.
    std::map<int, MarkerRecord> m_markers;
    std::map<int, std::pair<int, int>> m_markerDiffs;
    std::vector<MarkerWidget*> m_markerWidgets;
    std::vector<MarkerDiffWidget*> m_markerDiffWidgets;
    int m_nextMarkerNumber = 1;
    // Difference numbers are unique in the process: never reset.
    static int s_nextMarkerDiffNumber;

    // Mouse tools (plotter_mouse.cpp).
    int m_mouseMode = 0;
    std::map<int, ModeCursor> m_modeCursors;
    bool m_rubberBandShown = false;
    QRect m_rubberBand;
    QRect m_modeImageRect;
    QPoint m_panOrigin;
    bool m_readoutXY = false;
    bool m_readoutDateY = false;
    bool m_readoutDateXY = false;
    bool m_snapToCurve = false;
    // The curve the readout snaps to, by id (-1 none): a removed curve
    // simply stops the snap.
    int m_snapCurveId = -1;
    // Nearest-point search over the snap curve, rebuilt after each redraw.
    std::shared_ptr<NearestPointIndex> m_snapIndex;
    // The window whose moves a floating legend follows.
    QPointer<QWidget> m_watchedWindow;

    // Drawing keeps only what can change the picture (see curveraster.h);
    // false draws every segment and symbol (for comparisons).
    bool m_reduceDrawing = true;
    // The line paths of the curve being drawn, kept so that the many
    // redraws of a live plot reuse their memory.
    curveraster::Polylines m_linePaths;
    // The two wide outlines of the frame around a filled plot area.
    fastlines::WideOutline m_frameOutlines[2];
    // What the tick labels' layout measured last time.
    mutable ticklabels::YFormatMemo m_yFormats;
    TextStamps m_tickLabelStamps;                       // the labels' texts, laid out
    std::vector<DrawnTickLabel> m_drawnTickLabels[2];   // x, y
    mutable ticklabels::TextWidths m_marginLabelWidths; // for the margins
    // The date-range check of the x values runs until it fails once in a redraw.
    bool m_mjdRangeTestOn = true;

    // The points each curve's logarithmic axes leave out, as last told to
    // the transcript: said again only when that changes.
    std::map<int, logleftout::Count> m_logLeftOutSaid;
    void sayLogLeftOut();

    // Live data.
    bool m_liveData = false;
    bool m_mjdInRange = false;
    bool m_autoConvertMjdLive = true;

    // Live rate meter: the clock starts with the first live batch; the rate
    // is a smoothed number of points per second.
    std::optional<QElapsedTimer> m_rateClock;
    // Milliseconds of the rate meter's clock; tests put a fake clock here.
    std::function<qint64()> m_rateClockSource;
    qint64 m_rateLastMs = 0;
    quint64 m_ratePointCount = 0;
    double m_pointRate = 0.0;

    // The arithmetic command dialog while it is open.
    QPointer<CommandDialog> m_arithDialog;

    // The Allan-deviation engines that deliver results to this plot. The
    // plot owns them; each goes when its DONE event has been handled, and
    // the destructor cancels, waits for and deletes those still running.
    std::vector<AdevThread*> m_adevThreads;
    // The noise generator's dialog, made on first use; it keeps its entries.
    NoiseGenDiag* m_noiseDialog = nullptr;
    // The expression workers delivering to this plot; owned the same way.
    std::vector<ExpressionThread*> m_expressionThreads;
    // The fits running on workers for this plot (plotter_fits.cpp): made
    // with the first, a child of the plot.
    FitRuns* m_fitRuns = nullptr;
    friend int runningFits(const Plotter& plot);
    friend void waitForFits(Plotter& plot);
    QString m_outputPath;

private:
    // The Allan-deviation engine events (plotter_events.cpp).
    void adevResult(AdevUpdateEvent* event);
    void adevProgress(AdevUpdateEvent* event);
    void adevDone(AdevUpdateEvent* event);
    // The steps of drawAxes (plotter_axes.cpp).
    struct AxesPass;
    void drawXAxis(const AxesPass& a);
    void drawLogXAxis(const AxesPass& a);
    void drawYAxis(const AxesPass& a);
    // Where the labels go: one box per label of the ticks in range (x and
    // y), base and exponent boxes per labelled decade (logarithmic axes).
    struct PlacedLabel {
        int tick;
        QString text;
        QRect box;
    };
    std::vector<PlacedLabel> placeXLabels(const std::vector<double>& values, const QStringList& labels) const;
    bool xLabelsKeepApart(const std::vector<double>& values, const QStringList& labels) const;
    std::vector<PlacedLabel> placeYLabels(const AxisTicks& t, char format, int precision) const;
    struct PlacedDecade {
        int decade;
        int pixel; // of its grid line
        QRect base, exponent;
    };
    std::vector<PlacedDecade> placeDecades(int axis, int stride) const;
    bool timeOfDayAxis() const;
    void drawLogYAxis(const AxesPass& a);
    void drawDecadeLabels(QPainter& p, int axis);
    void drawFrame(const AxesPass& a);
    // Shared parts of the drawing.
    bool curveMapping(curveraster::Mapping& m, int place, int curveCount) const;
    QColor curveColor(const CurveData& c, int place, int curveCount) const;
    // A curve's line paths found before its drawing (see lineWalksSideBySide).
    struct CurveLine;
    void drawOneCurve(QPainter& painter, const CurveData& c, int place, int curveCount, int barSlot,
                      const QColor& colour, bool oddPhase, bool highlight, bool* mjdSeen,
                      const CurveLine* found = nullptr);
    // The line paths of every curve drawn as a line, found side by side when
    // together they are large (by index in m_curves; none where the drawing
    // finds them).
    std::vector<std::optional<CurveLine>> lineWalksSideBySide() const;
    // The steps of drawOneCurve (plotter_drawcurves.cpp).
    struct CurveLook;
    struct ColumnBars;
    CurveLook curveLook(const CurveData& c, const QColor& colour, bool oddPhase, bool highlight) const;
    // The outline of a curve's symbols of that diameter.
    QPen curveSymbolPen(const CurveLook& look, int diameter) const;
    // The row of the bars' floor in force.
    std::optional<int> barFloorRow() const;
    void drawBinBars(QPainter& painter, const CurveData& c, const curveraster::Mapping& m, int slot, int slotCount,
                     const CurveLook& look);
    // False when no point has a pixel.
    bool columnBars(const CurveData& c, const curveraster::Mapping& m, int curveCount, int barSlot,
                    const CurveLook& look, curveraster::PassInfo* info, ColumnBars& bars) const;
    void drawColumnBarLines(QPainter& painter, const ColumnBars& bars, const CurveLook& look);
    void drawColumnBarSymbols(QPainter& painter, const ColumnBars& bars, const CurveLook& look);
    void drawCurveLine(QPainter& painter, const CurveData& c, const curveraster::Mapping& m, const QColor& colour,
                       curveraster::PassInfo* info, const CurveLine* found);
    void drawCurveSymbols(QPainter& painter, const CurveData& c, const curveraster::Mapping& m,
                          const CurveLook& look, curveraster::PassInfo* info);
    // The options of a curve's drawing: the plot area inside the frame,
    // extended by margin pixels.
    curveraster::Options curveOptions(int margin) const;
    // The pen of a curve's line in that colour.
    QPen curveLinePen(const QColor& colour) const;
    // The date-range test after a curve's drawing looked at its x values.
    void noteDateRange(const curveraster::PassInfo& info, bool* mjdSeen);
    void composeInto(QPainter& painter, bool fillOutside);
    // The redraw of refreshPixmap(), also for a plot that is not shown.
    void drawPixmapNow();
    // The two halves of a redraw: the layout of labels, margins, markers
    // and panels (false while a highlight blinks, which it drew), and the
    // painting of the pixmap.
    bool layOut();
    void paintNow();
    void layOutOwingPaint();
    // Paints an owed paint before the next paint of the window: the
    // several resizes of one layout pass paint once.
    void paintBeforeNextPaint();
    // Not shown, in a window of which it is a part (a plot that is a
    // window of its own draws as if shown).
    bool hiddenInWindow() const { return !isVisible() && window() != this; }
    void widenFor3D();
    void restoreCache(const CurveMap& source, const std::map<int, QString>& titles);
    // The legend sample of a curve: a line sample when its line shows (a
    // light band when only its points show) and a point circle when its
    // points show.
    static int legendStyleOf(const Zavozi::CurveAttributes& a);
    // What undo is about to do, said when it is done: "Undo restored C2;
    // brought back C5; removed C7."
    QString undoText() const;
    bool takeCache(CurveMap& target, std::map<int, QString>& titles);
    void emitZoomState(int state);
    // The prompts and setting of promptDomain/promptRange and the tick
    // granularities, by axis (0 x, 1 y).
    void promptAxisRange(int axis);
    void setTickGranularity(int axis, double g);
    // Markers: shared geometry of placement and differences.
    struct MarkerFrame;
    MarkerFrame markerFrame() const;
    // Moves the marker labels apart and off the marker lines.
    void arrangeMarkerLabels();
    void setMarkerValueText(MarkerWidget* w, const MarkerRecord& m) const;
    double viewBoundToData(int axis, double bound) const;
    // Deletes every marker and difference widget.
    void deleteMarkerWidgets();
    // Adding a marker of an orientation (0 vertical, 1 horizontal).
    void addMarker(int orientation, const double* position, bool redraw);
    // Asks for marker numbers (the all-markers entry is number 0).
    std::vector<int> promptMarkers(const QString& title, int minSelected, int maxSelected, bool offerAll,
                                   bool* accepted);
    // Mouse tools: under SET switches tool `which` on (or every tool off);
    // tells whether `which` is in force.
    bool mouseMode(int which, bool on, SETGET mode);
    void buildModeCursors();
    void selectDataInRect(const QRect& band);
    // Wheel and keys: shifts the range in force of one axis by a number of
    // tick steps and recomputes its ticks.
    void scrollAxis(int axis, double steps);
    double depthX() const;
    double depthY() const;

    // The rotation dialog; emits the rotation command it composes.
    void promptRotation();

    // The legend entry of a curve title, and the legend's size and showing.
    void placeCurveTitle(int index, const QString& title);
    void layOutLegend();
    // The legend of a result plot names each of its curves under its own id
    // and nothing else: the texts given, else the source's text for the id.
    void nameResultCurves(const std::map<int, QString>& texts, const Plotter& source);

    // Plot widget II helpers.
    void connectPanels();
    qint64 rateClockMs() const;
    bool pickColour(QColor& colour);
    void setCurveColour(int id, Rgb Zavozi::CurveAttributes::*which, Rgb colour);
    IdArray runCurveSelector(int minSelected, int maxSelected, bool offerAll, bool* accepted, const QString& title);

    // In-place transforms (plotter_transforms.cpp): the listed curves (or,
    // without a list, every curve or the user's choice) each go through
    // change(id, curve), which gives the curve's new values or none to
    // leave it as it is; the automatic undo copy is taken before the first
    // change. False when no curve changed (cancelled, nothing to change, or
    // failed). The title names the tool in the curve prompt.
    template <typename Change>
    bool transformCurves(const IdArray* ids, bool everyCurve, Change change, const QString& title = QString());
    void cumulativeSumOf(const IdArray* ids);
    // Says how many values of curve id an operation (its word: "arithmetic",
    // "csum") made too large for a number; nothing for none.
    void warnTooLarge(const QString& operation, std::size_t count, int id);
    void differentiateOf(const IdArray* ids);
    void integrateOf(const IdArray* ids);
    void ndiffOf(int order, const IdArray* ids);
    void unwrapOf(double phase, const IdArray* ids);
    // Time-interval and fractional-frequency conversions (plotter_timeconv.cpp).
    void timeintToFracfreqOf(const IdArray* ids);
    void fracFreqToTimeIntOf(const IdArray* ids);
    // Whether x counts as days (Modified Julian Dates); asks when the x
    // values look like dates but the label does not say so.
    bool xCountsAsDays();
    // Analyses II helpers.
    // False, after an error line naming the curve, when the plot has no
    // curves or one of them (of ids, when given) has fewer than minPoints
    // points or, with finiteY, a y value that is not a finite number.
    bool usableForAnalysis(int minPoints, bool finiteY = false, const std::vector<int>& ids = {});
    // A warning for each curve whose x values are not evenly spaced (for
    // each of the curves `uneven` names).
    void warnUnevenSpacing();
    void warnUnevenSpacing(const std::vector<int>& uneven);
    void correlateTwoCurves(bool convolve);
    void smoothCurves(int n, const IdArray* ids, bool overlay);
    // The averaging frame: the curve choice, the undo copy, one result per
    // chosen curve (none when average gives nothing), titles with overlay.
    void averageCurves(bool overlay,
                       const std::function<std::optional<std::vector<double>>(const CurveData&)>& average,
                       const QString& title);
    void fitCurves(int order, const QString& word, const IdArray* ids);
};
