/*
 * Converts UTF-8 bytes into a named encoding in one iconv call, throwing std::runtime_error if the
 * converter cannot be opened or the input cannot be converted.
 */
#pragma once
// Test helper: UTF-8 text converted into another encoding with iconv, for building fixtures.
#include <QByteArray>

#include <iconv.h>

#include <stdexcept>

namespace korva::test {

inline QByteArray EncodeFromUtf8(const QByteArray& utf8, const char* encoding)
{
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv_open failed");
    // The room is eight bytes per input byte plus 16, e.g. 96 for 10 bytes. An encoding that needs
    // more makes iconv fail, and the function then throws.
    QByteArray out(utf8.size() * 8 + 16, '\0');
    char* src = const_cast<char*>(utf8.constData());
    size_t srcLeft = static_cast<size_t>(utf8.size());
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // The call with null input writes any closing shift sequence that a stateful encoding needs.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        throw std::runtime_error("iconv failed");
    // dstLeft is the unused room, so trimming it keeps exactly the converted bytes.
    out.resize(out.size() - static_cast<qsizetype>(dstLeft));
    return out;
}

} // namespace korva::test
