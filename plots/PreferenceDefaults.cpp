/*
 * Builds the names of numbered preference values, and resets the plot fonts, two of the pens and
 * the line width to their defaults.
 */
#include "plots/PreferenceDefaults.h"

#include "platform/NumberText.h"

namespace korva {

QString PreferenceValueName(int number, const char* field) { return QFormatC("#%03d ", number) + QLatin1String(field); }

void ResetPenFont(PlotTables& tables, double& plotLineWidth)
{
    static const QString gothic = QStringLiteral("\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");
    static const QString mincho = QStringLiteral("\uFF2D\uFF33 \uFF30\u660E\u671D");
    // All four fonts become upright at weight 400; fonts 0 and 1 get the Gothic face and
    // PostScript name, fonts 2 and 3 the Mincho ones.
    for (int k = 0; k < 4; ++k) {
        SFontEntry& font = tables.PlotFont[k];
        font.italic = false;
        font.weight = 400;
        font.faceName = k < 2 ? gothic : mincho;
        font.psFont = k < 2 ? QStringLiteral("MS-PGothic") : QStringLiteral("MS-PMincho");
    }
    // Only pens 2 and 3 change; pens 0 and 1 keep whatever the table held.
    for (int k = 2; k < 4; ++k) {
        tables.PlotPen[k].width = 0.5;
        tables.PlotPen[k].color = 0;
    }
    plotLineWidth = kDefaultPlotLineWidth;
}

} // namespace korva
