/*
 * Tests TextFileReader and TextFileWriter on files the fixture writes into its scratch folder. The
 * reader is opened with a code page (Open) or a data-file encoding number (OpenEncoding), and then
 * hands out decoded lines in three ways: a copied QString (ReadLine), a view into its buffer
 * (ReadLineView), or a run of whole lines with their ends (ReadLineBlock). Position, Size and
 * EndOfStream track progress through the bytes. The writer is opened, written to, and replaces the
 * target only on Commit, as UTF-8 with a byte order mark and CR LF ends.
 */
#include "platform/TextFile.h"

#include "platform/CodePage.h"

#include "EncodeForTest.h"
#include "ScratchFolderTest.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using korva::test::EncodeFromUtf8;

namespace korva {
namespace {

class TextFileTest : public test::ScratchFolderTest {
protected:
    // Gives an empty array when the file cannot be opened, so a missing file fails the comparison
    // instead of the test crashing.
    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Drains the reader with ReadLine until it reports no more lines, so the result is every
    // remaining line in order.
    static QStringList ReadLines(TextFileReader& reader)
    {
        QStringList lines;
        QString line;
        while (reader.ReadLine(line))
            lines.append(line);
        return lines;
    }

    // Each call rewrites the fixture's default file, so the reader opened here must be gone before
    // the next call; it is, since it is local.
    QStringList ReadLines(const QByteArray& bytes, int codePage)
    {
        TextFileReader reader;
        EXPECT_TRUE(reader.Open(Write(bytes), codePage));
        return ReadLines(reader);
    }
};

TEST_F(TextFileTest, ReadsEveryEncodingWithMixedLineEnds)
{
    // The CR CR pair shows a lone CR ending a line: it yields the empty fourth line.
    const QByteArray utf8 = "t x 温度\r\n1.5 ① Ⅰ\nÄß €\r\rlast";
    const QStringList expected = {u"t x 温度"_qs, u"1.5 ① Ⅰ"_qs, u"Äß €"_qs, QString(), u"last"_qs};
    const QByteArray ascii = "t x\r\n1.5 2\nab\r\rlast";
    const QStringList asciiLines = {u"t x"_qs, u"1.5 2"_qs, u"ab"_qs, QString(), u"last"_qs};
    const QByteArray japanese = "t x 温度\r\n1.5 ① Ⅰ\nテスト\r\rlast";
    const QStringList japaneseLines = {u"t x 温度"_qs, u"1.5 ① Ⅰ"_qs, u"テスト"_qs, QString(), u"last"_qs};
    const struct {
        // Entries with -1 go through Open with the code page; the others go through OpenEncoding
        // with the encoding number.
        int encoding; // a data-file encoding number, or -1 to use codePage
        int codePage;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {EncodingAscii, 0, ascii, asciiLines},
        {EncodingUnicode, 0, EncodeFromUtf8(utf8, "UTF-16LE"), expected},
        {EncodingBigEndianUnicode, 0, EncodeFromUtf8(utf8, "UTF-16BE"), expected},
        {EncodingUtf8, 0, utf8, expected},
        {EncodingUtf7, 0, EncodeFromUtf8(utf8, "UTF-7"), expected},
        {-1, 932, EncodeFromUtf8(japanese, "CP932"), japaneseLines},
        {-1, 20932, EncodeFromUtf8("t x 温度\r\nテスト\nlast", "EUC-JP"), {u"t x 温度"_qs, u"テスト"_qs, u"last"_qs}},
        {-1, 50220, EncodeFromUtf8("t x 温度\r\nテスト\nlast", "ISO-2022-JP"),
            {u"t x 温度"_qs, u"テスト"_qs, u"last"_qs}},
        {-1, 936, EncodeFromUtf8("温度\r\n压力", "CP936"), {u"温度"_qs, u"压力"_qs}},
        {-1, 950, EncodeFromUtf8("溫度\n壓力", "CP950"), {u"溫度"_qs, u"壓力"_qs}},
        {-1, 949, EncodeFromUtf8("온도\n압력", "CP949"), {u"온도"_qs, u"압력"_qs}},
        {-1, 1251, EncodeFromUtf8("Давление\rТемпература", "CP1251"), {u"Давление"_qs, u"Температура"_qs}},
        {-1, 1252, EncodeFromUtf8("Äß €\r\n", "CP1252"), {u"Äß €"_qs}},
    };
    for (const auto& c : cases) {
        TextFileReader reader;
        const QString path = Write(c.bytes);
        // Write truncates the same file each pass; the previous reader was destroyed at the end of
        // its iteration.
        ASSERT_TRUE(c.encoding >= 0 ? reader.OpenEncoding(path, c.encoding) : reader.Open(path, c.codePage))
            << c.encoding << " " << c.codePage;
        EXPECT_EQ(ReadLines(reader), c.lines) << c.encoding << " " << c.codePage;
        // After the last line the position equals the byte count, whatever the bytes per
        // character, UTF-7 included.
        EXPECT_EQ(reader.Position(), c.bytes.size());
    }
}

// Long ASCII runs, across read blocks, before, between and after other characters decode as
// the whole text does, in every kind of encoding: ASCII-compatible ones (single- and multi-byte,
// with trail bytes below 0x80) and shift encodings whose ASCII bytes change meaning after an
// escape.
TEST_F(TextFileTest, AsciiRunsDecodeAsTheWholeText)
{
    QByteArray ascii;
    // Builds more than 600 KiB of 22-byte lines, so the runs cross many read blocks.
    while (ascii.size() < 600 * 1024)
        ascii += "0.125 -3e+07 \\ ~ab 42\n";
    const struct {
        int codePage;
        const char* iconvName;
        const char* text;
    } cases[] = {
        {CodePageUtf8, "UTF-8", "温度 ソ表 Äß"},
        {CodePageUtf7, "UTF-7", "温度 +- Äß"},
        {932, "CP932", "ソ表能 温度"},
        {20932, "EUC-JP", "温度 テスト"},
        {50220, "ISO-2022-JP", "温度 テスト"},
        {936, "CP936", "温度 压力"},
        {950, "CP950", "溫度 壓力"},
        {949, "CP949", "온도 압력"},
        {1252, "CP1252", "Äß €"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iconvName);
        // ascii.left(5000) stops partway through a line, so the text that follows lands mid-line.
        // The input ends with the text and no newline, so split gives no trailing empty string and
        // matches the reader.
        const QByteArray utf8 = ascii + c.text + "\n" + ascii.left(5000) + c.text + ascii + c.text;
        QStringList expected = QString::fromUtf8(utf8).split(u'\n');
        TextFileReader reader;
        ASSERT_TRUE(reader.Open(Write(EncodeFromUtf8(utf8, c.iconvName)), c.codePage));
        EXPECT_EQ(ReadLines(reader), expected);
    }
}

TEST_F(TextFileTest, Cp932NecSpecialCharacters)
{
    // The length is given explicitly, so all 11 bytes are taken as written; the expected line
    // shows how they decode.
    const QByteArray bytes("\x87\x40\x87\x54\x87\x8A\x87\x8D,\x82\xA0", 11);
    EXPECT_EQ(ReadLines(bytes, 932), QStringList {u"①Ⅰ㈱㍾,あ"_qs});
}

TEST_F(TextFileTest, SkipsTheByteOrderMarkOfTheChosenEncodingOnly)
{
    // The lengths on the UTF-16 cases keep their NUL bytes.
    EXPECT_EQ(ReadLines(QByteArray("\xEF\xBB\xBF"
                                   "a\r\nb"),
                  CodePageUtf8),
        (QStringList {"a", "b"}));
    EXPECT_EQ(ReadLines(QByteArray("\xFF\xFE"
                                   "a\0",
                            4),
                  CodePageUtf16LE),
        QStringList {"a"});
    EXPECT_EQ(ReadLines(QByteArray("\xFE\xFF\0a", 4), CodePageUtf16BE), QStringList {"a"});
    // A mark of another encoding is text.
    EXPECT_EQ(ReadLines(QByteArray("\xEF\xBB\xBF"
                                   "a"),
                  1252),
        QStringList {u"ï»¿a"_qs});
    // ASCII has no meaning for 0xFF or 0xFE, so each becomes one replacement character.
    EXPECT_EQ(ReadLines(QByteArray("\xFF\xFE"
                                   "a",
                            3),
                  CodePageAscii),
        QStringList {QStringLiteral("\uFFFD\uFFFDa")});
}

TEST_F(TextFileTest, UndecodableBytesBecomeReplacementCharacters)
{
    const QString r(QChar(0xFFFD));
    const struct {
        QByteArray bytes;
        int codePage;
        QStringList lines;
    } cases[] = {
        {QByteArray("a\xFF"
                    "b\nc\xC3"),
            CodePageUtf8, {u'a' + r + u'b', u'c' + r}},
        {QByteArray("a\x80"
                    "b"),
            CodePageAscii, {u'a' + r + u'b'}},
        {QByteArray("a\xA0"
                    "b\r\nx\x82"),
            932, {u'a' + r + u'b', u'x' + r}},
        {QByteArray("a\0\n\0b", 5), CodePageUtf16LE, {"a", r}},
        {QByteArray("\x8E\xFF"
                    "a"),
            20932, {r + r + u'a'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLines(c.bytes, c.codePage), c.lines) << c.codePage;
}

TEST_F(TextFileTest, LineEnds)
{
    const struct {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\r\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb\r", {"a", "", "b"}},
        {"  1, 2 ", {"  1, 2 "}},
    };
    for (const auto& c : cases) {
        TextFileReader reader;
        ASSERT_TRUE(reader.Open(Write(c.bytes), CodePageUtf8));
        // Right after Open, EndOfStream is true only when there is nothing to read.
        EXPECT_EQ(reader.EndOfStream(), c.lines.isEmpty()) << c.bytes.constData();
        EXPECT_EQ(ReadLines(reader), c.lines) << c.bytes.constData();
        EXPECT_TRUE(reader.EndOfStream());
        // Primed with text, so the check below shows that a failed ReadLine also clears its
        // output.
        QString line = "x";
        EXPECT_FALSE(reader.ReadLine(line));
        EXPECT_TRUE(line.isEmpty());
    }
}

// Sequences and CR LF pairs split between two read blocks of the reader.
TEST_F(TextFileTest, SequencesAcrossReadBlocks)
{
    constexpr qsizetype block = 64 * 1024;
    // With 65535 pad bytes, the byte after the pad is the last one in the first block and the next
    // starts the second block.
    const QByteArray pad(block - 1, 'x');
    // CR is the last byte of the first block and LF the first of the next; they must still count
    // as one line end.
    EXPECT_EQ(ReadLines(pad + "\r\ny", CodePageUtf8), (QStringList {QString(pad), "y"}));
    // The two bytes of é fall on either side of the block boundary.
    EXPECT_EQ(ReadLines(pad + "é\n", CodePageUtf8), (QStringList {QString(pad) + u"é"_qs}));
    EXPECT_EQ(ReadLines(pad
                      + "\x82\xA0"
                        "b",
                  932),
        (QStringList {QString(pad) + u"あb"_qs}));
    // In UTF-16LE the odd-length pad makes one code unit span the boundary; only the line count is
    // checked.
    EXPECT_EQ(ReadLines(pad + QByteArray("a\0b\0", 4), CodePageUtf16LE).size(), 1);

    // Many blocks: the position grows with the lines and ends at the size.
    QByteArray big;
    for (int i = 0; i < 100000; ++i)
        big += "1.25 2.5 温度 " + QByteArray::number(i) + "\r\n";
    TextFileReader reader;
    ASSERT_TRUE(reader.Open(Write(big), CodePageUtf8));
    // Size is known right after Open, before any line is read.
    EXPECT_EQ(reader.Size(), big.size());
    int64_t last = 0;
    int count = 0;
    QString line;
    while (reader.ReadLine(line)) {
        ASSERT_GE(reader.Position(), last);
        last = reader.Position();
        // Checks one line far into the file, so a block seam that shifted or dropped characters
        // would show.
        if (count == 54321) {
            EXPECT_EQ(line, u"1.25 2.5 温度 54321"_qs);
        }
        ++count;
    }
    EXPECT_EQ(count, 100000);
    EXPECT_EQ(reader.Position(), big.size());

    // The lines on view without a copy are the same lines, whichever block they started in.
    const QStringList crossing = {QString(pad), "y", QString(pad) + u"温度"_qs, "z"};
    const QByteArray crossingBytes = pad + "\r\ny\n" + pad + "温度\r\nz";
    for (const QByteArray& bytes : {big, crossingBytes}) {
        TextFileReader copied;
        ASSERT_TRUE(copied.Open(Write(bytes), CodePageUtf8));
        TextFileReader viewed;
        // A second file name, because the copied reader still has data.txt open and Write would
        // truncate it.
        ASSERT_TRUE(viewed.Open(Write(bytes, QStringLiteral("view.txt")), CodePageUtf8));
        QStringList viewedLines;
        std::u16string_view view;
        while (viewed.ReadLineView(view))
            viewedLines.append(QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size())));
        EXPECT_EQ(viewedLines, ReadLines(copied));
    }
    EXPECT_EQ(ReadLines(crossingBytes, CodePageUtf8), crossing);
}

// Runs of whole lines taken at once, with ReadLineView for what they leave, give the very lines
// ReadLine gives, whatever the line ends and wherever the read blocks end.
TEST_F(TextFileTest, LineBlocksHoldTheSameLines)
{
    const QByteArray pad(64 * 1024 - 1, 'x');
    const QByteArray inputs[] = {
        "a\nb\r\nc\rd\n\n\r\r\ne",
        "a\r",
        "a\r\n",
        "\r\n\n",
        pad + "\r\ny\rz",
        pad + "\rz\n",
        "ab\r" + pad + "\n" + pad + "cd\r\n" + pad,
        QByteArray("1 2 3\r\n").repeated(30000) + "4 5",
    };
    for (const QByteArray& bytes : inputs) {
        const QStringList expected = ReadLines(bytes, CodePageUtf8);
        // Limits from one character, which makes nearly every block fall back to ReadLineView, up
        // to more than the largest input.
        for (const std::size_t maxChars : {std::size_t(1), std::size_t(4), std::size_t(1000), std::size_t(1) << 20}) {
            SCOPED_TRACE(bytes.left(12).toStdString() + " / " + std::to_string(maxChars));
            TextFileReader reader;
            ASSERT_TRUE(reader.Open(Write(bytes), CodePageUtf8));
            QStringList lines;
            std::u16string_view text;
            while (!reader.EndOfStream()) {
                // False means no whole line fits the limit, so one line is taken as a view
                // instead.
                if (!reader.ReadLineBlock(text, maxChars)) {
                    ASSERT_TRUE(reader.ReadLineView(text));
                    lines.append(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
                    continue;
                }
                ASSERT_FALSE(text.empty());
                // One character over the limit is allowed.
                ASSERT_LE(text.size(), maxChars + 1);
                ASSERT_TRUE(text.back() == u'\n' || text.back() == u'\r');
                // CR, LF and CR LF each end one line.
                std::size_t start = 0;
                while (start < text.size()) {
                    // Always found, because the block was just checked to end in CR or LF.
                    std::size_t end = text.find_first_of(u"\r\n", start);
                    lines.append(QString::fromUtf16(text.data() + start, static_cast<qsizetype>(end - start)));
                    // A CR LF pair skips two characters; CR or LF alone skips one.
                    start = end + (text.compare(end, 2, u"\r\n") == 0 ? 2 : 1);
                }
            }
            EXPECT_EQ(lines, expected);
        }
    }

    // A block never holds a line longer than the reader hands out.
    TextFileReader limited;
    ASSERT_TRUE(limited.Open(Write("abc\nabcdef\nxy\n"), CodePageUtf8));
    // With a limit of 5, "abcdef" is too long, so the block must stop after "abc".
    limited.SetMaxLineLength(5);
    std::u16string_view block;
    ASSERT_TRUE(limited.ReadLineBlock(block, 1000));
    EXPECT_EQ(block, u"abc\n");
    // Neither call hands out the long line; LineTooLong is what tells the caller why they stopped.
    EXPECT_FALSE(limited.ReadLineBlock(block, 1000));
    EXPECT_FALSE(limited.ReadLineView(block));
    EXPECT_TRUE(limited.LineTooLong());
}

TEST_F(TextFileTest, OpenFailures)
{
    TextFileReader reader;
    EXPECT_FALSE(reader.Open(dir_.filePath("missing.txt"), CodePageUtf8));
    // A folder path fails like a missing file.
    EXPECT_FALSE(reader.Open(dir_.path(), CodePageUtf8));
    const QString path = Write("a");
    // Code page 0, an unknown code page, and encoding numbers 7 and -1 are refused.
    EXPECT_FALSE(reader.Open(path, 0));
    EXPECT_FALSE(reader.Open(path, 12345));
    EXPECT_FALSE(reader.OpenEncoding(path, 7));
    EXPECT_FALSE(reader.OpenEncoding(path, -1));
    // After only failed opens, the reader counts as closed and at end of stream.
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_TRUE(reader.EndOfStream());
    // EncodingAnsi resolves to whatever AnsiCodePage() returns.
    EXPECT_TRUE(reader.OpenEncoding(path, EncodingAnsi));
    EXPECT_EQ(reader.CodePage(), AnsiCodePage());
}

TEST_F(TextFileTest, AutoReadsTheGuessedCodePage)
{
    // Four copies give the guess enough multibyte text to settle on 932.
    const QByteArray utf8 = QByteArray("日本語のテキストです。データファイルを読み込みます。\r\n").repeated(4);
    TextFileReader reader;
    ASSERT_TRUE(reader.OpenEncoding(Write(EncodeFromUtf8(utf8, "CP932")), EncodingAuto));
    EXPECT_EQ(reader.CodePage(), 932);
    // value returns an empty string past the end, so a short read fails this comparison instead of
    // crashing.
    EXPECT_EQ(ReadLines(reader).value(3), u"日本語のテキストです。データファイルを読み込みます。"_qs);
}

TEST_F(TextFileTest, WriterWritesUtf8WithMarkAndCrLf)
{
    const QString path = dir_.filePath("out.TXT");
    TextFileWriter writer(path);
    ASSERT_TRUE(writer.Open());
    writer.WriteLine(u"\\BEGIN \"my format\""_qs);
    writer.WriteLine(u"温度"_qs);
    // Write adds no line end, so the file ends in a bare x.
    writer.Write(u"x"_qs);
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadAll(path), QByteArray("\xEF\xBB\xBF\\BEGIN \"my format\"\r\n温度\r\nx"));
    // Only the target is left in the folder, so committing leaves no other file behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList {"out.TXT"});
}

TEST_F(TextFileTest, WriterLeavesTheOldFileUntilCommit)
{
    const QString path = Write("old", "doc.Korva");
    {
        TextFileWriter writer(path);
        ASSERT_TRUE(writer.Open());
        writer.WriteLine("new");
        EXPECT_EQ(ReadAll(path), "old");
    } // dropped without Commit
    EXPECT_EQ(ReadAll(path), "old");
    {
        TextFileWriter writer(path);
        ASSERT_TRUE(writer.Open());
        writer.WriteLine("new");
        // After Discard, Commit fails and the old file stays in place.
        writer.Discard();
        EXPECT_FALSE(writer.Commit());
    }
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList {"doc.Korva"});

    TextFileWriter writer(path);
    ASSERT_TRUE(writer.Open());
    writer.WriteLine("new");
    EXPECT_TRUE(writer.Commit());
    // Commit replaces the old content fully, adding the mark and a CR LF.
    EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBFnew\r\n");
}

TEST_F(TextFileTest, WriterReportsFailure)
{
    TextFileWriter nowhere(dir_.filePath("no/such/folder/out.txt"));
    // Open fails because the folder does not exist. WriteLine afterwards is harmless, and Commit
    // still reports failure.
    EXPECT_FALSE(nowhere.Open());
    nowhere.WriteLine("x");
    EXPECT_FALSE(nowhere.Commit());

    TextFileWriter notOpened(dir_.filePath("never.txt"));
    notOpened.WriteLine("x");
    EXPECT_FALSE(notOpened.Commit());
    // A writer that was never opened creates no file, even after WriteLine and Commit.
    EXPECT_FALSE(QFile::exists(dir_.filePath("never.txt")));
}

// A folder that takes no new file: the file is written in place when it may be written at all,
// and kept as it was when it is read-only.
TEST_F(TextFileTest, WriterInAReadOnlyFolderWritesInPlaceOrKeepsAReadOnlyFile)
{
    // Folder permissions do not bind root: as root, the writer runs as an unprivileged user in a
    // child process, in a folder that user owns.
    const bool asRoot = geteuid() == 0;
    const QString folder = dir_.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = Write("old", QStringLiteral("locked/locked.txt"));
    // Made read-only below, so opening it to write must fail even though the folder is reachable.
    const QString readOnly = Write("old", QStringLiteral("locked/read-only.txt"));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner));
    if (asRoot) {
        ASSERT_TRUE(QFile::setPermissions(
            dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        for (const QString& name : {folder, path, readOnly})
            ASSERT_EQ(chown(name.toLocal8Bit().constData(), kUnprivilegedId, kUnprivilegedId), 0);
    }
    const auto write = [&] {
        // Set inside the lambda, so that when running as root this happens in the child as the
        // unprivileged user who owns the folder. The folder can then no longer take a new file.
        if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
            return false;
        TextFileWriter writer(path);
        TextFileWriter refused(readOnly);
        // The comma runs WriteLine before Commit. All three results must hold: the in-place write
        // opens and commits, and the read-only file is refused.
        return writer.Open() && (writer.WriteLine("new"), writer.Commit()) && !refused.Open();
    };
    EXPECT_TRUE(asRoot ? RunAsUnprivilegedUser(write) : write());
    // Restores write access so the checks below can read the folder and the scratch folder can be
    // removed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBFnew\r\n");
    EXPECT_EQ(ReadAll(readOnly), "old");
    // No extra file was left next to the two originals.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"locked.txt", "read-only.txt"}));
}

} // namespace
} // namespace korva
