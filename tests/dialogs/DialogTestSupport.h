#pragma once
// Stores for the settings dialogs' tests: the bundled examples imported through their own
// format scripts, or small data files written into a temporary folder.
#include "loader/RKorvaDataLoader.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace korva::testing {

// The format script between "$IMPORTFORMAT" and "$END" of an example document.
inline QStringList ExampleScript(const QString& document)
{
    QFile file(QStringLiteral(KORVA_SOURCE_DIR "/examples/") + document);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << document.toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
    QStringList script;
    bool inside = false;
    for (const QString& line : lines) {
        if (line == QStringLiteral("$IMPORTFORMAT")) {
            inside = true;
            continue;
        }
        if (inside && line == QStringLiteral("$END"))
            break;
        if (inside)
            script << line;
    }
    return script;
}

inline std::unique_ptr<RKorvaDataLoader> ImportFile(const QStringList& script, const QString& dataFile)
{
    auto store = std::make_unique<RKorvaDataLoader>(script, 5, 10000000, nullptr);
    EXPECT_EQ(store->AssembleCode(), 0) << script.join(u'\n').toStdString();
    EXPECT_EQ(store->LoadData(dataFile), 0) << dataFile.toStdString();
    return store;
}

// An example's data imported through the example's own script.
inline std::unique_ptr<RKorvaDataLoader> ImportExample(const QString& name)
{
    return ImportFile(ExampleScript(name + QStringLiteral(".Korva")),
        QStringLiteral(KORVA_SOURCE_DIR "/examples/") + name + QStringLiteral(".txt"));
}

// Data written into a temporary folder and imported through the given script.
class TempImport {
public:
    std::unique_ptr<RKorvaDataLoader> Import(const QStringList& script, const QByteArray& data)
    {
        const QString path = dir_.filePath(QStringLiteral("data.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        return ImportFile(script, path);
    }

private:
    QTemporaryDir dir_;
};

} // namespace korva::testing

#include "loader/RKorvaDataLoader.h"
#include "plots/ContourPages.h"
#include "plots/GraphPages.h"
#include "plots/LoaderPageStore.h"
#include "plots/PageWorkers.h"
#include "tools/HeadlessPages.h"

namespace korva::testing {

// The pages the page-building command makes of the frames, built without a window; each
// page's display list as bytes, in page order.
inline std::vector<QByteArray> BuildPages(
    const RKorvaDataLoader& loader, const DynamicArray<RFrameSetting>& frames, const QStringList& names)
{
    TLoaderPageStore store(loader);
    TPageBuildContext context;
    context.DataLoader = &store;
    context.FrameSetting = frames;
    context.ScalarName = names;
    const TLoaderContourStore<RKorvaDataLoader> contourStore(loader);
    HeadlessHost host;
    DynamicArray<ROrvaneQueue> jobs;
    QueueFramePages(
        frames, [] { return plsizeEx(297.0, 210.0, QStringLiteral("mm")); }, jobs);
    std::vector<QByteArray> pages;
    for (const ROrvaneQueue& job : jobs) {
        const int kind = frames[job.frameIndex].plotType;
        if (kind == 0)
            CreateNormalGraph(context, job.frameIndex, job.page);
        else if (kind == 1)
            CreateParametricPlot(context, job.frameIndex, job.page);
        else
            CreateContourVector(contourStore, frames[job.frameIndex], job.subIndex, job.page);
        EXPECT_TRUE(job.page->IsComplete());
        pages.push_back(QByteArray(
            reinterpret_cast<const char*>(job.page->stream.Data()), static_cast<qsizetype>(job.page->stream.Size())));
    }
    return pages;
}

} // namespace korva::testing
