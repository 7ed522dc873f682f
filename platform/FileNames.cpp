/*
 * Converts between a name's raw bytes and a QString without loss. NameText decodes well-formed
 * UTF-8 and maps each other byte to a lone low surrogate; NameBytes re-encodes the text and
 * restores those bytes; ShownName escapes them for display. The folder and stat helpers pass names
 * through NameBytes before calling POSIX.
 */
#include "platform/FileNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace korva {

namespace {

// Bytes below 0x80 are always valid UTF-8 on their own, so only 0x80 to 0xFF are escaped, as
// U+DC80 to U+DCFF.
constexpr char16_t kEscapedBytes = 0xDC00; // plus the byte, 0x80 to 0xFF

bool Continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at bytes[at], 0 when none starts there: no
// overlong form, no encoded surrogate, nothing beyond U+10FFFF.
int SequenceLength(const unsigned char* bytes, qsizetype at, qsizetype size)
{
    const unsigned char lead = bytes[at];
    const auto next = [&](int i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return at + i < size && Continuation(bytes[at + i], low, high);
    };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return next(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The narrowed second-byte ranges reject overlong forms after E0 and encoded surrogates
        // after ED.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return next(1, low, high) && next(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // Likewise, F0 needs 90 or more to avoid overlong forms, and F4 allows at most 8F to stay
        // within U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return next(1, low, high) && next(2) && next(3) ? 4 : 0;
    }
    return 0;
}

bool EscapedByte(char16_t unit) { return unit >= kEscapedBytes + 0x80 && unit <= kEscapedBytes + 0xFF; }

void AppendHex(QString& text, const char* prefix, uint value, int digits)
{
    text += QLatin1StringView(prefix);
    text += QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString NameText(const QByteArray& bytes)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    QString text;
    text.reserve(size);
    for (qsizetype at = 0; at < size;) {
        const int length = SequenceLength(in, at, size);
        if (length == 0) {
            // Each byte of an invalid sequence is escaped alone and decoding resumes at the next
            // byte. For example, E2 28 gives U+DCE2 and then '('.
            text += QChar(static_cast<char16_t>(kEscapedBytes + in[at]));
            ++at;
            continue;
        }
        // The lead byte keeps its low 7 - length bits, and each continuation byte adds 6 more. For
        // example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        char32_t code = length == 1 ? in[at] : in[at] & (0x7F >> length);
        for (int i = 1; i < length; ++i)
            code = (code << 6) | (in[at + i] & 0x3F);
        // Not fromUtf8: that drops a byte-order mark at the start, which is part of a name.
        text += QChar::fromUcs4(code);
        at += length;
    }
    return text;
}

QByteArray NameBytes(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    const auto put = [&bytes](char32_t code) {
        if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            bytes += static_cast<char>(0xC0 | (code >> 6));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xE0 | (code >> 12));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (code >> 18));
            bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            put(QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
            ++i;
        } else if (EscapedByte(unit)) {
            bytes += static_cast<char>(unit - kEscapedBytes);
        } else if (QChar::isSurrogate(unit)) {
            // No name read from the system holds one; it goes as Qt's own file calls send it.
            put(0xFFFD);
        } else {
            put(unit);
        }
    }
    return bytes;
}

QString ShownName(const QString& name)
{
    QString shown;
    shown.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            shown += name[i];
            shown += name[++i];
        } else if (EscapedByte(unit)) {
            AppendHex(shown, "\\x", unit - kEscapedBytes, 2);
        } else if (unit == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (unit == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (unit == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (unit < 0x20 || unit == 0x7F) {
            AppendHex(shown, "\\x", unit, 2);
        } else if ((unit >= 0x80 && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029 || QChar::isSurrogate(unit)) {
            AppendHex(shown, "\\u", unit, 4);
        } else {
            shown += name[i];
        }
    }
    return shown;
}

QStringList ArgumentNames(int argc, const char* const* argv)
{
    QStringList names;
    // Index 0, the program's name, is skipped; a null entry ends the scan even if argc is larger.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i)
        names.append(NameText(QByteArray(argv[i])));
    return names;
}

QString CurrentFolderName()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return NameText(QByteArray(buffer.data()));
        // The buffer doubles from 4096 bytes on ERANGE, up to a last try of 2 MiB; any other error
        // gives an empty name.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return QString();
        buffer.resize(buffer.size() * 2);
    }
}

bool SetCurrentFolder(const QString& folder)
{
    const QByteArray bytes = NameBytes(folder);
    // An empty name, or one with an embedded NUL, fails with ENOENT without calling chdir.
    if (bytes.isEmpty() || bytes.contains('\0')) {
        errno = ENOENT;
        return false;
    }
    return ::chdir(bytes.constData()) == 0;
}

NameKind KindOfName(const QString& name)
{
    const QByteArray bytes = NameBytes(name);
    struct stat status { };
    // stat follows links, so a dangling link fails here and counts as Nothing.
    if (bytes.isEmpty() || bytes.contains('\0') || ::stat(bytes.constData(), &status) != 0)
        return NameKind::Nothing;
    return S_ISREG(status.st_mode) ? NameKind::File : S_ISDIR(status.st_mode) ? NameKind::Folder : NameKind::Other;
}

} // namespace korva
