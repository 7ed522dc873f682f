#pragma once
// The text writers over a small in-memory store of curves.
#include "output/TextExport.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <vector>

namespace korva::test {

inline QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QChar(0xFEFF));
    text.remove(u'\r');
    return text;
}

// Variables with a t grid each and lists of points whose values are their indices.
struct FakePageStore : TPageStore {
    std::vector<SScalarTable> infos;
    std::map<int, int> pointCount;
    int GetScalarInfo(int v, SScalarTable* out) const override
    {
        if (v < 0 || v >= static_cast<int>(infos.size()))
            return -1;
        *out = infos[static_cast<size_t>(v)];
        return 0;
    }
    int CollectSelectionScalar(int v, int, const RParam*, DynamicArray<RParam>& out) const override
    {
        const int n = pointCount.count(v) ? pointCount.at(v) : 0;
        out = DynamicArray<RParam>(n);
        for (int i = 0; i < n; ++i) {
            out[i].value[0] = i;
            out[i].index = v * 100 + i;
        }
        return 0;
    }
    int CollectSelectionScalarOnElement(int, const RParam*, DynamicArray<RParam>& out) const override
    {
        out = DynamicArray<RParam>();
        return 1;
    }
    double GetScalar(int index) const override { return index; }
};

// The text writers' source over such a store: V1 and V2 on t grid 0, V3 on grid 5, in a
// folder of their own.
class TextExportRig {
public:
    void Prepare()
    {
        source.graphStore = &pageStore;
        source.contourStore = nullptr;
        source.scalarName = [](int v) { return QStringLiteral("V%1").arg(v + 1); };
        pageStore.infos.resize(3);
        pageStore.infos[0].parameters = 1;
        pageStore.infos[0].tGrid = 0;
        pageStore.infos[1].parameters = 1;
        pageStore.infos[1].tGrid = 0;
        pageStore.infos[2].parameters = 1;
        pageStore.infos[2].tGrid = 5;
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    FakePageStore pageStore;
    TTextExportSource source;
};

// A parametric frame of one curve.
inline SParamPlotSetting Curve(int horizontal, int vertical)
{
    SParamPlotSetting p;
    p.parameter = 0;
    p.curves.SetLength(1);
    p.curves[0].horizontalVariable = horizontal;
    p.curves[0].verticalVariable = vertical;
    return p;
}

} // namespace korva::test
