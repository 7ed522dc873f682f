#pragma once
// Text files: a fast line reader for data files in any of the data-file encodings or a code
// page by number, and a writer of the program's own files (UTF-8 with a byte-order mark and
// CR LF line ends) that replaces the old file only when the new one is complete.
#include "platform/OutputTarget.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace korva {

// Encoding numbers of data files: 0 "Auto", 1 "ANSI", 2 "ASCII", 3 "Unicode" (UTF-16LE),
// 4 "Big Endian Unicode", 5 "UTF-8", 6 "UTF-7".
inline constexpr int EncodingAuto = 0;
inline constexpr int EncodingAnsi = 1;
inline constexpr int EncodingAscii = 2;
inline constexpr int EncodingUnicode = 3;
inline constexpr int EncodingBigEndianUnicode = 4;
inline constexpr int EncodingUtf8 = 5;
inline constexpr int EncodingUtf7 = 6;
inline constexpr int EncodingCount = 7;

// The code page of encodings 1 to 6 (1 is the user's ANSI code page); 0 for "Auto" and for a
// number outside 0 to 6.
int CodePageOfEncoding(int encoding);

// A name to read: as given, opened where it is read; or a descriptor opened for it once, which
// every reader of it reads through from the file's start (the tools open each name they read
// once, compare what it is with what they write, and read that). The descriptor stays the
// caller's.
struct TInputName {
    TInputName(const QString& name)
        : path(name)
    {
    }
    TInputName(const QString& name, int fd)
        : path(name)
        , descriptor(fd)
    {
    }
    QString path; // for messages, and what is opened when no descriptor is held
    int descriptor = -1; // kNotOpened: it could not be opened, and nothing is opened for it
    static constexpr int kNotOpened = -2;
};

// Opens the name for reading only when it is a regular file, without ever blocking: a FIFO, a
// device or a folder is refused, as a file that cannot be opened.
bool OpenRegularFile(QFile& file, const TInputName& name);

// The longest line TextFileReader hands out, in characters, unless set otherwise.
inline constexpr int64_t kDefaultMaxLineLength = 64LL * 1024 * 1024;
// Characters of an overlong line kept for messages.
inline constexpr int kOverlongLineShown = 256;

// Reads a text file line by line. Lines end with CR, LF or CR LF; the last line needs no line
// end, and a line end at the very end of the file gives no extra empty line. A byte-order mark
// of the chosen encoding at the start of the file is skipped; no other one is recognised.
// Bytes that do not decode become U+FFFD and reading goes on.
class TextFileReader {
public:
    TextFileReader();
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // Opens the name for reading in a code page. False (and closed) when the file cannot be
    // opened or the code page is not known.
    bool Open(const TInputName& name, int codePage);
    // Opens path in a data-file encoding number. "Auto" takes the code page guessed from the
    // file's first bytes, the ANSI code page when there is no guess. False for a number
    // outside 0 to 6, as for Open.
    bool OpenEncoding(const TInputName& name, int encoding);
    // Opens bytes held in memory in a code page, read as Open reads a file holding them.
    bool OpenBytes(const QByteArray& bytes, int codePage);
    void Close();
    bool IsOpen() const;

    // True when no line is left (also when the reader is not open).
    bool EndOfStream();
    // The next line without its line end; false at the end of the file, and also for a line
    // longer than the limit, which ends the reading: LineTooLong() then tells so and line holds
    // the line's first kOverlongLineShown characters.
    bool ReadLine(QString& line);
    // As ReadLine, without a copy: line stays valid until the next ReadLine, ReadLineView or
    // EndOfStream.
    bool ReadLineView(std::u16string_view& line);
    // Whole lines as they stand in the decoded text, each with its line end, as many as are on
    // hand within about maxChars characters, without a copy (valid as ReadLineView's line is).
    // False, with nothing taken, when no whole line is on hand within that: ReadLineView then
    // reads the next line (a longer one, one that continues in the next read block, or the
    // last line of the file without a line end).
    bool ReadLineBlock(std::u16string_view& block, std::size_t maxChars);
    bool LineTooLong() const;
    // Set after Open, for the lines read after it; lines are never cut, an overlong one ends
    // the reading.
    void SetMaxLineLength(int64_t characters);

    // Bytes of the file taken in so far (at most one read block ahead of the lines returned);
    // equal to Size() once the last line has been read.
    int64_t Position() const;
    // The file's size in bytes when it was opened.
    int64_t Size() const;
    int CodePage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes a UTF-8 file with a byte-order mark and CR LF line ends into a new file in the target's
// folder; Commit renames it over the target. A write that fails, or a writer that is destroyed
// without Commit, leaves the old file untouched. Only a new or a regular file is written (through
// a link only as TOutputFile allows); a device, a FIFO or a folder is refused by Open.
class TextFileWriter {
public:
    explicit TextFileWriter(const TOutputName& name);
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    // Creates the temporary file and writes the byte-order mark; false when it cannot or the
    // target is refused.
    bool Open();
    // Writes text followed by CR LF. Failures are remembered and reported by Commit.
    void WriteLine(const QString& text);
    // Writes text as it stands.
    void Write(const QString& text);
    // Replaces the target with what was written; false when anything failed (the old file
    // then stays as it was).
    bool Commit();
    // Drops what was written; the old file stays as it was.
    void Discard();
    // Why Open or Commit failed (see TOutputFile::Failure).
    QString Failure() const { return file_.Failure(); }

private:
    TOutputFile file_;
    bool failed_ = false;
};

} // namespace korva
