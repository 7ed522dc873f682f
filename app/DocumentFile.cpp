#include "app/DocumentFile.h"

#include "pages/VersionInfo.h"
#include "platform/CommaText.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

#include <QDir>
#include <QFileInfo>

#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>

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

// --- Record fields ------------------------------------------------------------------------
// Each record's fields are listed once, in the order a document stores them, by a function
// template that a DocumentWriter (with the record const) and a DocumentReader both walk. A field
// has a name (for the writer's messages), a type (Int, Bool, Double, Text; Ranged and Mask for
// the integers the reader checks) and, when later versions added it, the version that first
// stores it and the value an older document implies. Begin and End bracket one comma-text line;
// the elements of a counted list follow as lines of their own after the line that holds the count.

// The first document version that stores a field.
struct Since {
    int version;
};

constexpr Since kRanges {kRangeVersion + 1};
constexpr Since kAreaFilter {kAreaVersion + 1};
constexpr Since kValueLabels {kValueLabelVersion + 1};
constexpr Since kCurveLabels {kCurveLabelVersion};

template <typename Io, typename Axis> void AxisFields(Io& io, Axis& axis)
{
    io.Text("axis label", axis.label);
    io.Int("logarithmic", axis.logScale);
    io.Int("automatic scale", axis.autoScale);
    io.Int("axis flags", axis.flags);
    io.Double("scale minimum", axis.scale.min);
    io.Double("scale interval", axis.scale.interval);
    io.Double("minor interval", axis.scale.minorInterval);
    io.Int("major count", axis.scale.majorCount);
    io.Int("exponent", axis.scale.exponent);
}

template <typename Io, typename Param> void PointFields(Io& io, Param& param)
{
    io.Ranged("child grid count", param.childCount, 0, 2);
    io.Int("first child grid", param.childGrids[0]);
    io.Int("second child grid", param.childGrids[1]);
    io.Int("point index", param.index);
    for (auto& v : param.value)
        io.Double("parameter value", v);
}

// Colour, line style and marker, with the marker interval where the record stores it.
template <typename Io, typename Format> void FormatFields(Io& io, Format& format, bool withMarkerInterval)
{
    io.Int("colour", format.color);
    io.Int("line style", format.lineStyle);
    io.Int("marker", format.marker);
    if (withMarkerInterval)
        io.Int("marker interval", format.markerInterval);
    io.Int("label mode", format.labelMode);
    io.Double("label position", format.labelPosition);
}

template <typename Io, typename Scalar> void ScalarFields(Io& io, Scalar& s)
{
    io.Begin();
    io.Int("number", s.number);
    io.Mask("parameters", s.parameters, kParameterBits);
    io.Mask("independent parameters", s.independentParameters, kParameterBits);
    io.Ranged("parameter count", s.parameterCount, 0, 4);
    io.Ranged("grid count", s.gridCount, 0, 3);
    for (int k = 0; k < s.gridCount && k < 3; ++k)
        io.Int("grid", s.grids[k]);
    io.Int("t grid", s.tGrid);
    io.Int("x grid", s.xGrid);
    io.Int("y grid", s.yGrid);
    io.Int("element table", s.elementTable);
    io.Ranged("selection kind", s.selectionKind, 0, 3);
    io.Mask("selection mask", s.selectionMask, kParameterBits);
    io.End();
}

template <typename Io, typename Graph> void GraphFields(Io& io, Graph& g)
{
    io.Begin();
    io.Int("horizontal parameter", g.horizontalParameter);
    AxisFields(io, g.horizontalAxis);
    io.Double("factor", g.factor);
    io.Double("offset", g.offset);
    io.Int("range enabled", g.rangeEnabled, kRanges, 0);
    io.Double("range minimum", g.rangeMin, kRanges, kOpenRangeMin);
    io.Double("range maximum", g.rangeMax, kRanges, kOpenRangeMax);
    const int verticals = io.Count("vertical axis count", g.verticals);
    io.End();
    io.Elements(g.verticals, verticals, [&io](auto& v) {
        io.Begin();
        io.Int("variable", v.variable);
        io.Int("axis owner", v.axisOwner);
        FormatFields(io, v.format, true);
        io.Mask("selection parameters", v.selectionParameters, kParameterBits);
        AxisFields(io, v.axis);
        io.Double("factor", v.factor);
        io.Double("offset", v.offset);
        const int selections = io.SelectionCount(v.selectionCount, v.selections);
        io.End();
        io.Selections(v.selectionCount, v.selections, selections, [&io](auto& s) {
            io.Begin();
            FormatFields(io, s.format, true);
            PointFields(io, s.param);
            io.Text("label", s.format.label, kCurveLabels, kUndefinedLabel);
            io.End();
        });
    });
}

// One axis of a parametric curve: its variable, scaling and selection.
template <typename Io, typename Selection>
void CurveVariableFields(Io& io, auto& variable, auto& factor, auto& offset, Selection& s)
{
    io.Begin();
    io.Int("variable", variable);
    io.Double("factor", factor);
    io.Double("offset", offset);
    FormatFields(io, s.format, false);
    PointFields(io, s.param);
    io.End();
}

template <typename Io, typename Parametric> void ParametricFields(Io& io, Parametric& p)
{
    io.Begin();
    io.Int("parameter", p.parameter);
    io.Int("range enabled", p.rangeEnabled, kRanges, 0);
    io.Double("range minimum", p.rangeMin, kRanges, kOpenRangeMin);
    io.Double("range maximum", p.rangeMax, kRanges, kOpenRangeMax);
    AxisFields(io, p.horizontalAxis);
    AxisFields(io, p.verticalAxis);
    const int curves = io.Count("curve count", p.curves);
    io.End();
    io.Elements(p.curves, curves, [&io](auto& c) {
        CurveVariableFields(io, c.horizontalVariable, c.horizontalFactor, c.horizontalOffset, c.horizontalSelection);
        CurveVariableFields(io, c.verticalVariable, c.verticalFactor, c.verticalOffset, c.verticalSelection);
        io.Begin();
        FormatFields(io, c.format, true);
        io.Text("label", c.label);
        io.End();
    });
}

template <typename Io, typename Contour> void ContourFields(Io& io, Contour& c)
{
    io.Begin();
    io.Int("draw contour", c.drawContour);
    io.Int("variable", c.variable);
    io.Double("factor", c.factor);
    io.Double("offset", c.offset);
    io.Double("aspect ratio", c.aspectRatio);
    io.Int("paint", c.paint);
    io.Int("paint mode", c.paintMode);
    io.Int("line", c.line);
    io.Int("area variable", c.areaVariable, kAreaFilter, -1);
    io.Double("area minimum", c.areaMin, kAreaFilter, kOpenRangeMin);
    io.Double("area maximum", c.areaMax, kAreaFilter, kOpenRangeMax);
    io.Int("area scale only", c.areaScaleOnly, kAreaFilter, 0);
    const int selections = io.SelectionCount(c.selectionCount, c.selections);
    io.Int("value labels", c.valueLabels, kValueLabels, 0);
    io.End();
    io.Selections(c.selectionCount, c.selections, selections, [&io](auto& s) {
        io.Begin();
        FormatFields(io, s.format, false);
        PointFields(io, s.param);
        io.End();
    });
    io.Begin();
    io.Int("legend", c.legend);
    io.Int("xy scale", c.xyScale);
    io.Int("automatic levels", c.autoLevels);
    io.Doubles("levels", c.levels);
    io.End();
    io.Begin();
    io.Int("vector", c.vector);
    io.Int("vector horizontal", c.vectorHorizontal);
    io.Int("vector vertical", c.vectorVertical);
    io.Double("vector ratio", c.vectorRatio);
    io.Double("vector maximum", c.vectorMax);
    io.End();
}

// The fields of a frame's block, chosen by the block's type (const for the writer).
template <typename Block, typename Record>
concept BlockOf = std::same_as<std::remove_const_t<Block>, Record>;

template <typename Io, BlockOf<SGraphSetting> Block> void BlockFields(Io& io, Block& block) { GraphFields(io, block); }
template <typename Io, BlockOf<SParamPlotSetting> Block> void BlockFields(Io& io, Block& block)
{
    ParametricFields(io, block);
}
template <typename Io, BlockOf<SContourSetting> Block> void BlockFields(Io& io, Block& block)
{
    ContourFields(io, block);
}

template <typename Io, typename Frame> void FrameFields(Io& io, Frame& frame)
{
    io.Begin();
    io.Int("kind", frame.plotType);
    io.Text("title", frame.title);
    io.Bool("drawn", frame.plot);
    io.End();
    // A kind from a newer program: its frame line alone is stored.
    if (const std::optional<PlotKind> kind = frame.Kind())
        VisitBlock(frame, *kind, [&io](auto& block) { BlockFields(io, block); });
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

// Writes every field, whatever the version; refuses the values its reader would refuse.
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

    void SetWhere(const QString& where) { where_ = where; }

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

    // Fields, gathered into one comma-text line from Begin to End.
    void Begin() { items_.clear(); }
    void End() { Line(ToCommaText(items_)); }

    void Int(const char*, int value) { items_.append(QString::number(value)); }
    void Int(const char* name, int value, Since, int) { Int(name, value); }
    void Bool(const char*, bool value) { items_.append(value ? QStringLiteral("1") : QStringLiteral("0")); }
    void Text(const char*, const QString& value) { items_.append(value); }
    void Text(const char* name, const QString& value, Since, const QString&) { Text(name, value); }
    void Double(const char*, double value)
    {
        if (!std::isfinite(value))
            Fail(QStringLiteral("%1 holds a number that is not finite, which a document cannot store.").arg(where_));
        items_.append(DoubleText(value));
    }
    void Double(const char* name, double value, Since, double) { Double(name, value); }
    void Ranged(const char* name, int value, int low, int high)
    {
        if (value < low || value > high)
            Refuse(name, value);
        Int(name, value);
    }
    void Mask(const char* name, int value, int allowed)
    {
        if ((value & ~allowed) != 0)
            Refuse(name, value);
        Int(name, value);
    }
    template <typename T> void Doubles(const char* name, const DynamicArray<T>& values)
    {
        Int(name, values.Length());
        for (double v : values)
            Double(name, v);
    }

    // A list's count, its elements written later by Elements or Selections.
    template <typename T> int Count(const char* name, const DynamicArray<T>& list)
    {
        Int(name, list.Length());
        return list.Length();
    }
    int SelectionCount(int ownerCount, const DynamicArray<RSelection>& selections)
    {
        if (ownerCount < 0 || ownerCount != selections.Length())
            Fail(QStringLiteral("%1 holds %2 selections but a selection count of %3.")
                     .arg(where_, QString::number(selections.Length()), QString::number(ownerCount)));
        return Count("selection count", selections);
    }
    template <typename T, typename Fields> void Elements(const DynamicArray<T>& list, int, Fields fields)
    {
        for (const T& element : list)
            fields(element);
    }
    template <typename Fields>
    void Selections(int, const DynamicArray<RSelection>& selections, int count, Fields fields)
    {
        Elements(selections, count, fields);
    }

private:
    void Refuse(const char* name, int value)
    {
        Fail(QStringLiteral("%1 holds %2 as its %3, which a document cannot store.")
                 .arg(where_, QString::number(value), QString::fromLatin1(name)));
    }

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
    Record() = default;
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

    // Fields, taken in order from the line read by Begin; items after the last are ignored.
    void Begin() { record_ = Record(NextLine()); }
    void End() { }

    void Int(const char*, int& field) { field = record_.Int(); }
    void Int(const char* name, int& field, Since since, int older)
    {
        if (version_ >= since.version)
            Int(name, field);
        else
            field = older;
    }
    void Bool(const char*, bool& field) { field = record_.Bool(); }
    void Text(const char*, QString& field) { field = record_.Text(); }
    void Text(const char* name, QString& field, Since since, const QString& older)
    {
        if (version_ >= since.version)
            Text(name, field);
        else
            field = older;
    }
    void Double(const char*, double& field) { field = record_.Double(); }
    void Double(const char* name, double& field, Since since, double older)
    {
        if (version_ >= since.version)
            Double(name, field);
        else
            field = older;
    }
    void Ranged(const char*, int& field, int low, int high) { field = record_.Ranged(low, high); }
    void Mask(const char*, int& field, int allowed) { field = record_.Mask(allowed); }
    void Doubles(const char*, DynamicArray<double>& values)
    {
        const int count = record_.Count(record_.ItemsLeft() - 1);
        values.SetLength(count);
        for (double& v : values)
            v = record_.Double();
    }

    template <typename T> int Count(const char*, const DynamicArray<T>&) { return record_.Count(); }
    int SelectionCount(int, const DynamicArray<RSelection>&) { return record_.Count(); }
    // The elements start from the list's old ones.
    template <typename T, typename Fields> void Elements(DynamicArray<T>& list, int count, Fields fields)
    {
        list = ReadElements(list, count, fields);
    }
    // A fresh selection array for its owner, replacing the old one.
    template <typename Fields>
    void Selections(int& ownerCount, DynamicArray<RSelection>& selections, int count, Fields fields)
    {
        selections = ReadElements(DynamicArray<RSelection>(), count, fields);
        ownerCount = count;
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
            Elements(doc_.FrameSetting, record.Count(), [this](RFrameSetting& f) { FrameFields(*this, f); });
        } else if (record.Size() == 1) {
            RawBlock(); // a block this program does not know
        }
    }

    void ReadScalarInfo(int count)
    {
        doc_.ScalarInfo.clear();
        doc_.ScalarInfoCount = 0;
        std::vector<SScalarTable> table;
        for (int i = 0; i < count; ++i)
            ScalarFields(*this, table.emplace_back());
        doc_.ScalarInfo = std::move(table);
        doc_.ScalarInfoCount = count;
    }

    LineSource lines_;
    const QString& documentPath_;
    KorvaDocument& doc_;
    Record record_;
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
    w.Begin();
    w.Text("keyword", QStringLiteral("$DATAFILE"));
    w.Text("data file", StoredDataPath(documentPath, document.DataFile));
    w.End();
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
        for (size_t i = 0; i < document.ScalarInfo.size(); ++i) {
            w.SetWhere(QStringLiteral("Variable description %1").arg(i + 1));
            ScalarFields(w, document.ScalarInfo[i]);
        }
        w.Line(QStringLiteral("$FRAMESETTING,%1").arg(frames));
        for (int i = 0; i < frames; ++i) {
            const RFrameSetting& frame = document.FrameSetting[i];
            w.SetWhere(QStringLiteral("Frame %1 \"%2\"").arg(QString::number(i + 1), frame.title));
            FrameFields(w, frame);
        }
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
