#pragma once
// File names as the system holds them: bytes, carried in a QString without loss.
#include <QByteArray>
#include <QString>

namespace korva {

// What is UTF-8 reads as its text; each byte of a sequence that is not UTF-8 becomes the code
// point U+DC80 + (byte - 0x80). NameBytes gives the bytes back.
QString NameText(const QByteArray& bytes);
QByteArray NameBytes(const QString& name);
// The name as a message shows it, on one line: bytes that are not UTF-8 as \xHH, \n \r \t, other
// control characters as \xHH, C1 controls, U+2028, U+2029 and other lone surrogates as \uHHHH.
QString ShownName(const QString& name);

} // namespace korva
