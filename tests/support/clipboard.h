#pragma once
// The clipboard states a paste meets, for tests of the editors' Paste.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QString>

namespace kro::test {

enum class ClipboardHolds {
    Text,     // "pasted"
    Nothing,  // emptied
    NoFormat, // data without any format: the X11 clipboard when nobody owns it
    RichText, // "<b>bold</b>" with its text "bold"
};

struct ClipboardCase {
    const char* name;
    ClipboardHolds holds;
    QString pastedText; // what a paste inserts
};

inline const ClipboardCase kClipboardCases[] = {
    {"text", ClipboardHolds::Text, QStringLiteral("pasted")},
    {"nothing", ClipboardHolds::Nothing, QString()},
    {"data without a format", ClipboardHolds::NoFormat, QString()},
    {"rich text", ClipboardHolds::RichText, QStringLiteral("bold")},
};

inline void fillClipboard(ClipboardHolds holds)
{
    QClipboard* clipboard = QApplication::clipboard();
    switch (holds) {
    case ClipboardHolds::Text: clipboard->setText(QStringLiteral("pasted")); break;
    case ClipboardHolds::Nothing: clipboard->clear(); break;
    case ClipboardHolds::NoFormat: clipboard->setMimeData(new QMimeData); break;
    case ClipboardHolds::RichText: {
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<b>bold</b>"));
        data->setText(QStringLiteral("bold"));
        clipboard->setMimeData(data);
        break;
    }
    }
}

} // namespace kro::test
