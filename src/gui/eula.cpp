/*
 * Builds the modal agreement dialog and decides whether it has to be shown. The constructor stacks
 * an optional plain-text reason label, a read-only browser filled with the HTML from
 * agreementText, and a centred row of Accept and Decline buttons wired to the dialog's accept and
 * reject. acceptedOnce is the entry point. It compares the stored "eula" setting with the given
 * version and runs the dialog through the prompter only when they differ. It writes the version
 * back only after acceptance, so a declined or dismissed dialog leaves the setting as it was and
 * the question comes again on the next call.
 */
#include "gui/eula.h"

#include "core/settings.h"
#include "platform/embeddedimages.h"
#include "platform/prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

// The dialog has no parent, so it is a top-level window of its own. m_text is created in the
// initializer with the dialog as its Qt parent, so it is deleted with the dialog.
EULA::EULA(const QString& reason) : QDialog(nullptr), m_text(new QTextBrowser(this))
{
    setModal(true);
    setObjectName(QStringLiteral("End User License Agreement"));
    setWindowTitle(tr("End User License Agreement"));
    setWindowIcon(embeddedIcon(QStringLiteral("kro.png")));

    m_text->setReadOnly(true);
    m_text->setMinimumSize(600, 480);
    // The whole agreement is built once, when the dialog is made. Being read-only, the browser
    // lets the user scroll and select the text but not edit it.
    m_text->setHtml(agreementText());

    m_accept = new QPushButton(tr("Accept"), this);
    m_decline = new QPushButton(tr("Decline"), this);
    auto* row = new QHBoxLayout;
    // Stretches on both sides centre the two buttons, which sit 5 pixels apart.
    row->addStretch();
    row->addWidget(m_accept);
    row->addSpacing(5);
    row->addWidget(m_decline);
    row->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    // The label is added to the vertical layout before the browser, so the reason appears above
    // the agreement. With no reason, only the browser and the button row are added.
    if (!reason.isEmpty()) {
        // Paths and the system's words are shown as they are, never as markup.
        m_reason = new QLabel(tr("The agreement is asked because of what the start found in the settings file, "
                                 "which keeps it:\n%1")
                                  .arg(reason),
                              this);
        m_reason->setObjectName(QStringLiteral("reason"));
        m_reason->setTextFormat(Qt::PlainText);
        m_reason->setWordWrap(true);
        m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(m_reason);
    }
    layout->addWidget(m_text);
    layout->addLayout(row);

    // Accept ends exec with QDialog::Accepted and Decline with Rejected. Escape also rejects,
    // through QDialog's default handling.
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_decline, &QPushButton::clicked, this, &QDialog::reject);
}

QString EULA::agreementText()
{
    struct Article {
        const char* heading;
        const char* text;
    };
    // A static table of heading and body text; its order gives the article numbers.
    static const Article articles[] = {
        {"Grant of licence",
         "You may install and use this software on any number of computers for your own work, "
         "including commercial and scientific work."},
        {"Intellectual property",
         "The software, its documentation and its images remain the property of their authors. "
         "This agreement grants a right of use; it transfers no ownership."},
        {"Transfer",
         "You may pass the software on to others, provided this agreement goes with it and "
         "the recipient accepts it."},
        {"Reverse engineering",
         "Nothing in this agreement restricts you from studying how the software works, to the "
         "extent that the law applicable to you permits it."},
        {"Support services",
         "Support, when offered, is given on a best-effort basis. Problems and questions are "
         "welcome on the KRO issue tracker."},
        {"Termination",
         "This licence ends when you fail to comply with it. You then stop using the software "
         "and delete your copies."},
        {"Refund policy",
         "The software is provided without charge; no payment is due and no refund is owed."},
        {"Miscellaneous",
         "If a provision of this agreement is held unenforceable, the remaining provisions stay "
         "in force."},
        {"No warranties",
         "The software is provided \"as is\", without warranty of any kind, express or implied, "
         "including fitness for a particular purpose. Check your results."},
        {"Limitation of liability",
         "The authors are not liable for any damage arising from the use of the software, "
         "including the loss of data or of measurement results."},
        {"Governing law and entire agreement",
         "This agreement is governed by the law that applies where you use the software. It is "
         "the entire agreement between you and the authors about the software."},
        {"Contact information",
         "Questions about this agreement and reports of problems go to the KRO issue tracker."},
    };
    QString html = QStringLiteral(
        "<html><head><style type=\"text/css\">"
        "@page { size: 595.3pt 841.9pt; margin: 72pt 72pt 72pt 72pt; }"
        "body { font-family: Courier, monospace; font-size: 12pt; color: black; text-align: justify; }"
        "p.title { font-weight: bold; text-align: center; margin-bottom: 12pt; }"
        "p.line { margin: 0; }"
        "p.par { margin-top: 6pt; margin-bottom: 6pt; }"
        "p.article { font-weight: bold; margin-top: 12pt; margin-bottom: 0; }"
        "</style></head><body>"
        "<p class=\"title\">KRO END USER LICENSE AGREEMENT</p>"
        "<p class=\"line\">Please read this agreement before using KRO.</p>"
        "<p class=\"line\">By choosing Accept you agree to its terms.</p>");
    // Numbering starts at 1 and follows the table, so with its twelve entries the last heading
    // reads "12. Contact information".
    int n = 1;
    for (const Article& a : articles) {
        // The .arg(n++) call fills %1 first. The two-string arg then fills %2 and %3 in one pass,
        // so a % sign inside a translation is not taken for a later placeholder. Heading and body
        // are translated and then HTML-escaped, so quotes and ampersands show as written.
        html += QStringLiteral("<p class=\"article\">%1. %2</p><p class=\"par\">%3</p>")
                    .arg(n++)
                    .arg(tr(a.heading).toHtmlEscaped(), tr(a.text).toHtmlEscaped());
    }
    html += QStringLiteral("</body></html>");
    return html;
}

bool EULA::acceptedOnce(const QString& version, const QString& reason)
{
    // A stored value equal to version skips the dialog; any other stored value shows it.
    if (getEula() == version)
        return true;
    // The dialog is a local object, so it lives only as long as execDialog runs with it.
    EULA eula(reason);
    if (kro::prompter().execDialog(&eula) != QDialog::Accepted)
        return false;
    // Stored only after acceptance; a decline returns false and leaves the setting untouched.
    writeSetting(QStringLiteral("eula"), version);
    return true;
}
