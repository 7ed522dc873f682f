#include "output/PostScriptProlog.h"

namespace korva {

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
    return text;
}

bool WritePostScriptProlog(FILE* file, const QString& title)
{
    const std::string text = PostScriptProlog(title);
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

} // namespace korva
