#include "platform/FileNames.h"

namespace korva {

namespace {

// The length of the UTF-8 sequence at data[i], 0 when it is not one.
int SequenceLength(const unsigned char* data, qsizetype size, qsizetype i)
{
    const unsigned char c = data[i];
    int length = 0;
    char32_t lowest = 0;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (i + length > size)
        return 0;
    char32_t code = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((data[i + k] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (data[i + k] & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString NameText(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    QString text;
    qsizetype i = 0;
    while (i < bytes.size()) {
        qsizetype start = i;
        int length = 0;
        while (i < bytes.size() && (length = SequenceLength(data, bytes.size(), i)) > 0)
            i += length;
        text += QString::fromUtf8(bytes.constData() + start, i - start);
        if (i < bytes.size()) {
            text += QChar(static_cast<char16_t>(0xDC00 + data[i]));
            ++i;
        }
    }
    return text;
}

QByteArray NameBytes(const QString& name)
{
    QByteArray bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        const bool escaped = i < name.size() && name[i].unicode() >= 0xDC80 && name[i].unicode() <= 0xDCFF
            && !(i > 0 && name[i - 1].isHighSurrogate());
        if (i < name.size() && !escaped)
            continue;
        bytes += QStringView(name).mid(start, i - start).toUtf8();
        if (escaped)
            bytes += static_cast<char>(name[i].unicode() - 0xDC00);
        start = i + 1;
    }
    return bytes;
}

QString ShownName(const QString& name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool pairedHigh = QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        if (pairedHigh) {
            shown += name[i];
            shown += name[++i];
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            shown += QStringLiteral("\\x%1").arg(c - 0xDC00, 2, 16, QLatin1Char('0')).toUpper().replace("\\X", "\\x");
        } else if (c == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (c == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (c == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (c < 0x20 || c == 0x7F) {
            shown += QStringLiteral("\\x%1").arg(static_cast<int>(c), 2, 16, QLatin1Char('0')).toUpper().replace("\\X", "\\x");
        } else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || QChar::isSurrogate(c)) {
            shown += QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16, QLatin1Char('0')).toUpper().replace("\\U", "\\u");
        } else {
            shown += name[i];
        }
    }
    return shown;
}

} // namespace korva
