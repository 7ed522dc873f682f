#pragma once
// Pages for the export tests: a headless page list with A4 pages that draw a few coloured
// lines, and the export user over the scripted UI double.
#include "output/ExportTypes.h"
#include "pages/ROrvane.h"
#include "support/ScriptedUiServices.h"
#include "tools/HeadlessPages.h"

#include <QFile>
#include <QString>

#include <string>

namespace korva::test {

// Draws a red frame line, a blue diagonal and a text, so that pages differ by their number.
inline ROrvanePage* DrawnPage(int number, double width = 297, double height = 210)
{
    ROrvanePage* page = plsizeEx(width, height, QStringLiteral("mm"));
    pl_SetRGBEx(page, 1, 0, 0);
    newpenEx(page, 0);
    plotEx(page, 10, 10, 3);
    plotEx(page, 100, 10, 2);
    pl_SetRGBEx(page, 0, 0, 1);
    plotEx(page, 10, 10 + number * 10, 3);
    plotEx(page, 200, 150, 2);
    symbolEx(page, 20, 180, 8, QStringLiteral("Page %1").arg(number), 0, 13);
    plexitEx(page);
    return page;
}

// A page list of `count` complete A4 pages.
struct ExportPages {
    explicit ExportPages(int count)
    {
        for (int i = 0; i < count; ++i)
            DrawnPage(i + 1);
    }
    std::vector<ROrvanePage*>& pages() { return host.pages; }
    HeadlessHost host;
};

// Messages and questions through the scripted UI double; progress recorded.
struct ScriptedExportUser : TUiExportUser {
    ScriptedExportUser()
    {
        onProgress = [this](int percent) { progress.push_back(percent); };
    }
    ScriptedUiServices ui;
    std::vector<int> progress;
};

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace korva::test
