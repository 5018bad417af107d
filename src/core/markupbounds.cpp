#include "core/markupbounds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

#include "core/textresources.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kro {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("RichText", text); }

// The toolkit takes blanks between '<' and a tag's name as part of the tag.
bool isTagStart(const QString& text, qsizetype at)
{
    if (at + 1 >= text.size() || text[at] != QLatin1Char('<'))
        return false;
    qsizetype i = at + 1;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text[i];
    return c.isLetter() || c == QLatin1Char('/') || c == QLatin1Char('!') || c == QLatin1Char('?');
}

// The first character of a tag after its '<' and any blanks.
QChar tagLead(const QString& tag)
{
    qsizetype i = 1;
    while (i < tag.size() && tag[i].isSpace())
        ++i;
    return i < tag.size() ? tag[i] : QChar();
}

// Index just past the markup construct starting at `at` (a tag, a comment
// or a declaration); the text's end when it is not closed.
qsizetype constructEnd(const QString& text, qsizetype at)
{
    if (text.mid(at, 4) == QLatin1String("<!--")) {
        const qsizetype close = text.indexOf(QLatin1String("-->"), at + 4);
        return close < 0 ? text.size() : close + 3;
    }
    const qsizetype close = text.indexOf(QLatin1Char('>'), at + 1);
    return close < 0 ? text.size() : close + 1;
}

QString tagName(const QString& tag)
{
    qsizetype i = 1;
    while (i < tag.size() && (tag[i].isSpace() || tag[i] == QLatin1Char('/')))
        ++i;
    const qsizetype from = i;
    while (i < tag.size() && (tag[i].isLetterOrNumber() || tag[i] == QLatin1Char('-')))
        ++i;
    return tag.mid(from, i - from).toLower();
}

bool isVoidElement(const QString& name)
{
    static const char* const names[] = {"br", "img", "hr", "meta", "link", "input", "col",
                                        "area", "base", "param", "wbr", "source"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == QLatin1String(n); });
}

// Pops the open elements back past the nearest one named in `names`, when
// it stands above every element named in `scope` (the toolkit closes an
// open cell at the next cell of the same row, and so on).
void closeImplicitly(std::vector<QString>& open, std::initializer_list<const char*> names,
                     std::initializer_list<const char*> scope)
{
    auto is = [](const QString& name, std::initializer_list<const char*> list) {
        return std::any_of(list.begin(), list.end(), [&](const char* n) { return name == QLatin1String(n); });
    };
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (is(*it, scope))
            return;
        if (is(*it, names)) {
            open.erase(std::next(it).base(), open.end());
            return;
        }
    }
}


// A document that reads a text the way a label does and notes every address
// the toolkit asks for while it reads it (backgrounds, style sheets).
class ProbeDocument final : public QTextDocument {
public:
    std::vector<QUrl> asked;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        asked.push_back(name);
        // A style sheet is read (safely), so that the addresses it names
        // are asked for too.
        return type == QTextDocument::StyleSheetResource ? kro::textResource(name, type)
                                                         : QVariant(kro::missingResourceImage());
    }
};

// The files the toolkit may read to show an image of the given name: the
// file of its address, the name itself as a file name (tried when the
// address gives no picture) with the image suffixes it adds to a missing
// one, and the "@2x" variants it looks for on screens of higher density.
QStringList imageFiles(const QString& name)
{
    QStringList files;
    auto addressFile = [](const QString& n) {
        return kro::textResourcePath(n.startsWith(QLatin1String(":/")) ? QUrl(QLatin1String("qrc") + n) : QUrl(n));
    };
    files << addressFile(name);
    if (!name.startsWith(QLatin1Char(':'))) {
        files << name;
        if (!QFileInfo::exists(name)) {
            for (const QByteArray& suffix : QImageReader::supportedImageFormats())
                files << name + QLatin1Char('.') + QString::fromLatin1(suffix);
        }
    }
    const QUrl url(name);
    QString local = url.isLocalFile() ? url.toLocalFile()
                    : name.startsWith(QLatin1String("qrc:/")) ? name.mid(3)
                                                              : name;
    if (!local.startsWith(QLatin1Char(':'))) {
        qsizetype dot = local.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            dot = local.size();
        for (int n = 2; n <= 4; ++n) {
            QString variant = local;
            variant.insert(dot, QStringLiteral("@%1x").arg(n));
            files << variant << addressFile(variant);
        }
    }
    return files;
}

QString namedProblem(const QString& name, const QString& file)
{
    const QString kind = kro::fileReadProblem(file);
    if (kind.isEmpty())
        return QString();
    return tr("The markup names %1, which is %2, not a file the text can show").arg(name, kind);
}

// Every image and background a text names, read by the toolkit's own
// parser: a second attribute, any case, any quoting, entities, line breaks
// and style sheets are read exactly as a label would read them.
QString resourcesProblem(const QString& text)
{
    if (!text.contains(QLatin1Char('<')))
        return QString();
    ProbeDocument probe;
    probe.setHtml(text);
    for (const QUrl& address : probe.asked) {
        const QString problem = namedProblem(address.toString(), kro::textResourcePath(address));
        if (!problem.isEmpty())
            return problem;
    }
    QStringList names;
    for (const QTextFormat& format : probe.allFormats()) {
        if (format.isImageFormat())
            names << format.toImageFormat().name();
        if (format.hasProperty(QTextFormat::BackgroundImageUrl))
            names << format.stringProperty(QTextFormat::BackgroundImageUrl);
    }
    names.removeDuplicates();
    for (const QString& name : names) {
        if (name.isEmpty())
            continue;
        for (const QString& file : imageFiles(name)) {
            const QString problem = namedProblem(name, file);
            if (!problem.isEmpty())
                return problem;
        }
    }
    return QString();
}

} // namespace

QString richTextProblem(const QString& text)
{
    if (text.size() > kMaxMarkupLength)
        return tr("The text is %1 characters long (at most %2)").arg(text.size()).arg(kMaxMarkupLength);
    std::vector<QString> open;
    int tags = 0;
    int tables = 0;
    qsizetype shown = 0; // characters outside tags, an entity counted once
    qsizetype textFrom = 0;
    auto countShown = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i, ++shown) {
            if (text[i] != QLatin1Char('&'))
                continue;
            const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
            if (semicolon > i && semicolon - i <= 10 && semicolon < to)
                i = semicolon;
        }
        return shown <= kMaxRichTextLength;
    };
    const QString tooLong = tr("The text shows more than %1 characters").arg(kMaxRichTextLength);
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1)) {
        if (!isTagStart(text, at))
            continue;
        if (!countShown(textFrom, at))
            return tooLong;
        const qsizetype end = constructEnd(text, at);
        const QString tag = text.mid(at, end - at);
        at = end - 1;
        textFrom = end;
        const QChar second = tagLead(tag);
        if (second == QLatin1Char('!') || second == QLatin1Char('?'))
            continue;
        const QString name = tagName(tag);
        if (second == QLatin1Char('/')) {
            const auto match = std::find(open.rbegin(), open.rend(), name);
            if (match != open.rend())
                open.erase(std::next(match).base(), open.end());
            continue;
        }
        if (++tags > kMaxMarkupTags)
            return tr("The markup holds more than %1 tags").arg(kMaxMarkupTags);
        if (isVoidElement(name) || tag.endsWith(QLatin1String("/>")))
            continue;
        if (name == QLatin1String("td") || name == QLatin1String("th"))
            closeImplicitly(open, {"td", "th"}, {"tr", "table"});
        else if (name == QLatin1String("tr"))
            closeImplicitly(open, {"tr"}, {"table"});
        else if (name == QLatin1String("li"))
            closeImplicitly(open, {"li"}, {"ul", "ol"});
        else if (name == QLatin1String("p"))
            closeImplicitly(open, {"p"}, {"div", "td", "th", "li", "table", "blockquote"});
        open.push_back(name);
        if (int(open.size()) > kMaxMarkupDepth)
            return tr("The markup is nested more than %1 levels deep").arg(kMaxMarkupDepth);
        if (name == QLatin1String("table")) {
            if (++tables > kMaxMarkupTables)
                return tr("The markup holds more than %1 tables").arg(kMaxMarkupTables);
            if (std::count(open.begin(), open.end(), name) > kMaxTableDepth)
                return tr("The markup nests tables more than %1 deep").arg(kMaxTableDepth);
        }
    }
    if (!countShown(textFrom, text.size()))
        return tooLong;
    return resourcesProblem(text);
}

namespace {

// The visible characters of a text, at most `most` of them: everything
// outside tags, comments and the contents of style sheets and titles.
QString visibleCharacters(const QString& text, qsizetype most)
{
    QString shown;
    qsizetype at = 0;
    while (at < text.size() && shown.size() < most) {
        if (!isTagStart(text, at)) {
            shown += text[at++];
            continue;
        }
        const qsizetype end = constructEnd(text, at);
        const bool opening = tagLead(text.mid(at, std::min<qsizetype>(end - at, 64))).isLetter();
        const QString name = tagName(text.mid(at, std::min<qsizetype>(end - at, 64)));
        at = end;
        if (opening && (name == QLatin1String("style") || name == QLatin1String("title"))) {
            const qsizetype close = text.indexOf(QLatin1String("</") + name, at, Qt::CaseInsensitive);
            at = close < 0 ? text.size() : close;
        }
    }
    return shown.left(most);
}

} // namespace

QString boundedRichText(const QString& text, QString* problem)
{
    const QString why = richTextProblem(text);
    if (problem)
        *problem = why.isEmpty() ? QString() : why + tr("; the text is shown without its markup");
    if (why.isEmpty())
        return text;
    return visibleCharacters(text, kMaxRichTextLength);
}

QString shownText(const QString& markup)
{
    if (!markup.contains(QLatin1Char('<')))
        return textOfEntities(markup);
    return textOfEntities(visibleCharacters(markup, markup.size()));
}

bool isWrittenAsMarkup(const QString& text)
{
    return text.startsWith(QLatin1String("<qt>"));
}

QString ownHelpText(const QString& text)
{
    if (isWrittenAsMarkup(text) || !Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<qt>%1</qt>").arg(text);
}

QString nameInMarkup(const QString& name) { return name.toHtmlEscaped(); }

bool isStoredDocument(const QString& text)
{
    const QString start = text.trimmed().left(64).toLower();
    return start.startsWith(QLatin1String("<qt")) || start.startsWith(QLatin1String("<html")) ||
           start.startsWith(QLatin1String("<!doctype")) || text.contains(QLatin1String("qrichtext"));
}

QString plainLabel(const QString& text) { return isStoredDocument(text) ? shownText(text).trimmed() : text; }

QString textOfEntities(const QString& markup)
{
    if (!markup.contains(QLatin1Char('&')))
        return markup;
    static const std::pair<QLatin1String, QChar> named[] = {
        {QLatin1String("amp"), QLatin1Char('&')},  {QLatin1String("lt"), QLatin1Char('<')},
        {QLatin1String("gt"), QLatin1Char('>')},   {QLatin1String("quot"), QLatin1Char('"')},
        {QLatin1String("apos"), QLatin1Char('\'')}, {QLatin1String("nbsp"), QChar(0xA0)},
    };
    QString out;
    out.reserve(markup.size());
    qsizetype i = 0;
    while (i < markup.size()) {
        const qsizetype semicolon = markup.at(i) == QLatin1Char('&') ? markup.indexOf(QLatin1Char(';'), i + 1) : -1;
        // Entities are short: a ';' far away ends no entity here.
        if (semicolon < 0 || semicolon - i > 10) {
            out += markup.at(i++);
            continue;
        }
        const QStringView name = QStringView(markup).mid(i + 1, semicolon - i - 1);
        bool known = false;
        if (name.startsWith(QLatin1Char('#'))) {
            const bool hex = name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
            const uint code = name.mid(hex ? 2 : 1).toUInt(&known, hex ? 16 : 10);
            known = known && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
            if (known) {
                const char32_t c = code;
                out += QString::fromUcs4(&c, 1);
            }
        } else {
            for (const auto& [entity, character] : named)
                if (name == entity) {
                    out += character;
                    known = true;
                    break;
                }
        }
        if (known)
            i = semicolon + 1;
        else
            out += markup.at(i++);
    }
    return out;
}

QString plainTextShown(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

} // namespace kro
