#pragma once
// Pasting into the program's text editors: Paste, the paste key, a middle
// click and a drop insert the text of what was pasted or dropped, and
// nothing when it holds no text. The toolkit's own insertion (6.4) crashes
// on data without any format, which is what the X11 clipboard hands over
// when nobody owns it, and would put any markup of the data into a
// document unbounded. An editor may refuse a paste it cannot take
// (takesPaste); the text then stays as it was.
#include <QMimeData>
#include <QString>

namespace kro {

// An editable QTextEdit or QPlainTextEdit whose insertions take text only.
template <class Edit>
class TextPaste : public Edit {
public:
    using Edit::Edit;

protected:
    // Whether the editor takes this text where the cursor stands; an editor
    // that refuses it says why itself.
    virtual bool takesPaste(const QString& text)
    {
        Q_UNUSED(text);
        return true;
    }
    bool canInsertFromMimeData(const QMimeData* source) const override { return source && source->hasText(); }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!source || !source->hasText())
            return;
        const QString text = source->text();
        if (text.isEmpty() || !takesPaste(text))
            return;
        this->insertPlainText(text);
        this->ensureCursorVisible();
    }
};

} // namespace kro
