/*
 * Keeps the installed services in one atomic pointer that Instance, HasInstance and SetInstance
 * read and swap, and turns pipe-separated file filters into Qt name filters.
 */
#include "platform/UiServices.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace korva {

namespace {
std::atomic<UiServices*> g_services {nullptr};
}

UiServices& UiServices::Instance()
{
    UiServices* services = g_services.load();
    if (!services) {
        std::fputs("korva: UI services used before they were installed\n", stderr);
        std::abort();
    }
    return *services;
}

bool UiServices::HasInstance() { return g_services.load() != nullptr; }

// exchange hands back the previous pointer in one step, which lets a scoped installer such as
// WindowlessUiServices put it back when it is destroyed.
UiServices* UiServices::SetInstance(UiServices* services) { return g_services.exchange(services); }

QStringList QtNameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Steps over description and pattern pairs, so a trailing description without patterns is
    // dropped: "A|*.a|B" gives only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            if (!p.isEmpty())
                patterns.append(p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        // A pair whose pattern part is empty or blank matches every file.
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        const QString list = patterns.join(QLatin1Char(' '));
        // Qt reads the patterns from the last parentheses; a description that already ends
        // with them ("Korva document file (*.Korva)") is kept as it is.
        const QString suffix = QStringLiteral("(") + list + QStringLiteral(")");
        // "Text (*.txt)|*.txt" keeps its description as written, while "Text|*.txt;*.*" becomes
        // "Text (*.txt *)".
        if (description.endsWith(suffix))
            result.append(description);
        else
            result.append((description.isEmpty() ? QString() : description + QLatin1Char(' ')) + suffix);
    }
    // An empty or unpaired filter still gives the dialog one filter that matches everything.
    if (result.isEmpty())
        result.append(QStringLiteral("(*)"));
    return result;
}

} // namespace korva
