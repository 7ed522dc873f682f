#include "output/PostScriptProlog.h"

#include "platform/FontSubstitutes.h"

namespace korva {

namespace {

// The PostScript names Korva writes for the Windows faces it maps on screen, the face each
// stands for, and the standard font of the same kind that every interpreter has.
struct FontStandIn {
    const char* psName;
    const char16_t* face;
    const char* standard;
};
const FontStandIn kFontStandIns[] = {
    {"MS-PGothic", u"MS PGothic", "Helvetica"},
    {"MS-PMincho", u"MS PMincho", "Times-Roman"},
    {"MS-Gothic", u"MS Gothic", "Courier"},
    {"MS-Mincho", u"MS Mincho", "Times-Roman"},
};

// A document setup that defines each of those names, where the interpreter lacks the font, as
// the font Korva draws that face with on screen (its substitutes' PostScript names are their
// family names without blanks), else as the standard font of its kind: without it an interpreter
// shows every text in its own default font (Courier). The stand-ins read the text bytes as code
// page 1252, the ANSI page of Western languages in which the page bodies write them there. A
// font the interpreter has is left alone.
std::string FontStandIns()
{
    std::string text = "%%BeginSetup\n"
                       "/KorvaFontKnown {dup FontDirectory exch known {pop true}\n"
                       "{/resourcestatus where {pop /Font resourcestatus {pop pop true} {false} ifelse}\n"
                       "{pop false} ifelse} ifelse} bind def\n"
                       "/KorvaEncoding ISOLatin1Encoding dup length array copy def\n"
                       "[39 /quotesingle 96 /grave 128 /Euro 129 /.notdef 130 /quotesinglbase 131 /florin\n"
                       "132 /quotedblbase 133 /ellipsis 134 /dagger 135 /daggerdbl 136 /circumflex\n"
                       "137 /perthousand 138 /Scaron 139 /guilsinglleft 140 /OE 141 /.notdef 142 /Zcaron\n"
                       "143 /.notdef 144 /.notdef 145 /quoteleft 146 /quoteright 147 /quotedblleft\n"
                       "148 /quotedblright 149 /bullet 150 /endash 151 /emdash 152 /tilde 153 /trademark\n"
                       "154 /scaron 155 /guilsinglright 156 /oe 157 /.notdef 158 /zcaron 159 /Ydieresis]\n"
                       "aload length 2 idiv {KorvaEncoding 3 1 roll put} repeat\n"
                       "/KorvaStandIn {1 index KorvaFontKnown {pop pop} {\n"
                       "dup dup length 1 sub get exch {dup KorvaFontKnown {exch pop exit} {pop} ifelse} forall\n"
                       "findfont dup length 1 add dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\n"
                       "/Encoding KorvaEncoding def currentdict end definefont pop} ifelse} bind def\n";
    for (const FontStandIn& standIn : kFontStandIns) {
        text += "/";
        text += standIn.psName;
        text += " [";
        for (QString family : PreferredSubstitutes(QString::fromUtf16(standIn.face))) {
            family.remove(QLatin1Char(' '));
            text += "/";
            text += family.toStdString();
            text += " ";
        }
        text += "/";
        text += standIn.standard;
        text += "] KorvaStandIn\n";
    }
    text += "%%EndSetup\n";
    return text;
}

} // namespace

std::string PostScriptProlog(const QString& title)
{
    // The title sits in a comment line: a line break in it would turn the rest into program
    // text, so control characters become blanks.
    QString oneLine = title;
    for (QChar& c : oneLine)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    std::string text = "%!PS-Adobe-2.0\n";
    text += "%%Creator: Korva\n";
    text += "%%Title: " + oneLine.toStdString() + "\n";
    text += "%%EndComments\n";
    text += "/ff {/dummy findfont} def\n"
            "/sm {ff exch u scalefont setfont\n"
            "u exch u exch moveto rotate show rotate stroke newpath} def\n"
            "/msm {ff exch u scalefont setfont\n"
            "u exch u exch moveto rotate dup stringwidth\n"
            "0 mul exch -0.5 mul exch rmoveto\n"
            "show rotate stroke newpath} def\n"
            "/rsm {ff exch u scalefont setfont\n"
            "u exch u exch moveto rotate dup stringwidth\n"
            "0 mul exch -1 mul exch rmoveto\n"
            "show rotate stroke newpath} def\n"
            "%%EndProlog\n";
    text += FontStandIns();
    return text;
}

bool WritePostScriptProlog(FILE* file, const QString& title)
{
    const std::string text = PostScriptProlog(title);
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

} // namespace korva
