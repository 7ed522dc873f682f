// Fuzzes the update check's reading of a download page. The newest archive it finds must be
// the one a plain pattern search over the page finds: the first of the highest versions among
// links whose token is 1 to 96 digits followed by ".zip", matched without regard to ASCII case.
#include "output/UpdateCheck.h"

#include <QRegularExpression>
#include <QString>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace korva;

namespace {

[[noreturn]] void Fault(const char* what, const QString& detail)
{
    std::fprintf(stderr, "latestver fuzz: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// A pattern that matches text in either ASCII case, and nothing else.
QString AsciiCaseless(const char* text)
{
    QString pattern;
    for (const char* c = text; *c != 0; ++c) {
        const QChar ch = QLatin1Char(*c);
        if (ch.isLetter())
            pattern += QStringLiteral("[%1%2]").arg(ch.toLower()).arg(ch.toUpper());
        else
            pattern += QRegularExpression::escape(QString(ch));
    }
    return pattern;
}

QString Reference(const QString& page)
{
    static const QRegularExpression link(
        AsciiCaseless("<a href=\"Resources/Korva_Setup_") + QStringLiteral("([0-9]{1,96})") + AsciiCaseless(".zip"));
    QString result;
    int best = 0;
    for (auto it = link.globalMatch(page); it.hasNext();) {
        const QString token = it.next().captured(1);
        const QByteArray digits = token.toLatin1();
        int value = 0;
        const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
        if (error != std::errc() || end != digits.constData() + digits.size())
            continue;
        if (value > best) {
            best = value;
            result = token;
        }
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString latest = GetLatestVerString(page);
    const QString expected = Reference(page);
    if (latest != expected)
        Fault("differs from the pattern search:", latest + QStringLiteral(" != ") + expected);
    if (!latest.isEmpty()) {
        const std::optional<int> value = VersionTokenValue(latest);
        if (!value || *value <= 0)
            Fault("result is not a positive version:", latest);
    }
    return 0;
}
