/*
 * Maps Windows font face names to ordered lists of candidate families, using one table, kMappings,
 * that both functions walk in row order. PreferredSubstitutes returns a row's full list whether or
 * not those families are installed. InstallFontSubstitutions keeps only the installed families of
 * each row, in their table order, and registers them with QFont for every face in the row.
 */
#include "platform/FontSubstitutes.h"

#include <QFont>
#include <QFontDatabase>

#include <initializer_list>

namespace korva {

namespace {

// One row: every face name in `faces` shares the same best-first family list.
struct FaceMapping {
    std::initializer_list<const char16_t*> faces;
    std::initializer_list<const char16_t*> families;
};

const FaceMapping kMappings[] = {
    {{u"ＭＳ Ｐゴシック", u"MS PGothic", u"MS UI Gothic", u"メイリオ", u"Meiryo"},
        {u"IPAPGothic", u"IPAGothic", u"Liberation Sans", u"DejaVu Sans"}},
    // Fixed-width: a Latin monospace family first (the Japanese ones draw '.' much like ','),
    // the Japanese families after it for the glyphs only they have.
    {{u"ＭＳ ゴシック", u"MS Gothic"}, {u"DejaVu Sans Mono", u"Liberation Mono", u"IPAGothic", u"IPAPGothic"}},
    {{u"ＭＳ Ｐ明朝", u"MS PMincho"}, {u"IPAPMincho", u"IPAMincho", u"Liberation Serif", u"DejaVu Serif"}},
    {{u"ＭＳ 明朝", u"MS Mincho"}, {u"IPAMincho", u"IPAPMincho", u"Liberation Serif", u"DejaVu Serif"}},
    {{u"Tahoma", u"Arial", u"MS Sans Serif", u"Microsoft Sans Serif", u"Segoe UI", u"Verdana"},
        {u"Liberation Sans", u"DejaVu Sans", u"IPAPGothic"}},
    {{u"Times New Roman", u"Century"}, {u"Liberation Serif", u"DejaVu Serif", u"IPAPMincho"}},
    {{u"Courier New", u"Courier"}, {u"Liberation Mono", u"DejaVu Sans Mono", u"IPAGothic"}},
};

// Converts UTF-16 literals to QStrings and keeps their order.
QStringList ToList(std::initializer_list<const char16_t*> names)
{
    QStringList list;
    for (const char16_t* name : names)
        list.append(QString::fromUtf16(name));
    return list;
}

} // namespace

QStringList PreferredSubstitutes(const QString& faceName)
{
    // Rows are searched in table order, and the first case-insensitive match returns its whole
    // family list.
    for (const FaceMapping& mapping : kMappings) {
        for (const char16_t* face : mapping.faces) {
            if (faceName.compare(QString::fromUtf16(face), Qt::CaseInsensitive) == 0)
                return ToList(mapping.families);
        }
    }
    return {};
}

void InstallFontSubstitutions()
{
    // The installed families are queried once and reused for every row.
    const QStringList installed = QFontDatabase::families();
    for (const FaceMapping& mapping : kMappings) {
        QStringList available;
        for (const QString& family : ToList(mapping.families)) {
            // The case-insensitive match tolerates capitalisation differences, and `available`
            // keeps the table's best-first order.
            if (installed.contains(family, Qt::CaseInsensitive))
                available.append(family);
        }
        // A row with no installed family registers nothing, so those faces keep Qt's default
        // matching.
        if (available.isEmpty())
            continue;
        for (const char16_t* face : mapping.faces)
            QFont::insertSubstitutions(QString::fromUtf16(face), available);
    }
}

} // namespace korva
