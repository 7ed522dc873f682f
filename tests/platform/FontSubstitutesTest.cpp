/*
 * Checks that InstallFontSubstitutions makes Qt resolve each stored face that is not installed to
 * the first installed family in its PreferredSubstitutes list. Also checks the head of several of
 * those lists.
 */
#include "platform/FontSubstitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(FontSubstitutes, StoredFacesResolveToInstalledFamilies)
{
    InstallFontSubstitutions();
    const QStringList installed = QFontDatabase::families();
    for (const QString& face : {u"ＭＳ Ｐゴシック"_qs, u"ＭＳ Ｐ明朝"_qs, u"ＭＳ ゴシック"_qs, u"ＭＳ 明朝"_qs,
             u"Tahoma"_qs, u"Arial"_qs, u"Times New Roman"_qs, u"Courier New"_qs}) {
        // An installed face needs no substitute, because Qt uses it directly.
        if (installed.contains(face, Qt::CaseInsensitive))
            continue; // the real font is here
        QString expected;
        // The expected family is the first installed entry, in preferred order.
        for (const QString& family : PreferredSubstitutes(face)) {
            if (installed.contains(family, Qt::CaseInsensitive)) {
                expected = family;
                break;
            }
        }
        ASSERT_FALSE(expected.isEmpty()) << "no substitute installed for " << face.toStdString();
        // Qt keeps substitute names in lower case.
        EXPECT_EQ(QFont::substitutes(face).value(0), expected.toLower()) << face.toStdString();
        const QString resolved = QFontInfo(QFont(face, 12)).family();
        EXPECT_TRUE(installed.contains(resolved, Qt::CaseInsensitive)) << face.toStdString();
        EXPECT_EQ(resolved, expected) << face.toStdString();
    }
}

TEST(FontSubstitutes, PreferredOrder)
{
    EXPECT_EQ(PreferredSubstitutes(u"ＭＳ Ｐゴシック"_qs).value(0), "IPAPGothic");
    EXPECT_EQ(PreferredSubstitutes(u"ＭＳ Ｐ明朝"_qs).value(0), "IPAPMincho");
    // Lookup ignores case, since the lower-case name still finds its list. An unknown face gives
    // an empty list.
    EXPECT_EQ(PreferredSubstitutes("courier new").value(0), "Liberation Mono");
    EXPECT_TRUE(PreferredSubstitutes("No Such Face").isEmpty());
}

} // namespace
} // namespace korva
