#pragma once
// Reading and writing ".Korva" documents: UTF-8 text with a byte-order mark and CR LF line
// ends, "$"-keyword records and comma-text records (see platform/CommaText.h).
#include "app/KorvaDocument.h"
#include "platform/OutputTarget.h"
#include "platform/TextFile.h"

#include <QString>
#include <QStringList>

namespace korva {

// savefile results.
inline constexpr int kSaveOk = 0;
inline constexpr int kSaveCannotCreate = 1; // the file cannot be made there; message given
inline constexpr int kSaveWriteFailed = 2; // the old file on disk is untouched; message given
inline constexpr int kSaveRefused = 3; // content a document cannot hold; nothing written, message given

// loadfile results; the caller shows "already opened" for 1 and "invalid Korva file" for 2 to 4.
inline constexpr int kLoadOk = 0;
inline constexpr int kLoadCannotOpen = 1;
inline constexpr int kLoadNotDocument = 2;
inline constexpr int kLoadNewerVersion = 3;
inline constexpr int kLoadInvalid = 4;

// Newest document version the reader accepts.
inline constexpr int kNewestDocumentVersion = 1009999;

// The version number this program writes into the first line of a document.
int DocumentWriterVersion();

// The lines of a document for `document` saved at documentPath, written as by a program of
// the given version. Returns false, with a message for the user in *problem, when the document
// holds something a file cannot carry faithfully: a raw line that reads "$END" (it would end
// its block on reading), a line break inside a record, a number that is not finite, a kind,
// count or encoding that the reader would refuse, or a data-file name with bytes that are not
// UTF-8.
bool WriteDocumentLines(
    const KorvaDocument& document, const QString& documentPath, int version, QStringList& lines, QString* problem);

// Reads document lines into `document`, which is reset first. documentPath is the document's
// own path (relative data-file paths are resolved against its folder). Returns a load result.
// On failure the scalar table and the frame settings are emptied; the data file, encoding and
// line lists keep what the records before the failure put there.
int ReadDocumentLines(const QStringList& lines, const QString& documentPath, KorvaDocument& document);

// Writes `document` to path through a temporary file renamed over the old one, so a failure or
// a crash mid-write leaves any old file intact. Makes the document's folder the current
// directory. On any failure, *refusal holds the message to show: what the document cannot hold,
// or which file cannot be written and why.
int savefile(const KorvaDocument& document, const TOutputName& name, QString* refusal = nullptr);

// Reads path (UTF-8, a leading byte-order mark skipped, CR, LF or CR LF line ends) into
// `document`, a fresh state object the caller swaps in on kLoadOk. Makes the document's folder
// the current directory.
int loadfile(const TInputName& name, KorvaDocument& document);

// Why the document at path (named as given) cannot be opened, with the system's reason
// ("Cannot open the document "x.Korva": it does not exist."), or empty when it opens now.
QString DocumentOpenReason(const QString& path, const QString& given);

// The message of a failed loadfile: "already opened" or "invalid Korva file", the first followed
// on its own line by what is wrong with the file, where that can be told.
QString LoadFailureMessage(int result, const QString& path, const QString& given);

} // namespace korva
