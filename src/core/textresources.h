#pragma once
// What rich text may read. An image or a style sheet that a label, message
// or document names is read only from a regular file of bounded size or a
// built-in resource (":/..."); a device, a pipe, a socket, a folder or a
// file of /proc or /sys is never opened, since the toolkit would read it
// without end. Every other name is answered with a small stand-in picture.
//
// The toolkit reads a local file by itself before it asks the program for
// a name (installTextResourceRule), so texts handed to labels and message
// boxes are checked first (markupbounds.h) or shown as plain text; a text
// view that shows the user's markup asks the rule for every name (its
// loadResource returns textResource).
#include <QImage>
#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace kro {

inline constexpr qint64 kMaxTextResourceBytes = 16 * 1024 * 1024;

// The local file the toolkit reads for an address of a text (a relative
// address against the current folder, "file:" addresses decoded); empty
// for built-in resources and addresses of other kinds.
QString textResourcePath(const QUrl& address);

// Why a local file must not be read for a text ("a device", "a pipe",
// "a folder", ...: a phrase); empty when it may be read or does not exist.
QString fileReadProblem(const QString& path);

// The answer to a text's request for an address, of a QTextDocument
// resource type (-1 when not known): a picture for a readable image, the
// bytes of a readable style sheet or page (of a built-in resource only
// when the type is not known), and the stand-in picture for everything
// else. Reads each time.
QVariant textResource(const QUrl& address, int type);

// The picture shown for a name that cannot be shown.
QImage missingResourceImage();

// Makes the rule the toolkit's answer for every name it could not read by
// itself (a missing file, a built-in resource, another kind of address),
// each name answered once and the answer kept; so the toolkit never tries
// such a name as a file of its own (with image suffixes added) either.
// Call once at start-up (setUpApplication does).
void installTextResourceRule();
// How many names the rule has answered (not from what it kept) so far.
qint64 textResourceRuleAnswers();

} // namespace kro
