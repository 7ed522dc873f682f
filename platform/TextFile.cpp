#include "platform/TextFile.h"

#include "platform/CodePage.h"
#include "platform/FileNames.h"
#include "platform/OutputTarget.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace korva {

int CodePageOfEncoding(int encoding)
{
    switch (encoding) {
    case EncodingAnsi:
        return AnsiCodePage();
    case EncodingAscii:
        return CodePageAscii;
    case EncodingUnicode:
        return CodePageUtf16LE;
    case EncodingBigEndianUnicode:
        return CodePageUtf16BE;
    case EncodingUtf8:
        return CodePageUtf8;
    case EncodingUtf7:
        return CodePageUtf7;
    default:
        return 0;
    }
}

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Leaves elements made by resize uninitialised.
template <typename T> struct UninitialisedAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
// Big enough that reads cost nothing beside the decoding, small enough that the decoded block
// is still in the cache when the caller takes its lines.
constexpr qint64 kBlockSize = 64 * 1024;
constexpr qint64 kSmallBlockSize = 4096;

// QStringDecoder keeps an incomplete sequence at the end of its input in its state; the
// reader has to know about it at the end of the file.
class StreamDecoder : public QStringDecoder {
public:
    using QStringDecoder::QStringDecoder;
    bool HasPendingInput() const { return state.remainingChars != 0; }
};

// Kernel file systems whose files show size 0 whatever they hold; reading some of them waits
// for events (/proc/kmsg), so such a file is no data file.
bool IsKernelFileSystem(int fd)
{
    struct statfs fs { };
    if (::fstatfs(fd, &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0: // proc
    case 0x62656572: // sysfs
    case 0x64626720: // debugfs
    case 0x74726163: // tracefs
    case 0x73636673: // securityfs
    case 0x62656570: // configfs
    case 0x27e0eb: // cgroup
    case 0x63677270: // cgroup2
    case 0xcafe4a11: // bpf
    case 0x65735543: // fusectl
        return true;
    default:
        return false;
    }
}

// The number of bytes below 0x80 at the start of the block.
std::size_t AsciiPrefix(const char* in, std::size_t length)
{
    std::size_t i = 0;
    // Eight bytes at a time: a word with no high bit set holds eight ASCII bytes.
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (i < length && static_cast<unsigned char>(in[i]) < 0x80)
        ++i;
    return i;
}

} // namespace

bool OpenRegularFile(QFile& file, const TInputName& input)
{
    file.close();
    int fd = -1;
    if (input.descriptor == TInputName::kNotOpened)
        return false;
    if (input.descriptor >= 0) {
        // Read from the start, as the name opened again would be.
        fd = ::fcntl(input.descriptor, F_DUPFD_CLOEXEC, 0);
        if (fd >= 0 && ::lseek(fd, 0, SEEK_SET) != 0) {
            ::close(fd);
            return false;
        }
    } else {
        const QByteArray name = NameBytes(input.path);
        if (name.isEmpty() || name.contains('\0'))
            return false;
        // Without O_NONBLOCK the open of a FIFO waits for a writer that may never come.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    struct stat status { };
    const int flags = ::fcntl(fd, F_GETFL);
    // A file of size 0 keeps O_NONBLOCK: an ordinary one reads nothing either way, and no other
    // can make a read wait.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0
        || (status.st_size == 0 && IsKernelFileSystem(fd))
        || (status.st_size != 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

struct TextFileReader::Impl {
    enum class Kind { Qt, Ascii, Iconv };

    QFile file;
    QBuffer buffer;
    // What is read: the file, or the bytes in buffer.
    QIODevice* device = &file;
    int codePage = 0;
    int64_t size = 0;
    int64_t position = 0;
    bool atEof = false; // every byte of the file has been decoded
    int64_t maxLineLength = kDefaultMaxLineLength;
    bool lineTooLong = false;
    Kind kind = Kind::Qt;
    // Bytes below 0x80 stand for themselves in this encoding whatever came before them, so a
    // run of them needs no decoder.
    bool asciiCompatible = false;
    std::unique_ptr<StreamDecoder> qtDecoder;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    // Bytes read, with an incomplete sequence carried over at the front; the read fills them.
    std::vector<char, UninitialisedAllocator<char>> raw;
    std::size_t carry = 0; // bytes at the front of raw not yet decoded
    // Decoded characters. Decoders write every character they add, so growing leaves the new
    // room uninitialised rather than clearing it first.
    std::vector<char16_t, UninitialisedAllocator<char16_t>> text;
    std::size_t next = 0; // first character of text not yet returned
    std::u16string overlong; // the start of an overlong line, on view after the text is dropped

    ~Impl() { CloseDecoder(); }

    void CloseDecoder()
    {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
        cd = reinterpret_cast<iconv_t>(-1);
        qtDecoder.reset();
    }

    bool MakeDecoder()
    {
        switch (codePage) {
        case CodePageUtf8:
            kind = Kind::Qt;
            asciiCompatible = true;
            qtDecoder
                = std::make_unique<StreamDecoder>(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
            return true;
        case CodePageUtf16LE:
        case CodePageUtf16BE:
            kind = Kind::Qt;
            qtDecoder = std::make_unique<StreamDecoder>(
                codePage == CodePageUtf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                QStringConverter::Flag::ConvertInitialBom);
            return true;
        case CodePageAscii:
            kind = Kind::Ascii;
            return true;
        default: {
            const QByteArray name = IconvNameOfCodePage(codePage);
            if (name.isEmpty())
                return false;
            const char* target = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";
            cd = iconv_open(target, name.constData());
            kind = Kind::Iconv;
            if (cd == reinterpret_cast<iconv_t>(-1))
                return false;
            asciiCompatible = IconvIsAsciiCompatible(name);
            return true;
        }
        }
    }

    // Whether the iconv decoder maps every byte below 0x80 to itself and keeps no state, so that
    // a run of such bytes decodes alike with or without it. Shift encodings (ISO-2022, UTF-7,
    // HZ) change state on such bytes; some code pages put other characters there (a yen sign
    // for the backslash).
    bool IconvIsAsciiCompatible(const QByteArray& name)
    {
        const QByteArray upper = name.toUpper();
        if (upper.contains("2022") || upper.contains("UTF-7") || upper.contains("UTF7") || upper.startsWith("HZ"))
            return false;
        bool same = true;
        for (int b = 0; b < 0x80 && same; ++b) {
            char in = static_cast<char>(b);
            char16_t out[4] = {};
            char* src = &in;
            std::size_t srcLeft = 1;
            char* dst = reinterpret_cast<char*>(out);
            std::size_t dstLeft = sizeof(out);
            const std::size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            same = result != static_cast<std::size_t>(-1) && srcLeft == 0 && dstLeft == sizeof(out) - sizeof(char16_t)
                && out[0] == static_cast<char16_t>(b);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        return same;
    }

    // The byte-order mark of the chosen encoding, when it has one.
    QByteArray ByteOrderMark() const
    {
        switch (codePage) {
        case CodePageUtf8:
            return QByteArray("\xEF\xBB\xBF", 3);
        case CodePageUtf16LE:
            return QByteArray("\xFF\xFE", 2);
        case CodePageUtf16BE:
            return QByteArray("\xFE\xFF", 2);
        default:
            return {};
        }
    }

    void SkipByteOrderMark()
    {
        const QByteArray bom = ByteOrderMark();
        if (bom.isEmpty())
            return;
        const QByteArray head = device->peek(bom.size());
        if (head == bom && device->skip(bom.size()) == bom.size())
            position = bom.size();
    }

    void DecodeIconv(const char* in, std::size_t length, bool final)
    {
        char* src = const_cast<char*>(in);
        std::size_t srcLeft = length;
        while (srcLeft > 0) {
            const std::size_t start = text.size();
            text.resize(start + srcLeft + 16);
            char* dst = reinterpret_cast<char*>(text.data() + start);
            const std::size_t room = (text.size() - start) * sizeof(char16_t);
            std::size_t dstLeft = room;
            const std::size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
            text.resize(start + (room - dstLeft) / sizeof(char16_t));
            if (error == EILSEQ) {
                text.push_back(kReplacement);
                ++src;
                --srcLeft;
            } else if (error == EINVAL) {
                if (!final)
                    break; // an incomplete sequence: carried over to the next block
                text.push_back(kReplacement);
                srcLeft = 0;
            } else if (error != 0 && error != E2BIG) {
                text.push_back(kReplacement);
                srcLeft = 0;
            }
        }
        if (final) {
            // A shift state or a character held back for composition ends with the file.
            const std::size_t start = text.size();
            text.resize(start + 16);
            char* dst = reinterpret_cast<char*>(text.data() + start);
            std::size_t dstLeft = 16 * sizeof(char16_t);
            iconv(cd, nullptr, nullptr, &dst, &dstLeft);
            text.resize(start + 16 - dstLeft / sizeof(char16_t));
        }
        carry = srcLeft;
        if (carry)
            std::memmove(raw.data(), src, carry);
    }

    void DecodeAscii(const char* in, std::size_t length)
    {
        const std::size_t start = text.size();
        text.resize(start + length);
        char16_t* out = text.data() + start;
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(in[i]);
            out[i] = c < 0x80 ? c : kReplacement;
        }
    }

    void DecodeQt(const char* in, std::size_t length, bool final)
    {
        const QString decoded = qtDecoder->decode(QByteArrayView(in, static_cast<qsizetype>(length)));
        const auto* chars = reinterpret_cast<const char16_t*>(decoded.utf16());
        text.insert(text.end(), chars, chars + decoded.size());
        if (final && qtDecoder->HasPendingInput())
            text.push_back(kReplacement);
    }

    // Decodes the next block of the file onto text; false when the file is used up.
    bool Fill()
    {
        if (atEof)
            return false;
        if (next > 0) {
            text.erase(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(next));
            next = 0;
        }
        // Small files take small blocks: a whole block for a few bytes costs more than them.
        const qint64 block = std::clamp<qint64>(size - position + 1, kSmallBlockSize, kBlockSize);
        raw.resize(carry + static_cast<std::size_t>(block));
        // Room for the unread rest of a line besides the block from the start, rather than
        // growing to it by doubling, which takes fresh memory twice over; a long line still
        // grows the room by doubling.
        const std::size_t needed = text.size() + static_cast<std::size_t>(block);
        if (text.capacity() < needed)
            text.reserve(std::max(needed + static_cast<std::size_t>(block) / 4, 2 * text.capacity()));
        const qint64 got = device->read(raw.data() + carry, block);
        const bool final = got <= 0;
        const std::size_t length = carry + static_cast<std::size_t>(got > 0 ? got : 0);
        if (got > 0)
            position += got;
        carry = 0;
        const char* in = raw.data();
        std::size_t rest = length;
        if (asciiCompatible && kind != Kind::Ascii && (kind != Kind::Qt || !qtDecoder->HasPendingInput())) {
            // The block's ASCII start (for most data files the whole block) is widened as it
            // stands; from its first other byte on the decoder takes over, since trail bytes of
            // multi-byte characters may lie below 0x80.
            const std::size_t plain = AsciiPrefix(in, rest);
            DecodeAscii(in, plain);
            in += plain;
            rest -= plain;
        }
        switch (kind) {
        case Kind::Qt:
            if (rest > 0 || final)
                DecodeQt(in, rest, final);
            break;
        case Kind::Ascii:
            DecodeAscii(in, rest);
            break;
        case Kind::Iconv:
            DecodeIconv(in, rest, final);
            break;
        }
        if (final)
            atEof = true;
        return true;
    }
};

TextFileReader::TextFileReader() = default;
TextFileReader::~TextFileReader() = default;

bool TextFileReader::Open(const TInputName& name, int codePage)
{
    Close();
    auto impl = std::make_unique<Impl>();
    impl->codePage = codePage;
    // A folder is refused by OpenRegularFile, on the file it opened.
    if (!impl->MakeDecoder() || !OpenRegularFile(impl->file, name))
        return false;
    impl->size = impl->file.size();
    impl->SkipByteOrderMark();
    d = std::move(impl);
    return true;
}

bool TextFileReader::OpenBytes(const QByteArray& bytes, int codePage)
{
    Close();
    auto impl = std::make_unique<Impl>();
    impl->codePage = codePage;
    if (!impl->MakeDecoder())
        return false;
    impl->buffer.setData(bytes);
    if (!impl->buffer.open(QIODevice::ReadOnly))
        return false;
    impl->device = &impl->buffer;
    impl->size = impl->buffer.size();
    impl->SkipByteOrderMark();
    d = std::move(impl);
    return true;
}

bool TextFileReader::OpenEncoding(const TInputName& name, int encoding)
{
    if (encoding != EncodingAuto)
        return Open(name, CodePageOfEncoding(encoding));
    QFile probe;
    if (!OpenRegularFile(probe, name))
        return false;
    const QByteArray head = probe.read(1024);
    const int guess = GuessCodePage(head.constData(), static_cast<std::size_t>(head.size()));
    return Open(name, guess ? guess : AnsiCodePage());
}

void TextFileReader::Close() { d.reset(); }

bool TextFileReader::IsOpen() const { return d != nullptr; }

bool TextFileReader::LineTooLong() const { return d && d->lineTooLong; }

void TextFileReader::SetMaxLineLength(int64_t characters)
{
    if (d)
        d->maxLineLength = std::max<int64_t>(characters, 1);
}

bool TextFileReader::EndOfStream()
{
    if (!d || d->lineTooLong)
        return true;
    while (d->next >= d->text.size()) {
        if (!d->Fill())
            return true;
    }
    return false;
}

bool TextFileReader::ReadLine(QString& line)
{
    std::u16string_view view;
    const bool read = ReadLineView(view);
    line = QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
    return read;
}

bool TextFileReader::ReadLineView(std::u16string_view& line)
{
    if (EndOfStream()) {
        line = {};
        return false;
    }
    std::size_t scanned = d->next;
    while (true) {
        const char16_t* begin = d->text.data();
        const char16_t* end = begin + d->text.size();
        const char16_t* p = begin + scanned;
        while (p != end && *p != u'\n' && *p != u'\r')
            ++p;
        const std::size_t found = static_cast<std::size_t>(p - begin);
        const std::size_t length = found - d->next;
        if (static_cast<int64_t>(length) > d->maxLineLength) {
            // The rest of the line is not read: an endless device would never give its end.
            const std::size_t shown = std::min<std::size_t>(length, kOverlongLineShown);
            d->overlong.assign(d->text.data() + d->next, shown);
            line = d->overlong;
            d->lineTooLong = true;
            d->text.clear();
            d->text.shrink_to_fit();
            d->next = 0;
            return false;
        }
        // A CR at the end of the block may be the first half of CR LF.
        if (p != end && (*p == u'\n' || found + 1 < d->text.size() || d->atEof)) {
            line = std::u16string_view(begin + d->next, found - d->next);
            d->next = found + 1;
            if (*p == u'\r' && d->next < d->text.size() && d->text[d->next] == u'\n')
                ++d->next;
            return true;
        }
        const std::size_t resume = length;
        if (!d->Fill()) {
            line = std::u16string_view(d->text.data() + d->next, d->text.size() - d->next);
            d->next = d->text.size();
            return true;
        }
        scanned = d->next + resume; // Fill moved the unread text to the front
    }
}

bool TextFileReader::ReadLineBlock(std::u16string_view& block, std::size_t maxChars)
{
    block = {};
    if (EndOfStream())
        return false;
    const char16_t* text = d->text.data();
    const std::size_t size = d->text.size();
    const std::size_t begin = d->next;
    // No line of the block may be longer than a line ReadLineView hands out.
    maxChars = std::min<std::size_t>(maxChars, static_cast<std::size_t>(d->maxLineLength));
    const std::size_t limit = begin + std::min(maxChars, size - begin);
    std::size_t p = limit;
    while (p > begin) {
        --p;
        const char16_t c = text[p];
        std::size_t cut = 0;
        if (c == u'\n') {
            cut = p + 1;
        } else if (c == u'\r') {
            // A CR at the end of the text may be the first half of a CR LF still to be read.
            if (p + 1 < size)
                cut = text[p + 1] == u'\n' ? p + 2 : p + 1;
            else if (d->atEof)
                cut = p + 1;
        }
        if (cut > 0) {
            block = std::u16string_view(text + begin, cut - begin);
            d->next = cut;
            return true;
        }
    }
    return false;
}

int64_t TextFileReader::Position() const { return d ? d->position : 0; }

int64_t TextFileReader::Size() const { return d ? d->size : 0; }

int TextFileReader::CodePage() const { return d ? d->codePage : 0; }

TextFileWriter::TextFileWriter(const TOutputName& name)
    : file_(name, TOutputFile::Devices::Refuse)
{
}

TextFileWriter::~TextFileWriter() { Discard(); }

bool TextFileWriter::Open()
{
    failed_ = !file_.Open() || !file_.Write("\xEF\xBB\xBF", 3);
    return !failed_;
}

void TextFileWriter::Write(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (failed_ || !file_.Write(bytes.constData(), bytes.size()))
        failed_ = true;
}

void TextFileWriter::WriteLine(const QString& text)
{
    Write(text);
    if (failed_ || !file_.Write("\r\n", 2))
        failed_ = true;
}

bool TextFileWriter::Commit()
{
    if (failed_) {
        file_.Cancel();
        return false;
    }
    return file_.Commit();
}

void TextFileWriter::Discard() { file_.Cancel(); }

} // namespace korva
