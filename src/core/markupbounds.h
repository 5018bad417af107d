#pragma once
// Bounds on what any label, message, table cell or document hands to the
// toolkit's rich text. Its layout recurses into nested tables (each level
// costing about twice the one inside it), resolves styles over the chain of
// open elements and reads every image a tag names, so a text from a user, a
// file, a host or a link could otherwise stall or crash a redraw. Text
// within the bounds is drawn as written; text beyond them is shown without
// its markup, and the caller reports why.
#include <QString>

namespace kro {

inline constexpr int kMaxMarkupDepth = 32;    // elements open at once
inline constexpr int kMaxTableDepth = 4;      // tables inside tables
inline constexpr int kMaxMarkupTables = 32;   // tables in one text
inline constexpr int kMaxMarkupTags = 400;    // opening tags in one text
inline constexpr int kMaxRichTextLength = 10000; // characters shown
inline constexpr int kMaxMarkupLength = 65536;   // characters with the markup

// Why this text must not reach the toolkit's rich text (a sentence without
// final full stop, e.g. "The markup is nested more than 32 levels deep");
// empty when it may. Every image, background and style sheet the text
// names, read by the toolkit's own parser (textresources.h), must be a
// regular file within the bound, a built-in resource or nothing at all: a
// device or a pipe would be read without end.
QString richTextProblem(const QString& text);

// The text itself when richTextProblem finds nothing; otherwise its visible
// characters (tags, style sheets and comments removed, at most
// kMaxRichTextLength characters), and *problem (when given) becomes the
// reason followed by "; the text is shown without its markup". *problem is
// emptied for a text within the bounds.
QString boundedRichText(const QString& text, QString* problem = nullptr);

// Whether the program wrote a whole message or prompt as markup: it begins
// with "<qt>" (and whatever came from outside in it is escaped). Every
// other message is shown as plain text; a text from outside that begins
// with "<qt>" is still held to the bounds of richTextProblem.
bool isWrittenAsMarkup(const QString& text);

// A help text the program wrote (never text from outside) for a message:
// written as markup (isWrittenAsMarkup) when it holds markup.
QString ownHelpText(const QString& text);

// A name from outside (a file's, a column's) put into a label's markup: its
// '<', '>', '&' and '"' are shown as written, never read as a tag or an
// entity (the program's "/name" symbols are still replaced).
QString nameInMarkup(const QString& name);

// The text a run of markup shows where it holds no tags: its character
// references ("&#38;", "&#x26;") and the entities amp, lt, gt, quot, apos
// and nbsp become their characters; any other '&' stays as written. The
// inverse of nameInMarkup.
QString textOfEntities(const QString& markup);

// The text a run of markup shows: its tags, comments, style sheets and
// titles left out, its entities read as their characters (textOfEntities).
// "R&amp;D <b>bold</b>" shows "R&D bold".
QString shownText(const QString& markup);

// Titles and axis labels are plain text (a tag in them is the user's own);
// an earlier version stored them as whole rich-text documents ("<qt ...>",
// "<html>", a doctype or the "qrichtext" mark). isStoredDocument tells such
// a text; plainLabel gives the text it shows, and any other text as it is.
bool isStoredDocument(const QString& text);
QString plainLabel(const QString& text);

// Text from outside (a server's reply, a file or column name, a host's
// message) for a place that decides by itself whether a text is markup (a
// tool tip, a label or box in the automatic format): unchanged when the
// toolkit takes it as plain text anyway, else escaped, so that it shows as
// written and no markup in it is read.
QString plainTextShown(const QString& text);

} // namespace kro
