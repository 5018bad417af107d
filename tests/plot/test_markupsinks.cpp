// Markup that names a pipe, in every spelling, through each place of a plot
// that shows text: labels refuse it, messages show it as written, and the
// label designer never reads it, checked or not.
#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "plot/actionlabel.h"
#include "plot/labeldesigner.h"
#include "plot_fixture.h"
#include "support/markuptraps.h"
#include "support/prompts.h"

namespace {

using kro::test::HostileMarkup;
using kro::test::PipeTrap;

TEST(PlotMarkup, LabelsRefuseMarkupThatNamesAPipe)
{
    PipeTrap trap;
    kro::test::CurrentFolder inTrapFolder(trap.folder());
    kro::test::RecordingResourceRule recorder;
    QWidget home;
    home.resize(400, 200);
    home.show();
    ActionLabel label(QString(), &home);
    label.show();
    QSignalSpy refused(&label, &ActionLabel::markupRefused);
    for (const HostileMarkup& m : kro::test::hostileMarkups(trap)) {
        SCOPED_TRACE(m.name);
        const qsizetype before = refused.count();
        label.setText(m.text);
        label.grab();
        ASSERT_EQ(refused.count(), before + 1);
        EXPECT_TRUE(refused.last().at(0).toString().startsWith("The markup names ")) << refused.last().at(0).toString().toStdString();
        EXPECT_FALSE(label.storedText().contains('<')) << label.storedText().toStdString();
        EXPECT_EQ(trap.openings(), 0);
    }
    EXPECT_TRUE(recorder.asked().isEmpty()) << recorder.asked().join(' ').toStdString();
}

TEST(PlotMarkup, MessagesShowAHostsTextAsWritten)
{
    PipeTrap trap;
    kro::test::CurrentFolder inTrapFolder(trap.folder());
    auto plot = plottest::makePlot();
    for (const HostileMarkup& m : kro::test::hostileMarkups(trap)) {
        SCOPED_TRACE(m.name);
        plot->showMessage(m.text, 5);
        QLabel* message = plot->messageOverlay();
        ASSERT_TRUE(message);
        message->grab();
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        EXPECT_EQ(message->text(), m.text);
    }
    EXPECT_EQ(trap.openings(), 0);
}

TEST(PlotMarkup, TheLabelDesignerNeverReadsAPipe)
{
    PipeTrap trap;
    kro::test::CurrentFolder inTrapFolder(trap.folder());
    QWidget home;
    auto* label = new ActionLabel(QString(), &home);
    auto* designer = new LabelDesigner(label);
    designer->show();
    const std::vector<HostileMarkup> markups = kro::test::hostileMarkups(trap);
    kro::test::ScriptedPrompts prompts;
    for (std::size_t i = 0; i < markups.size(); ++i)
        prompts->answerMessage(QMessageBox::Ok);
    for (const HostileMarkup& m : markups) {
        SCOPED_TRACE(m.name);
        // A text loaded into the designer is checked and shown without its
        // markup, with a warning...
        designer->setText(m.text);
        designer->editor()->grab();
        EXPECT_FALSE(designer->editor()->toHtml().contains(trap.folder()));
        // ...and markup that reaches the editor unchecked still reads its
        // images through the program's rule.
        designer->editor()->setHtml(m.text);
        designer->editor()->grab();
        EXPECT_EQ(trap.openings(), 0);
    }
    ASSERT_EQ(prompts->asked().size(), markups.size());
    for (const auto& asked : prompts->asked())
        EXPECT_TRUE(asked.text.startsWith("The markup names ")) << asked.text.toStdString();

    // A template's file name in an error message is escaped in its markup.
    kro::test::ScriptedPrompts more;
    more->answerMessage(QMessageBox::Cancel);
    const QString missing = trap.folder() + "/<img src=\"trap.png\">.etm";
    designer->loadTemplate(missing);
    ASSERT_EQ(more->asked().size(), 1u);
    EXPECT_TRUE(more->asked()[0].text.startsWith("<qt>"));
    EXPECT_TRUE(more->asked()[0].text.contains(missing.toHtmlEscaped())) << more->asked()[0].text.toStdString();
    EXPECT_EQ(trap.openings(), 0);
}

} // namespace
