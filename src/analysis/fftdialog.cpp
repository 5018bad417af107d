/*
 * Builds and runs the FFT configuration dialog and turns its fields into FftSettings. The period
 * and rate edits feed each other through their textChanged slots, each writing the reciprocal into
 * the other under a QSignalBlocker so the pair never loops. Each slot that changes a field ends in
 * updateOk, which recomputes reason(), greys OK and shows the reason beneath it. The total point
 * count and the slice count together give the read-only points per slice. promptFftSettings fills
 * the dialog, runs it through the prompter and reports whether the answers are usable.
 */
#include "analysis/fftdialog.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cfloat>
#include <cmath>

#include "core/linearfilter.h"
#include "core/specialsymbols.h"
#include "core/markupbounds.h"
#include "platform/prompter.h"

namespace {

// Accepts any double in scientific notation with up to 100 decimals, read in the C locale so the
// decimal separator is a point whatever the user's locale; the validator is owned by parent.
QDoubleValidator* numberValidator(QObject* parent)
{
    auto* v = new QDoubleValidator(-DBL_MAX, DBL_MAX, 100, parent);
    v->setLocale(QLocale::c());
    v->setNotation(QDoubleValidator::ScientificNotation);
    return v;
}

// A missing edit (the carrier field outside phase noise) counts as acceptable. validate() may
// modify its arguments, so the text is copied first; an empty field is Intermediate, not
// Acceptable, and so fails here.
bool acceptable(const QLineEdit* edit)
{
    if (!edit)
        return true;
    QString text = edit->text();
    int pos = 0;
    return edit->validator()->validate(text, pos) == QValidator::Acceptable;
}

// A group box whose captions stand above their fields.
QVBoxLayout* addGroup(QVBoxLayout* outer, QWidget* parent, const QString& title)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    outer->addWidget(box);
    return layout;
}

// The carrier section is added only for phase noise; special symbols are replaced over the whole
// text before the constructor stores it in m_helpText.
QString helpText(bool phaseNoise)
{
    QString t = QStringLiteral("<u>FFT Options Dialog</u><br><br>");
    if (phaseNoise)
        t += QStringLiteral("<b>Carrier Frequency:<br></b>"
                            " Enter the center (carrier) frequency of the oscillator.<br>"
                            " This option is only available for Phase Noise plots.<br><br>");
    t += QStringLiteral(
        "<b>Sample Interval:<br></b>"
        " Enter the data sample period (/tau) in seconds, or the data sample rate<br>"
        " in the appropriate box.<br>"
        " The \"Sample Period\" and \"Sample Rate\" boxes are reciprocals. Entering a<br>"
        " value into one of them will automatically set the other.<br><br>"
        "<b>Averaging:<br></b>"
        " Enter the number of sets into which the data should be divided. The FFT will<br>"
        " be operated on each set, averaged, and then plotted as a single set.<br>"
        " The total number of FFT points used for each set will be displayed in<br>"
        " the \"Pnts per slice\" box.<br><br>"
        "<b>FFT Windowing:<br></b>"
        " Window weighting functions are commonly used in FFT analysis to reduce the <br>"
        " effects of spectral leakage, typical of transforms of finite-length data<br>"
        " sequences. KRO provides the most commonly used windows.<br>");
    return replaceSpecialSymbols(t);
}

// Ten significant digits; text that does not parse reads as 0, whose reciprocal prints as "inf",
// and reason() rejects that in the other field.
QString reciprocalText(const QString& text) { return QString::number(1.0 / text.toDouble(), 'g', 10); }

} // namespace

// Every change of the embedded line edit's text goes to textChanged, which re-emits valueChanged
// from the text itself.
SpinBoxSlices::SpinBoxSlices(QWidget* parent) : QSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinBoxSlices::textChanged);
}

// The value is taken from the text as it stands; on_updatePntsPerSlice turns anything below 1 into
// 0 points per slice, which reason() rejects.
void SpinBoxSlices::textChanged()
{
    // The text counts as soon as it is typed, not only when editing ends.
    Q_EMIT valueChanged(valueFromText(cleanText()));
}

FFTInputDialog::FFTInputDialog(bool phaseNoise, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("FFT Configuration"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(7, 7, 7, 7);
    outer->setSpacing(7);

    // Only phase noise creates the carrier group; otherwise m_carrierEdit stays null and both
    // reason() and settings() skip it.
    if (phaseNoise) {
        QVBoxLayout* g = addGroup(outer, this, tr("Carrier Frequency"));
        g->addWidget(new QLabel(tr("Enter Freq (Hz): "), this));
        m_carrierEdit = new QLineEdit(QStringLiteral("10e6"), this);
        m_carrierEdit->setValidator(numberValidator(m_carrierEdit));
        g->addWidget(m_carrierEdit);
        connect(m_carrierEdit, &QLineEdit::textChanged, this, &FFTInputDialog::on_carfrqChanged);
    }

    QVBoxLayout* interval = addGroup(outer, this, tr("Sample Interval"));
    interval->addWidget(new QLabel(tr("Sample Period (s): "), this));
    m_periodEdit = new QLineEdit(this);
    m_periodEdit->setValidator(numberValidator(m_periodEdit));
    interval->addWidget(m_periodEdit);
    interval->addWidget(new QLabel(tr("Sample Rate (Hz): "), this));
    m_rateEdit = new QLineEdit(this);
    m_rateEdit->setValidator(numberValidator(m_rateEdit));
    interval->addWidget(m_rateEdit);
    connect(m_periodEdit, &QLineEdit::textChanged, this, &FFTInputDialog::on_periodChanged);
    connect(m_rateEdit, &QLineEdit::textChanged, this, &FFTInputDialog::on_rateChanged);

    QVBoxLayout* averaging = addGroup(outer, this, tr("Averaging"));
    averaging->addWidget(new QLabel(tr("Number Of Slices: "), this));
    m_slicesSpin = new SpinBoxSlices(this);
    // At least one slice, so the default of 1 uses all points in one set.
    m_slicesSpin->setRange(1, 2147483647);
    m_slicesSpin->setSingleStep(1);
    m_slicesSpin->setValue(1);
    averaging->addWidget(m_slicesSpin);
    averaging->addWidget(new QLabel(tr("Pnts Per Slice: "), this));
    m_pointsEdit = new QLineEdit(this);
    m_pointsEdit->setReadOnly(true);
    averaging->addWidget(m_pointsEdit);
    connect(m_slicesSpin, &QSpinBox::valueChanged, this, &FFTInputDialog::on_updatePntsPerSlice);

    QVBoxLayout* windowing = addGroup(outer, this, tr("FFT Windowing: "));
    windowing->addWidget(new QLabel(tr("Windows: "), this));
    m_windowCombo = new QComboBox(this);
    m_windowCombo->addItems({QStringLiteral("Bartlett"), QStringLiteral("Blackman"), QStringLiteral("Boxcar"),
                             QStringLiteral("Hamming"), QStringLiteral("Hanning"), QStringLiteral("Welch")});
    // Index 3 is Hamming in the list above, the same default window as FftSettings.
    m_windowCombo->setCurrentIndex(3);
    windowing->addWidget(m_windowCombo);

    m_reasonLabel = new QLabel(this);
    // Plain text so a reason is never read as rich text.
    m_reasonLabel->setTextFormat(Qt::PlainText);
    m_reasonLabel->setWordWrap(true);
    m_reasonLabel->setObjectName(QStringLiteral("reason"));
    outer->addWidget(m_reasonLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* help = new QPushButton(tr("Help"), this);
    help->setAutoDefault(false);
    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    // OK and Cancel share the larger of their two size hints so they line up; Help keeps its own
    // size.
    const QSize a = m_okButton->sizeHint(), b = cancel->sizeHint();
    const QSize common(std::max(a.width(), b.width()), std::max(a.height(), b.height()));
    m_okButton->setFixedSize(common);
    cancel->setFixedSize(common);
    buttons->addWidget(help);
    buttons->addWidget(m_okButton);
    buttons->addWidget(cancel);
    outer->addLayout(buttons, 2);
    connect(help, &QPushButton::clicked, this, &FFTInputDialog::on_showHelp);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_helpText = helpText(phaseNoise);
    // At least 400 pixels wide. updateOk runs here with both interval fields still empty, so OK
    // starts greyed until setSamplePeriod fills them.
    resize(std::max(400, sizeHint().width()), sizeHint().height());
    updateOk();
}

bool FFTInputDialog::validate() const { return reason().isEmpty(); }

// Returns the first failure in this order: period and rate parse, carrier parses, rate positive
// and finite, points per slice at least 2. The derived rate is tested, so a period of -0.001 puts
// -1000 in the rate field and fails here.
QString FFTInputDialog::reason() const
{
    if (!acceptable(m_periodEdit) || !acceptable(m_rateEdit))
        return tr("The sample period and rate must be numbers.");
    if (!acceptable(m_carrierEdit))
        return tr("The carrier frequency must be a number.");
    // A rate of 0, below 0 or infinite gives no spectrum; nor does a slice of
    // fewer than two points.
    const double rate = m_rateEdit->text().toDouble();
    if (!(rate > 0 && std::isfinite(rate))) {
        QString why = tr("The sample period must be a number above 0.");
        // m_givenPeriod is the value the caller passed, so the note about backwards x appears only
        // when that was negative, even after the user retyped the field.
        if (m_givenPeriod < 0)
            why += QLatin1Char(' ')
                   + tr("The x values of the curves run backwards, so their spacing gave a negative period; "
                        "\"sort\" puts the points in the order of x.");
        return why;
    }
    // Example: 1000 points in 600 slices leaves 1 point per slice, so the message suggests at most
    // 1000 / 2 = 500 slices.
    if (m_pointsEdit->text().toLongLong() < 2)
        return m_totalPoints < 2 ? tr("A spectrum needs at least 2 points.")
                                 : tr("Each slice needs at least 2 points: choose at most %1 slices.")
                                       .arg(m_totalPoints / 2);
    return {};
}

void FFTInputDialog::updateOk()
{
    const QString why = reason();
    m_okButton->setEnabled(why.isEmpty());
    m_reasonLabel->setText(why);
    // Hidden when empty so the label takes no room.
    m_reasonLabel->setVisible(!why.isEmpty());
}

void FFTInputDialog::on_periodChanged(const QString& text)
{
    {
        // Blocking stops the rate edit's textChanged from calling on_rateChanged, which would
        // rewrite the period field while the user is typing in it.
        const QSignalBlocker quiet(m_rateEdit);
        m_rateEdit->setText(reciprocalText(text));
    }
    updateOk();
}

void FFTInputDialog::on_rateChanged(const QString& text)
{
    {
        const QSignalBlocker quiet(m_periodEdit);
        m_periodEdit->setText(reciprocalText(text));
    }
    updateOk();
}

void FFTInputDialog::on_carfrqChanged(const QString&) { updateOk(); }

void FFTInputDialog::on_updatePntsPerSlice(int slices)
{
    // Truncates toward zero: 1000 points in 3 slices shows 333.
    const double per = slices > 0 ? static_cast<double>(m_totalPoints) / slices : 0.0;
    m_pointsEdit->setText(QString::number(static_cast<long long>(std::trunc(per))));
    updateOk();
}

void FFTInputDialog::on_showHelp() { kro::prompter().information(this, tr("Help"), kro::ownHelpText(m_helpText)); }

// Must be called for the points-per-slice field to reflect count; it reuses the current slice
// count.
void FFTInputDialog::setTotalPoints(int count)
{
    m_totalPoints = count;
    on_updatePntsPerSlice(m_slicesSpin->value());
}

// The period text is set with signals blocked and on_periodChanged is then called directly, so the
// rate follows exactly once and updateOk runs with both fields filled.
void FFTInputDialog::setSamplePeriod(double seconds)
{
    m_givenPeriod = seconds;
    const QString text = QString::number(seconds, 'g', 10);
    {
        const QSignalBlocker quiet(m_periodEdit);
        m_periodEdit->setText(text);
    }
    on_periodChanged(text);
}

// sampleRate is recomputed as 1 / period rather than parsed from the rate text, which holds only
// 10 digits; the window value comes from windowFromName on the upper-cased combo text.
FftSettings FFTInputDialog::settings() const
{
    FftSettings s;
    s.slices = m_slicesSpin->value();
    s.samplePeriod = m_periodEdit->text().toDouble();
    if (m_carrierEdit)
        s.carrier = m_carrierEdit->text().toDouble();
    s.sampleRate = 1.0 / s.samplePeriod;
    s.pointsPerSlice = m_pointsEdit->text().toInt(nullptr, 10);
    s.windowName = m_windowCombo->currentText();
    s.window = windowFromName(s.windowName.toUpper().toLatin1().constData());
    return s;
}

// On cancel the default FftSettings is returned. Accepted answers count as usable only with a
// positive finite rate and at least one point per slice; ok may be null.
FftSettings promptFftSettings(int totalPoints, double samplePeriod, bool phaseNoise, bool* ok, QWidget* parent)
{
    FFTInputDialog dialog(phaseNoise, parent);
    dialog.setTotalPoints(totalPoints);
    dialog.setSamplePeriod(samplePeriod);
    const bool accepted = kro::prompter().execDialog(&dialog) == QDialog::Accepted;
    FftSettings s;
    if (accepted)
        s = dialog.settings();
    const bool usable = accepted && s.sampleRate > 0 && std::isfinite(s.sampleRate) && s.pointsPerSlice >= 1;
    if (ok)
        *ok = usable;
    return s;
}
