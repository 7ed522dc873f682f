#pragma once
// File names as the system holds them: bytes, whatever the user's encoding. The program carries
// a name in a QString that gives the same bytes back, so that a name reaches the system as it
// was given and two names never become one by a decoding; messages show a name on one line,
// readable and typable. Qt's own file calls encode a name lossily: a name from a user or a
// document reaches the system through NameBytes.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korva {

// A file name as the system holds it (bytes) carried in a QString without loss: what is UTF-8
// reads as its text; each byte of a sequence that is not UTF-8 becomes the code point
// U+DC80 + (byte - 0x80), as such bytes are carried elsewhere. NameBytes gives the bytes back.
QString NameText(const QByteArray& bytes);
QByteArray NameBytes(const QString& name);
// The name as a message shows it, on one line: bytes that are not UTF-8 as \xHH (upper-case
// hex), \n \r \t for those, other control characters (C0, DEL) as \xHH and C1 controls, U+2028,
// U+2029 and lone surrogates other than the escaped bytes as \uHHHH. A name of printable text is
// shown unchanged (backslashes too).
QString ShownName(const QString& name);

// The words of a command line after the program's name, each as NameText gives it.
QStringList ArgumentNames(int argc, const char* const* argv);

// The current folder, as NameText gives it; empty when the system cannot tell it.
QString CurrentFolderName();
// Makes folder the current folder; false, errno set, when it cannot.
bool SetCurrentFolder(const QString& folder);

// What a name leads to, links followed (a link to nothing leads to nothing).
enum class NameKind { Nothing, File, Folder, Other };
NameKind KindOfName(const QString& name);

} // namespace korva
