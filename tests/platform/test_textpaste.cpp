// Text editors that paste text only: the paste key, Paste and drops insert
// the text of the data, and nothing when it has none (the toolkit's own
// insertion crashes on data without any format).
#include "platform/textpaste.h"
#include "support/clipboard.h"

#include <QDropEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>

namespace {

// This typed fixture runs every test below once for QTextEdit and once for QPlainTextEdit.
template <class Edit>
class TextPasteTest : public ::testing::Test {};
using Editors = ::testing::Types<QTextEdit, QPlainTextEdit>;
TYPED_TEST_SUITE(TextPasteTest, Editors);

TYPED_TEST(TextPasteTest, PasteKeyAndPasteInsertTheTextOrNothing)
{
    // The paste is reached two ways: through Ctrl+V in the editor's key handling, and by calling
    // the paste() slot directly.
    const std::function<void(TypeParam&)> ways[] = {
        [](TypeParam& e) { QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier); },
        [](TypeParam& e) { e.paste(); },
    };
    // Every clipboard case is tried with both ways, each on a fresh editor, so one case's undo
    // history cannot leak into the next.
    for (const auto& clip : kro::test::kClipboardCases) {
        for (const auto& paste : ways) {
            SCOPED_TRACE(clip.name);
            kro::TextPaste<TypeParam> edit;
            edit.setPlainText("ab");
            edit.moveCursor(QTextCursor::End);
            kro::test::fillClipboard(clip.holds);
            paste(edit);
            EXPECT_EQ(edit.toPlainText(), "ab" + clip.pastedText);
            // An undo step exists only when text was inserted, so pasting data without text
            // records no edit at all.
            EXPECT_EQ(edit.document()->isUndoAvailable(), !clip.pastedText.isEmpty());
        }
    }
}

// Data without text is refused at drag-enter and inserts nothing when dropped, while data with
// text is inserted.
TYPED_TEST(TextPasteTest, DropsInsertTheirText)
{
    kro::TextPaste<TypeParam> edit;
    edit.resize(200, 100);
    QMimeData withText;
    withText.setText("dropped");
    QMimeData none;
    // The empty data goes first, so its drop must insert nothing and must not crash. The later
    // text drop then makes up the whole content.
    for (QMimeData* data : {&none, &withText}) {
        const QPointF at(5, 5);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), data == &withText);
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.viewport(), &drop);
    }
    EXPECT_EQ(edit.toPlainText(), "dropped");
}

} // namespace
