/*
 * Puts the program's prompts on the toolkit's standard dialogs behind the Prompter interface. One
 * prompter is installed at a time, held in a function-local static that starts as the Qt one.
 * installPrompter swaps it and hands back the old one, and prompter() reaches whichever is
 * current. Dialog prompts give std::nullopt when cancelled, and each label and message goes
 * through shownText and shownFormat, so outside text is shown as plain text.
 */
#include "platform/prompter.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>

#include "core/markupbounds.h"

namespace kro {

namespace {

// Built on first use and left default-constructed until setDoublePairDialog replaces it;
// getDoublePair uses it only when it tests true.
DoublePairDialog& doublePairDialog()
{
    static DoublePairDialog dialog;
    return dialog;
}

// Messages and prompts carry names and texts from outside (files, columns,
// servers, hosts): they are plain text, unless the program wrote the whole
// text as markup (isWrittenAsMarkup), escaping what came from outside; such
// markup is shown within the bounds of the toolkit's rich text.
Qt::TextFormat shownFormat(const QString& text)
{
    return kro::isWrittenAsMarkup(text) ? Qt::RichText : Qt::PlainText;
}

// Decided by the same test as shownFormat, so bounded rich text is paired with the RichText format
// and plain text with PlainText.
QString shownText(const QString& text)
{
    return kro::isWrittenAsMarkup(text) ? kro::boundedRichText(text) : text;
}

void prepare(QInputDialog& dialog, const QString& title, const QString& label)
{
    dialog.setWindowTitle(title);
    dialog.setLabelText(shownText(label));
    // QInputDialog has no setting for its label's format, so its label child is found and set
    // directly.
    if (auto* shown = dialog.findChild<QLabel*>())
        shown->setTextFormat(shownFormat(label));
}

class QtPrompter final : public Prompter {
public:
    std::optional<QString> getText(QWidget* parent, const QString& title, const QString& label, const QString& text,
                                   QLineEdit::EchoMode echo) override
    {
        QInputDialog dialog(parent);
        prepare(dialog, title, label);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextEchoMode(echo);
        dialog.setTextValue(text);
        // Closing or cancelling the modal dialog gives std::nullopt, which is distinct from an
        // accepted empty text.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }

    std::optional<int> getInt(QWidget* parent, const QString& title, const QString& label, int value, int min,
                              int max, int step) override
    {
        QInputDialog dialog(parent);
        prepare(dialog, title, label);
        dialog.setInputMode(QInputDialog::IntInput);
        // The range goes in before the value so that the starting value is held within min..max.
        dialog.setIntRange(min, max);
        dialog.setIntValue(value);
        dialog.setIntStep(step);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.intValue();
    }

    std::optional<double> getDouble(QWidget* parent, const QString& title, const QString& label, double value,
                                    double min, double max, int decimals) override
    {
        QInputDialog dialog(parent);
        prepare(dialog, title, label);
        dialog.setInputMode(QInputDialog::DoubleInput);
        // Decimals go in first, so the range and the value are not rounded to the dialog's default
        // number of places.
        dialog.setDoubleDecimals(decimals);
        dialog.setDoubleRange(min, max);
        dialog.setDoubleValue(value);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.doubleValue();
    }

    std::optional<QString> getItem(QWidget* parent, const QString& title, const QString& label,
                                   const QStringList& items, int current, bool editable) override
    {
        QInputDialog dialog(parent);
        prepare(dialog, title, label);
        // Setting items makes the dialog show them as a combo box, so no input mode is set here.
        dialog.setComboBoxItems(items);
        dialog.setComboBoxEditable(editable);
        // An out-of-range current, such as -1, gives an empty preselected text.
        dialog.setTextValue(items.value(current));
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }

    std::optional<std::pair<double, double>> getDoublePair(QWidget* parent, const QString& title,
                                                           const QString& label1, const QString& label2,
                                                           const QString& text, double value, double min,
                                                           double max) override
    {
        if (const DoublePairDialog& dialog = doublePairDialog())
            return dialog(parent, title, label1, label2, text, value, min, max);
        // Without an installed pair dialog, two plain prompts ask in turn, each with its label
        // under text. The second starts at 0.0, both take 8 decimals, and cancelling either one
        // cancels the pair.
        const auto first = getDouble(parent, title, text + QLatin1Char('\n') + label1, value, min, max, 8);
        if (!first)
            return std::nullopt;
        const auto second = getDouble(parent, title, text + QLatin1Char('\n') + label2, 0.0, min, max, 8);
        if (!second)
            return std::nullopt;
        return std::make_pair(*first, *second);
    }

    QMessageBox::StandardButton message(MessageKind kind, QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        // Question is the starting icon, so MessageKind::Question needs no case of its own.
        QMessageBox::Icon icon = QMessageBox::Question;
        switch (kind) {
        case MessageKind::Information:
            icon = QMessageBox::Information;
            break;
        case MessageKind::Warning:
            icon = QMessageBox::Warning;
            break;
        case MessageKind::Critical:
            icon = QMessageBox::Critical;
            break;
        case MessageKind::Question:
            break;
        }
        QMessageBox box(icon, title, shownText(text), buttons, parent);
        box.setTextFormat(shownFormat(text));
        if (defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(defaultButton);
        // A result of -1 from exec is reported as Cancel.
        if (box.exec() == -1)
            return QMessageBox::Cancel;
        // Maps the button actually clicked back to its standard button.
        return box.standardButton(box.clickedButton());
    }

    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                            QString* selectedFilter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter);
    }

    QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                 QString* selectedFilter) override
    {
        return QFileDialog::getOpenFileNames(parent, caption, dir, filter, selectedFilter);
    }

    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                            QString* selectedFilter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
    }

    QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) override
    {
        return QFileDialog::getExistingDirectory(parent, caption, dir);
    }

    std::optional<QColor> getColor(const QColor& initial, QWidget* parent, const QString& title) override
    {
        const QColor c = QColorDialog::getColor(initial, parent, title);
        // The colour dialog gives an invalid colour when cancelled.
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    }

    std::optional<QFont> getFont(const QFont& initial, QWidget* parent, const QString& title) override
    {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, initial, parent, title);
        // ok tells a cancel apart from a chosen font equal to initial, which the returned font
        // alone cannot do.
        return ok ? std::optional<QFont>(f) : std::nullopt;
    }

    QAction* execMenu(QMenu* menu, const QPoint& globalPos) override
    {
        return menu ? menu->exec(globalPos) : nullptr;
    }

    bool execPrintDialog(QPrinter* printer, QWidget* parent) override
    {
        QPrintDialog dialog(printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    // A null dialog counts as rejected, just as execMenu gives null for a null menu.
    int execDialog(QDialog* dialog) override { return dialog ? dialog->exec() : QDialog::Rejected; }
};

std::unique_ptr<Prompter>& installed()
{
    // Created on first use with the Qt prompter.
    static std::unique_ptr<Prompter> current = makeQtPrompter();
    return current;
}

} // namespace

std::unique_ptr<Prompter> makeQtPrompter() { return std::make_unique<QtPrompter>(); }

void setDoublePairDialog(DoublePairDialog dialog) { doublePairDialog() = std::move(dialog); }

Prompter& prompter() { return *installed(); }

std::unique_ptr<Prompter> installPrompter(std::unique_ptr<Prompter> replacement)
{
    std::unique_ptr<Prompter> previous = std::move(installed());
    // A null replacement brings back the Qt prompter, so installed() holds a prompter again once
    // this returns and prompter() can dereference it.
    installed() = replacement ? std::move(replacement) : makeQtPrompter();
    return previous;
}

} // namespace kro
