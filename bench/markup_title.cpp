// A plot title of 2.7 KB of markup that shows the same few images again and
// again (names of files that are not there), on the user's path: the title
// set on a shown plot, which is then drawn. The label lays the text out
// several times and looks every image up each time; the resource rule
// answers each name once. Side by side in one run: with the rule (as the
// program runs) and without it (the toolkit alone tries each name, with
// image suffixes added, at every look-up). Counter lookups: look-ups the
// rule answered from what it kept, per title.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <memory>

#include "core/textresources.h"
#include "plot/actionlabel.h"
#include "plot/plotter.h"

namespace {

void BM_TitleOfRepeatedImages(benchmark::State& state)
{
    const bool rule = state.range(0) != 0;
    QTemporaryDir dir;
    const QStringList names = {dir.filePath("gone-a.png"), dir.filePath("gone-b.png"), dir.filePath("gone-c.png")};
    QString markup;
    for (int i = 0; markup.size() < 2700; ++i)
        markup += QStringLiteral("<img src=\"%1\" width=8 height=8>").arg(names[i % names.size()]);

    const QTextDocument::ResourceProvider installed = QTextDocument::defaultResourceProvider();
    qint64 lookups = 0;
    if (rule)
        QTextDocument::setDefaultResourceProvider([&lookups, installed](const QUrl& name) {
            ++lookups;
            return installed(name);
        });
    else
        QTextDocument::setDefaultResourceProvider(nullptr);
    auto plot = std::make_unique<Plotter>(nullptr, "bench");
    plot->resize(900, 600);
    plot->show();
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        // A new text each time, so that nothing of the last layout is kept.
        plot->title(markup + QString::number(n++), SET);
        plot->titleLabel()->grab();
        QApplication::processEvents();
    }
    QTextDocument::setDefaultResourceProvider(installed);
    state.counters["lookups"] = benchmark::Counter(double(lookups), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TitleOfRepeatedImages)->ArgName("rule")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
