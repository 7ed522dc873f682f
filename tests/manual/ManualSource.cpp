#include "manual/ManualSource.h"

#include "loader/RKorvaDataLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace korva {

QStringList ManualChapters()
{
    const QDir dir(QStringLiteral(KORVA_SOURCE_DIR "/doc/manual"));
    QStringList chapters;
    for (const QString& name : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        chapters.append(dir.filePath(name));
    return chapters;
}

namespace {

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

} // namespace

QStringList ManualLines()
{
    QStringList lines;
    for (const QString& chapter : ManualChapters())
        lines += ReadLines(chapter);
    return lines;
}

std::vector<ManualBlock> ManualBlocks()
{
    static const QRegularExpression open(QStringLiteral("^```(\\w[\\w-]*)?(?:\\s+(\\S+))?\\s*$"));
    std::vector<ManualBlock> blocks;
    for (const QString& chapter : ManualChapters()) {
        const QStringList lines = ReadLines(chapter);
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = open.match(lines[i]);
            if (!m.hasMatch())
                continue;
            ManualBlock block;
            block.kind = m.captured(1);
            block.name = m.captured(2);
            block.chapter = QFileInfo(chapter).fileName();
            block.line = i + 1;
            QStringList body;
            for (++i; i < lines.size() && !lines[i].startsWith(QStringLiteral("```")); ++i)
                body.append(lines[i]);
            block.text = body.join(u'\n');
            blocks.push_back(block);
        }
    }
    return blocks;
}

std::vector<ManualExample> ManualExamples(QStringList& errors)
{
    std::vector<ManualExample> examples;
    std::vector<ManualBlock> data;
    const std::vector<ManualBlock> blocks = ManualBlocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const ManualBlock& b = blocks[i];
        const QString where = QStringLiteral("%1:%2").arg(b.chapter).arg(b.line);
        if (b.kind == u"data") {
            data.push_back(b);
        } else if (b.kind == u"script") {
            ManualExample example;
            example.script = b.text;
            example.where = where;
            example.dataName = b.name;
            if (!b.name.isEmpty()) {
                auto it = std::find_if(data.rbegin(), data.rend(), [&](const ManualBlock& d) { return d.name == b.name; });
                if (it == data.rend())
                    errors.append(where + QStringLiteral(": no data block named ") + b.name);
                else
                    example.data = it->text;
            }
            if (i + 1 < blocks.size() && blocks[i + 1].kind == u"store")
                example.store = blocks[i + 1].text;
            else
                errors.append(where + QStringLiteral(": the script has no store block after it"));
            examples.push_back(example);
        } else if (b.kind == u"store" && (i == 0 || blocks[i - 1].kind != u"script")) {
            errors.append(where + QStringLiteral(": a store block without its script"));
        }
    }
    return examples;
}

namespace {

QString Number(double v) { return QString::number(v, 'g', 12); }

QString Parameters(int mask)
{
    QStringList names;
    if (mask & 1)
        names.append(QStringLiteral("t"));
    if (mask & 2)
        names.append(QStringLiteral("x"));
    if (mask & 4)
        names.append(QStringLiteral("y"));
    if (mask & 16)
        names.append(QStringLiteral("element"));
    return names.isEmpty() ? QStringLiteral("-") : names.join(u',');
}

QString Named(const char* word, int number)
{
    return QString::fromLatin1(word) + (number > 0 ? QString::number(number) : QString());
}

QString Under(const SGridIndex& parent)
{
    return parent.grid < 0 ? QString() : QStringLiteral(" under %1.%2").arg(parent.grid).arg(parent.point);
}

} // namespace

QString StoreText(const RKorvaDataLoader& loader, int result)
{
    if (result != 0) {
        QString message;
        loader.GetLoaderErrorMsg(message);
        return message;
    }
    QStringList lines;
    for (int g = 0; g < loader.Grids().Length(); ++g) {
        const StoreGrid& grid = loader.Grids()[g];
        if (grid.mask == 16)
            continue;
        QStringList points;
        for (int p = 0; p < grid.points.Length(); ++p) {
            QStringList coordinates;
            for (int k = 0; k < 3; ++k) {
                if (grid.mask & (1 << k))
                    coordinates.append(Number(grid.points.Coordinate(k, p)));
            }
            points.append(coordinates.size() == 1 ? coordinates[0] : u'(' + coordinates.join(u' ') + u')');
        }
        lines.append(QStringLiteral("grid %1 %2 %3%4: %5")
                         .arg(g)
                         .arg(Named("GRID", grid.number), Parameters(grid.mask), Under(grid.parent),
                             points.isEmpty() ? QStringLiteral("none") : points.join(u' ')));
    }
    for (int e = 0; e < loader.ElementTable().Length(); ++e) {
        const SElementTable& table = loader.ElementTable()[e];
        QStringList polygons;
        for (const SPolygon& polygon : table.polygons) {
            QStringList vertices;
            for (int v = 0; v < polygon.vertexCount && v < 4; ++v)
                vertices.append(QString::number(polygon.vertices[v]));
            polygons.append(u'(' + vertices.join(u' ') + u')');
        }
        const SGridIndex parent = table.elementGrid >= 0 ? loader.Grids()[table.elementGrid].parent : SGridIndex {-1, -1};
        lines.append(QStringLiteral("elements %1 %2%3 over grid %4: %5")
                         .arg(e)
                         .arg(Named("ELEMENT", table.number), Under(parent))
                         .arg(table.vertexGrid)
                         .arg(polygons.isEmpty() ? QStringLiteral("none") : polygons.join(u' ')));
    }
    for (const SNTable& n : loader.NTable())
        lines.append(QStringLiteral("N%1 = %2").arg(n.number).arg(n.value));
    for (int s = 0; s < loader.ScalarTable().Length(); ++s) {
        QStringList values;
        for (int64_t i = 0; i < loader.StoredValueCount(); ++i) {
            const SDataValue v = loader.ValueRecord(i);
            if (v.scalar == s)
                values.append(Number(v.value));
        }
        const SScalarTable& d = loader.ScalarTable()[s];
        lines.append(QStringLiteral("V%1 (%2): %3").arg(d.number).arg(Parameters(d.parameters), values.join(u' ')));
    }
    return lines.join(u'\n');
}

} // namespace korva
