#include "app/DocumentFile.h"

#include "pages/VersionInfo.h"
#include "platform/CommaText.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <optional>

#include <climits>
#include <cmath>
#include <new>

namespace korva {
namespace {

const QString kEnd = QStringLiteral("$END");

constexpr int kUtf8CodePage = 65001;
// The bits of a parameter set: 1 t, 2 x, 4 y, 16 element.
constexpr int kParameterBits = 1 | 2 | 4 | 16;

// Versions from which later fields are stored.
constexpr int kRangeVersion = 1000102; // ranges: above this
constexpr int kAreaVersion = 1000299; // contour area filter: above this
constexpr int kValueLabelVersion = 1000304; // contour value labels: above this
constexpr int kCurveLabelVersion = 1000301; // normal-plot selection labels: from this on

// The hourglass while a document is read or written, when the program shows one (tools and
// tests run without user-interface services).
class DocumentHourglass {
public:
    DocumentHourglass()
    {
        if (UiServices::HasInstance())
            hourglass_.emplace();
    }

private:
    std::optional<THourglass> hourglass_;
};

// --- Paths ------------------------------------------------------------------------------

// The data file as stored: relative to the document when the two share a root, else unchanged.
QString StoredDataPath(const QString& documentPath, const QString& dataFile)
{
    QString relative;
    return RelativePathFrom(documentPath, dataFile, relative) ? relative : dataFile;
}

// A stored data-file path as the reader uses it: empty and rooted paths unchanged, any other
// combined with the document's folder.
QString ResolveDataPath(const QString& documentPath, const QString& stored)
{
    if (stored.isEmpty() || IsRootedPath(stored))
        return stored;
    return CombinePath(ExtractFilePath(documentPath), stored);
}

// --- Writing ------------------------------------------------------------------------------

// The 15-digit text of a double that reads back; the few values within rounding of the largest
// double would round up beyond it, so they are written as the largest 15-digit value below it.
QString DoubleText(double value)
{
    QString text = FloatToStr(value);
    double check = 0;
    if (!TryStrToFloat(text, check))
        text = value < 0 ? QStringLiteral("-1.79769313486231E308") : QStringLiteral("1.79769313486231E308");
    return text;
}

class DocumentWriter {
public:
    DocumentWriter(QStringList& lines, QString* problem)
        : lines_(lines)
        , problem_(problem)
    {
    }

    bool Failed() const { return failed_; }

    void Fail(const QString& message)
    {
        if (!failed_ && problem_)
            *problem_ = message;
        failed_ = true;
    }

    void Line(const QString& line)
    {
        if (line.contains(u'\r') || line.contains(u'\n'))
            Fail(QStringLiteral("%1 holds a line break, which a document cannot store.").arg(where_));
        lines_.append(line);
    }

    void Block(const QString& keyword, const QStringList& rawLines, const QString& what)
    {
        Line(keyword);
        for (qsizetype i = 0; i < rawLines.size(); ++i) {
            where_ = QStringLiteral("Line %1 of the %2").arg(QString::number(i + 1), what);
            if (rawLines[i].toUpper() == kEnd)
                Fail(QStringLiteral("Line %1 of the %2 reads \"%3\", which a document cannot store: on reading it "
                                    "would end the list. Change that line and save again.")
                         .arg(QString::number(i + 1), what, rawLines[i]));
            Line(rawLines[i]);
        }
        Line(kEnd);
    }

    // Items of one comma-text record.
    void Int(int value) { items_.append(QString::number(value)); }
    void Bool(bool value) { items_.append(value ? QStringLiteral("1") : QStringLiteral("0")); }
    void Text(const QString& value) { items_.append(value); }
    void Double(double value)
    {
        if (!std::isfinite(value))
            Fail(QStringLiteral("%1 holds a number that is not finite, which a document cannot store.").arg(where_));
        items_.append(DoubleText(value));
    }
    void EndRecord()
    {
        Line(ToCommaText(items_));
        items_.clear();
    }

    void Axis(const SAxisSetting& axis)
    {
        Text(axis.label);
        Int(axis.logScale);
        Int(axis.autoScale);
        Int(axis.flags);
        Double(axis.scale.min);
        Double(axis.scale.interval);
        Double(axis.scale.minorInterval);
        Int(axis.scale.majorCount);
        Int(axis.scale.exponent);
    }

    void Point(const RParam& param)
    {
        if (param.childCount < 0 || param.childCount > 2)
            Fail(QStringLiteral("%1 holds a selection with %2 child grids.")
                     .arg(where_, QString::number(param.childCount)));
        Int(param.childCount);
        Int(param.childGrids[0]);
        Int(param.childGrids[1]);
        Int(param.index);
        for (double v : param.value)
            Double(v);
    }

    void CheckSelections(int count, const DynamicArray<RSelection>& selections)
    {
        if (count < 0 || count != selections.Length())
            Fail(QStringLiteral("%1 holds %2 selections but a selection count of %3.")
                     .arg(where_, QString::number(selections.Length()), QString::number(count)));
    }

    void ScalarLine(const SScalarTable& s)
    {
        if (s.gridCount < 0 || s.gridCount > 3)
            Fail(QStringLiteral("A variable description holds %1 grids.").arg(s.gridCount));
        Int(s.number);
        Int(s.parameters);
        Int(s.independentParameters);
        Int(s.parameterCount);
        Int(s.gridCount);
        for (int k = 0; k < s.gridCount && k < 3; ++k)
            Int(s.grids[k]);
        Int(s.tGrid);
        Int(s.xGrid);
        Int(s.yGrid);
        Int(s.elementTable);
        Int(s.selectionKind);
        Int(s.selectionMask);
        EndRecord();
    }

    void Frame(const RFrameSetting& frame, int number)
    {
        where_ = QStringLiteral("Frame %1 \"%2\"").arg(QString::number(number), frame.title);
        Int(frame.plotType);
        Text(frame.title);
        Bool(frame.plot);
        EndRecord();
        switch (frame.plotType) {
        case 0:
            Graph(frame.graph);
            break;
        case 1:
            Parametric(frame.parametric);
            break;
        case 2:
            Contour(frame.contour);
            break;
        default:
            break; // a kind from a newer program: its frame line alone is written back
        }
    }

    void Graph(const SGraphSetting& g)
    {
        Int(g.horizontalParameter);
        Axis(g.horizontalAxis);
        Double(g.factor);
        Double(g.offset);
        Int(g.rangeEnabled);
        Double(g.rangeMin);
        Double(g.rangeMax);
        Int(g.verticals.Length());
        EndRecord();
        for (const SVaxisScalar& v : g.verticals) {
            CheckSelections(v.selectionCount, v.selections);
            Int(v.variable);
            Int(v.axisOwner);
            Int(v.format.color);
            Int(v.format.lineStyle);
            Int(v.format.marker);
            Int(v.format.markerInterval);
            Int(v.format.labelMode);
            Double(v.format.labelPosition);
            Int(v.selectionParameters);
            Axis(v.axis);
            Double(v.factor);
            Double(v.offset);
            Int(v.selections.Length());
            EndRecord();
            for (const RSelection& s : v.selections) {
                Int(s.format.color);
                Int(s.format.lineStyle);
                Int(s.format.marker);
                Int(s.format.markerInterval);
                Int(s.format.labelMode);
                Double(s.format.labelPosition);
                Point(s.param);
                Text(s.format.label);
                EndRecord();
            }
        }
    }

    void CurveVariable(int variable, double factor, double offset, const RSelection& s)
    {
        Int(variable);
        Double(factor);
        Double(offset);
        Int(s.format.color);
        Int(s.format.lineStyle);
        Int(s.format.marker);
        Int(s.format.labelMode);
        Double(s.format.labelPosition);
        Point(s.param);
        EndRecord();
    }

    void Parametric(const SParamPlotSetting& p)
    {
        Int(p.parameter);
        Int(p.rangeEnabled);
        Double(p.rangeMin);
        Double(p.rangeMax);
        Axis(p.horizontalAxis);
        Axis(p.verticalAxis);
        Int(p.curves.Length());
        EndRecord();
        for (const SParamCurve& c : p.curves) {
            CurveVariable(c.horizontalVariable, c.horizontalFactor, c.horizontalOffset, c.horizontalSelection);
            CurveVariable(c.verticalVariable, c.verticalFactor, c.verticalOffset, c.verticalSelection);
            Int(c.format.color);
            Int(c.format.lineStyle);
            Int(c.format.marker);
            Int(c.format.markerInterval);
            Int(c.format.labelMode);
            Double(c.format.labelPosition);
            Text(c.label);
            EndRecord();
        }
    }

    void Contour(const SContourSetting& c)
    {
        CheckSelections(c.selectionCount, c.selections);
        Int(c.drawContour);
        Int(c.variable);
        Double(c.factor);
        Double(c.offset);
        Double(c.aspectRatio);
        Int(c.paint);
        Int(c.paintMode);
        Int(c.line);
        Int(c.areaVariable);
        Double(c.areaMin);
        Double(c.areaMax);
        Int(c.areaScaleOnly);
        Int(c.selections.Length());
        Int(c.valueLabels);
        EndRecord();
        for (const RSelection& s : c.selections) {
            Int(s.format.color);
            Int(s.format.lineStyle);
            Int(s.format.marker);
            Int(s.format.labelMode);
            Double(s.format.labelPosition);
            Point(s.param);
            EndRecord();
        }
        Int(c.legend);
        Int(c.xyScale);
        Int(c.autoLevels);
        Int(c.levels.Length());
        for (double level : c.levels)
            Double(level);
        EndRecord();
        Int(c.vector);
        Int(c.vectorHorizontal);
        Int(c.vectorVertical);
        Double(c.vectorRatio);
        Double(c.vectorMax);
        EndRecord();
    }

    void SetWhere(const QString& where) { where_ = where; }

private:
    QStringList& lines_;
    QString* problem_;
    QStringList items_;
    QString where_;
    bool failed_ = false;
};

// --- Reading ------------------------------------------------------------------------------

// Any failure while reading the records; caught where the reading starts.
struct ReadFailure { };

// A list of `count` elements read one by one: the first ones start from the old list's
// elements, the rest from the defaults. The list is built only once every element has been
// read, so a damaged count costs no more memory than the lines actually present.
template <typename T, typename ReadOne>
DynamicArray<T> ReadElements(const DynamicArray<T>& old, int count, ReadOne readOne)
{
    std::vector<T> elements;
    for (int i = 0; i < count; ++i) {
        T element = i < old.Length() ? old[i] : T();
        readOne(element);
        elements.push_back(std::move(element));
    }
    DynamicArray<T> list(count);
    for (int i = 0; i < count; ++i)
        list[i] = std::move(elements[static_cast<size_t>(i)]);
    return list;
}

class Record {
public:
    explicit Record(const QString& line)
        : items_(FromCommaText(line))
    {
    }

    qsizetype Size() const { return items_.size(); }
    const QString& Text()
    {
        if (next_ >= items_.size())
            throw ReadFailure();
        return items_[next_++];
    }
    int Int()
    {
        int value = 0;
        if (!TryStrToInt(Text(), value))
            throw ReadFailure();
        return value;
    }
    bool Bool() { return Int() != 0; }
    double Double()
    {
        double value = 0;
        if (!TryStrToFloat(Text(), value))
            throw ReadFailure();
        return value;
    }
    // A count of things that follow, at most limit; anything else comes from a damaged file.
    int Count(qsizetype limit = INT_MAX)
    {
        const int n = Int();
        if (n < 0 || n > limit)
            throw ReadFailure();
        return n;
    }
    int Ranged(int low, int high)
    {
        const int n = Int();
        if (n < low || n > high)
            throw ReadFailure();
        return n;
    }
    // A bit set that may hold only the bits of allowed.
    int Mask(int allowed)
    {
        const int n = Int();
        if ((n & ~allowed) != 0)
            throw ReadFailure();
        return n;
    }
    qsizetype ItemsLeft() const { return items_.size() - next_; }

private:
    QStringList items_;
    qsizetype next_ = 0;
};

// Gives the next line of the document; false at its end.
using LineSource = std::function<bool(QString&)>;

// Counts read from a file only bound the loops: lists are built from the elements actually
// read (ReadElements), so a damaged count can neither overrun nor allocate beyond the input.
class DocumentReader {
public:
    DocumentReader(LineSource lines, const QString& documentPath, KorvaDocument& document)
        : lines_(std::move(lines))
        , documentPath_(documentPath)
        , doc_(document)
    {
    }

    int Read()
    {
        doc_ = KorvaDocument();
        QString line;
        try {
            if (!lines_(line))
                return kLoadNotDocument;
        } catch (const ReadFailure&) {
            return kLoadInvalid;
        }
        Record first(line);
        if (first.Size() == 0 || first.Text().toUpper() != u"$KORVA")
            return kLoadNotDocument;
        try {
            version_ = first.Int();
        } catch (const ReadFailure&) {
            return kLoadInvalid;
        }
        if (version_ > kNewestDocumentVersion)
            return kLoadNewerVersion;
        try {
            while (lines_(line))
                ReadRecord(line);
        } catch (const ReadFailure&) {
            return Failed();
        } catch (const std::bad_alloc&) {
            return Failed();
        }
        return kLoadOk;
    }

private:
    int Failed()
    {
        doc_.ScalarInfo.clear();
        doc_.ScalarInfoCount = 0;
        doc_.FrameSetting.SetLength(0);
        return kLoadInvalid;
    }

    QString NextLine()
    {
        QString line;
        if (!lines_(line))
            throw ReadFailure();
        return line;
    }

    Record NextRecord() { return Record(NextLine()); }

    // Raw lines up to an "$END" line in any letter case. A file that ends first is damaged.
    QStringList RawBlock()
    {
        QStringList block;
        while (true) {
            QString line = NextLine();
            if (line.toUpper() == kEnd)
                return block;
            block.append(line);
        }
    }

    void ReadRecord(const QString& line)
    {
        Record record(line);
        if (record.Size() == 0)
            throw ReadFailure();
        const QString keyword = record.Text().toUpper();
        if (keyword == u"$DATAFILE") {
            doc_.DataFile = ResolveDataPath(documentPath_, record.Text());
        } else if (keyword == u"$CREATOR") {
            doc_.Creator = RawBlock();
        } else if (keyword == u"$DATAFILEENCODING") {
            // An unknown number is kept: the import refuses it and the document stays open.
            doc_.DataFileEncoding = record.Int();
        } else if (keyword == u"$IMPORTFORMAT") {
            doc_.ImportFormat = RawBlock();
        } else if (keyword == u"$SCALARNAME") {
            doc_.ScalarName = RawBlock();
        } else if (keyword == u"$SCALARINFO") {
            ReadScalarInfo(record.Count());
        } else if (keyword == u"$FRAMESETTING") {
            const int count = record.Count();
            doc_.FrameSetting = ReadElements(doc_.FrameSetting, count, [this](RFrameSetting& f) { ReadFrame(f); });
        } else if (record.Size() == 1) {
            RawBlock(); // a block this program does not know
        }
    }

    void ReadScalarInfo(int count)
    {
        doc_.ScalarInfo.clear();
        doc_.ScalarInfoCount = 0;
        std::vector<SScalarTable> table;
        for (int i = 0; i < count; ++i) {
            SScalarTable& s = table.emplace_back();
            Record r = NextRecord();
            s.number = r.Int();
            s.parameters = r.Mask(kParameterBits);
            s.independentParameters = r.Mask(kParameterBits);
            s.parameterCount = r.Ranged(0, 4);
            s.gridCount = r.Ranged(0, 3);
            for (int k = 0; k < s.gridCount; ++k)
                s.grids[k] = r.Int();
            s.tGrid = r.Int();
            s.xGrid = r.Int();
            s.yGrid = r.Int();
            s.elementTable = r.Int();
            s.selectionKind = r.Ranged(0, 3);
            s.selectionMask = r.Mask(kParameterBits);
        }
        doc_.ScalarInfo = std::move(table);
        doc_.ScalarInfoCount = count;
    }

    static void ReadAxis(Record& r, SAxisSetting& axis)
    {
        axis.label = r.Text();
        axis.logScale = r.Int();
        axis.autoScale = r.Int();
        axis.flags = r.Int();
        axis.scale.min = r.Double();
        axis.scale.interval = r.Double();
        axis.scale.minorInterval = r.Double();
        axis.scale.majorCount = r.Int();
        axis.scale.exponent = r.Int();
    }

    static void ReadPoint(Record& r, RParam& param)
    {
        param.childCount = r.Ranged(0, 2);
        param.childGrids[0] = r.Int();
        param.childGrids[1] = r.Int();
        param.index = r.Int();
        for (double& v : param.value)
            v = r.Double();
    }

    // A fresh selection array for an owner, replacing its old one.
    template <typename ReadOne>
    static void ReadSelections(int count, int& ownerCount, DynamicArray<RSelection>& selections, ReadOne readOne)
    {
        selections = ReadElements(DynamicArray<RSelection>(), count, readOne);
        ownerCount = count;
    }

    void ReadFrame(RFrameSetting& frame)
    {
        Record r = NextRecord();
        frame.plotType = r.Int();
        frame.title = r.Text();
        frame.plot = r.Bool();
        switch (frame.plotType) {
        case 0:
            ReadGraph(frame.graph);
            break;
        case 1:
            ReadParametric(frame.parametric);
            break;
        case 2:
            ReadContour(frame.contour);
            break;
        default:
            break; // a kind from a newer program has no further lines
        }
    }

    void ReadGraph(SGraphSetting& g)
    {
        Record r = NextRecord();
        g.horizontalParameter = r.Int();
        ReadAxis(r, g.horizontalAxis);
        g.factor = r.Double();
        g.offset = r.Double();
        if (version_ > kRangeVersion) {
            g.rangeEnabled = r.Int();
            g.rangeMin = r.Double();
            g.rangeMax = r.Double();
        } else {
            g.rangeEnabled = 0;
            g.rangeMin = kOpenRangeMin;
            g.rangeMax = kOpenRangeMax;
        }
        const int count = r.Count();
        g.verticals = ReadElements(g.verticals, count, [this](SVaxisScalar& v) {
            Record line = NextRecord();
            v.variable = line.Int();
            v.axisOwner = line.Int();
            v.format.color = line.Int();
            v.format.lineStyle = line.Int();
            v.format.marker = line.Int();
            v.format.markerInterval = line.Int();
            v.format.labelMode = line.Int();
            v.format.labelPosition = line.Double();
            v.selectionParameters = line.Mask(kParameterBits);
            ReadAxis(line, v.axis);
            v.factor = line.Double();
            v.offset = line.Double();
            ReadSelections(line.Count(), v.selectionCount, v.selections, [this](RSelection& s) {
                Record sel = NextRecord();
                s.format.color = sel.Int();
                s.format.lineStyle = sel.Int();
                s.format.marker = sel.Int();
                s.format.markerInterval = sel.Int();
                s.format.labelMode = sel.Int();
                s.format.labelPosition = sel.Double();
                ReadPoint(sel, s.param);
                s.format.label = version_ >= kCurveLabelVersion ? sel.Text() : kUndefinedLabel;
            });
        });
    }

    void ReadCurveVariable(int& variable, double& factor, double& offset, RSelection& s)
    {
        Record r = NextRecord();
        variable = r.Int();
        factor = r.Double();
        offset = r.Double();
        s.format.color = r.Int();
        s.format.lineStyle = r.Int();
        s.format.marker = r.Int();
        s.format.labelMode = r.Int();
        s.format.labelPosition = r.Double();
        ReadPoint(r, s.param);
    }

    void ReadParametric(SParamPlotSetting& p)
    {
        Record r = NextRecord();
        p.parameter = r.Int();
        if (version_ > kRangeVersion) {
            p.rangeEnabled = r.Int();
            p.rangeMin = r.Double();
            p.rangeMax = r.Double();
        } else {
            p.rangeEnabled = 0;
            p.rangeMin = kOpenRangeMin;
            p.rangeMax = kOpenRangeMax;
        }
        ReadAxis(r, p.horizontalAxis);
        ReadAxis(r, p.verticalAxis);
        const int count = r.Count();
        p.curves = ReadElements(p.curves, count, [this](SParamCurve& c) {
            ReadCurveVariable(c.horizontalVariable, c.horizontalFactor, c.horizontalOffset, c.horizontalSelection);
            ReadCurveVariable(c.verticalVariable, c.verticalFactor, c.verticalOffset, c.verticalSelection);
            Record f = NextRecord();
            c.format.color = f.Int();
            c.format.lineStyle = f.Int();
            c.format.marker = f.Int();
            c.format.markerInterval = f.Int();
            c.format.labelMode = f.Int();
            c.format.labelPosition = f.Double();
            c.label = f.Text();
        });
    }

    void ReadContour(SContourSetting& c)
    {
        Record r = NextRecord();
        c.drawContour = r.Int();
        c.variable = r.Int();
        c.factor = r.Double();
        c.offset = r.Double();
        c.aspectRatio = r.Double();
        c.paint = r.Int();
        c.paintMode = r.Int();
        c.line = r.Int();
        if (version_ > kAreaVersion) {
            c.areaVariable = r.Int();
            c.areaMin = r.Double();
            c.areaMax = r.Double();
            c.areaScaleOnly = r.Int();
        } else {
            c.areaVariable = -1;
            c.areaMin = kOpenRangeMin;
            c.areaMax = kOpenRangeMax;
            c.areaScaleOnly = 0;
        }
        const int count = r.Count();
        c.valueLabels = version_ > kValueLabelVersion ? r.Int() : 0;
        ReadSelections(count, c.selectionCount, c.selections, [this](RSelection& s) {
            Record sel = NextRecord();
            s.format.color = sel.Int();
            s.format.lineStyle = sel.Int();
            s.format.marker = sel.Int();
            s.format.labelMode = sel.Int();
            s.format.labelPosition = sel.Double();
            ReadPoint(sel, s.param);
        });
        Record levels = NextRecord();
        c.legend = levels.Int();
        c.xyScale = levels.Int();
        c.autoLevels = levels.Int();
        const int levelCount = levels.Count(levels.ItemsLeft() - 1);
        c.levels.SetLength(levelCount);
        for (double& level : c.levels)
            level = levels.Double();
        Record vector = NextRecord();
        c.vector = vector.Int();
        c.vectorHorizontal = vector.Int();
        c.vectorVertical = vector.Int();
        c.vectorRatio = vector.Double();
        c.vectorMax = vector.Double();
    }

    LineSource lines_;
    const QString& documentPath_;
    KorvaDocument& doc_;
    int version_ = 0;
};

} // namespace

int DocumentWriterVersion() { return VersionInfo(QString()); }

bool WriteDocumentLines(
    const KorvaDocument& document, const QString& documentPath, int version, QStringList& lines, QString* problem)
{
    lines.clear();
    DocumentWriter w(lines, problem);
    w.Line(QFormatC("$KORVA,%08d", version));
    w.SetWhere(QStringLiteral("The data file path"));
    w.Text(QStringLiteral("$DATAFILE"));
    w.Text(StoredDataPath(documentPath, document.DataFile));
    w.EndRecord();
    w.Line(QStringLiteral("$DATAFILEENCODING,%1").arg(document.DataFileEncoding));
    if (!document.Creator.isEmpty())
        w.Block(QStringLiteral("$CREATOR"), document.Creator, QStringLiteral("creator lines"));
    w.Block(QStringLiteral("$IMPORTFORMAT"), document.ImportFormat, QStringLiteral("format script"));
    if (!document.ScalarName.isEmpty())
        w.Block(QStringLiteral("$SCALARNAME"), document.ScalarName, QStringLiteral("variable names"));
    const int frames = document.FrameSetting.Length();
    if (frames > 0) {
        if (document.ScalarInfoCount < 0 || static_cast<size_t>(document.ScalarInfoCount) != document.ScalarInfo.size())
            w.Fail(QStringLiteral("The variable descriptions are inconsistent."));
        w.Line(QStringLiteral("$SCALARINFO,%1").arg(document.ScalarInfo.size()));
        for (const SScalarTable& s : document.ScalarInfo)
            w.ScalarLine(s);
        w.Line(QStringLiteral("$FRAMESETTING,%1").arg(frames));
        for (int i = 0; i < frames; ++i)
            w.Frame(document.FrameSetting[i], i + 1);
    }
    return !w.Failed();
}

int ReadDocumentLines(const QStringList& lines, const QString& documentPath, KorvaDocument& document)
{
    qsizetype next = 0;
    auto source = [&](QString& line) {
        if (next >= lines.size())
            return false;
        line = lines[next++];
        return true;
    };
    return DocumentReader(source, documentPath, document).Read();
}

int savefile(const KorvaDocument& document, const QString& path, QString* refusal)
{
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    QDir::setCurrent(info.absolutePath());
    QStringList lines;
    QString problem;
    if (!WriteDocumentLines(document, absolute, DocumentWriterVersion(), lines, &problem)) {
        if (refusal)
            *refusal = problem;
        return kSaveRefused;
    }
    TextFileWriter file(absolute);
    if (!file.Open())
        return kSaveCannotCreate;
    DocumentHourglass hourglass;
    for (const QString& line : lines)
        file.WriteLine(line);
    return file.Commit() ? kSaveOk : kSaveWriteFailed;
}

int loadfile(const QString& path, KorvaDocument& document)
{
    const QFileInfo info(path);
    QDir::setCurrent(info.absolutePath());
    document = KorvaDocument();
    TextFileReader file;
    if (!file.Open(info.absoluteFilePath(), kUtf8CodePage))
        return kLoadCannotOpen;
    DocumentHourglass hourglass;
    auto source = [&file](QString& line) {
        if (file.ReadLine(line))
            return true;
        if (file.LineTooLong())
            throw ReadFailure();
        return false;
    };
    return DocumentReader(source, info.absoluteFilePath(), document).Read();
}

} // namespace korva
