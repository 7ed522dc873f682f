#pragma once
// Small data stores for the settings-dialog tests, imported from a format script and a data
// text written to a temporary folder.
#include "loader/RKorvaDataLoader.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace korva::test {

inline std::unique_ptr<RKorvaDataLoader> ImportStore(const QString& script, const QByteArray& data)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    auto loader = std::make_unique<RKorvaDataLoader>(script.split(u'\n'), 5, 1000000, nullptr);
    EXPECT_EQ(loader->AssembleCode(), 0);
    const int result = loader->LoadData(path);
    QString message;
    loader->GetLoaderErrorMsg(message);
    EXPECT_EQ(result, 0) << message.toStdString();
    return loader;
}

// v = f(t, x): an x grid of the given values, t = 0 and 1, one variable.
inline std::unique_ptr<RKorvaDataLoader> StoreTX(const std::vector<double>& xs)
{
    QByteArray data = QByteArray::number(static_cast<int>(xs.size())) + "\n";
    for (double x : xs)
        data += QByteArray::number(x) + " ";
    data += "\n";
    for (int t = 0; t < 2; ++t)
        for (size_t i = 0; i < xs.size(); ++i)
            data += (i == 0 ? QByteArray::number(t) + " " : QByteArray()) + QByteArray::number(10 * t + i) + "\n";
    return ImportStore(QStringLiteral("$1D\nn1\nrepeat(grid1(x)){x}:count(n1)\nrepeat(grid(t)){\n  t\n"
                                      "  repeat(grid1){\n    repeat(variable){v}:end=feed\n    }\n  }:end=eof"),
        data);
}

// v = f(t, x, y) on separate x and y grids: x 0, 1, 2 and y 5, 6.
inline std::unique_ptr<RKorvaDataLoader> StoreTXY()
{
    QByteArray data = "3,2\n0 1 2\n5 6\n";
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 6; ++i)
            data += (i == 0 ? QByteArray::number(t) + " " : QByteArray()) + QByteArray::number(i) + "\n";
    return ImportStore(QStringLiteral("$2D\nn1,n2\nrepeat(grid1(x)){x}:count(n1)\nrepeat(grid2(y)){y}:count(n2)\n"
                                      "repeat(grid(t)){\n  t\n  repeat(grid1){\n    repeat(grid2){\n"
                                      "      repeat(variable){v}:end=feed\n      }\n    }\n  }:end=eof"),
        data);
}

// v = f(t, [x, y]) on a coupled grid of the given points, with elements of `corners` vertices
// (numbers from 1) when any are given; values on the grid points.
inline std::unique_ptr<RKorvaDataLoader> StoreCoupled(
    const std::vector<std::pair<double, double>>& points, const std::vector<std::vector<int>>& elements = {})
{
    QByteArray data = QByteArray::number(static_cast<int>(points.size())) + "\n";
    for (const auto& [x, y] : points)
        data += QByteArray::number(x) + " " + QByteArray::number(y) + "\n";
    QString script = QStringLiteral("$2D\nn1\nrepeat(grid1(x,y)){x,y}:count(n1)\n");
    if (!elements.empty()) {
        data += QByteArray::number(static_cast<int>(elements.size())) + "\n";
        for (const auto& e : elements) {
            for (int v : e)
                data += QByteArray::number(v) + " ";
            data += "\n";
        }
        script += QStringLiteral("n2\nrepeat(element){\n  polygon(grid1):count(%1)\n  }:count(n2)\n")
                      .arg(elements.front().size());
    }
    for (int t = 0; t < 2; ++t)
        for (size_t i = 0; i < points.size(); ++i)
            data += (i == 0 ? QByteArray::number(t) + " " : QByteArray()) + QByteArray::number(i) + "\n";
    script += QStringLiteral(
        "repeat(grid(t)){\n  t\n  repeat(grid1){\n    repeat(variable){v}:end=feed\n    }\n  }:end=eof");
    return ImportStore(script, data);
}

// v = f(t, element) with values on elements of `corners` vertices over the given points.
inline std::unique_ptr<RKorvaDataLoader> StoreElements(
    const std::vector<std::pair<double, double>>& points, const std::vector<std::vector<int>>& elements)
{
    QByteArray data = QByteArray::number(static_cast<int>(points.size())) + "\n";
    for (const auto& [x, y] : points)
        data += QByteArray::number(x) + " " + QByteArray::number(y) + "\n";
    data += QByteArray::number(static_cast<int>(elements.size())) + "\n";
    for (const auto& e : elements) {
        for (int v : e)
            data += QByteArray::number(v) + " ";
        data += "\n";
    }
    for (int t = 0; t < 2; ++t)
        for (size_t i = 0; i < elements.size(); ++i)
            data += (i == 0 ? QByteArray::number(t) + " " : QByteArray()) + QByteArray::number(i) + "\n";
    return ImportStore(QStringLiteral("$2D\nn1\nrepeat(grid1(x,y)){x,y}:count(n1)\nn2\nrepeat(element){\n"
                                      "  polygon(grid1):count(%1)\n  }:count(n2)\nrepeat(grid(t)){\n  t\n"
                                      "  repeat(element){\n    repeat(variable){v}:end=feed\n    }\n  }:end=eof")
                           .arg(elements.front().size()),
        data);
}

} // namespace korva::test
