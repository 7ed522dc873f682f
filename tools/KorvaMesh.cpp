// korva-mesh: builds a drawing from a small text description through the mesh editor's checks
// and prints what the editor made of it.
//
//   korva-mesh [--check] [--mesh] [--variant N] [--stop-after PHASE] [--png IMAGE]
//              [--out MESHFILE] FILE   (FILE "-": standard input, IMAGE or MESHFILE "-": standard output)
//
// FILE is read up to 64 MB. While either output is standard output (under any name), the
// tool's own lines go to standard error. Both outputs on one file, or either (or standard output
// where it is a file that takes the tool's lines) on FILE, are a usage error.
// --check runs the mesher's path check on the drawing and prints "problems N", the free points
// inside the outlines ("free points ...") and one line for each outside them ("free point P
// (line N) lies outside the outlines", a problem) before the drawing, whose paths it has rebuilt. --mesh also makes
// the coarse mesh when the check finds no problem and prints its statistics ("mesh nodes N
// cells M ...", the mesher's messages as "message: TEXT"); --variant N (1, 2 or 3) refines it
// with that variant before the statistics; --stop-after check|rough ends after that phase;
// --png draws the mesh into IMAGE and --out writes it as text: "nodes N", then "x y type" per
// node (type 1 a node the refinement made, 2 a node on a segment, 3 a fixed node inside: a free
// point or a node of variant 2's boundary cells), "cells M", then the three node numbers of each
// cell (counter-clockwise), nodes numbered from 0 in the order they are listed. Prints every message of
// the editor's checks as "message: line N: TEXT" and every line it could not run as "error: line N: ...", then the points with
// their groups, the segments, the outlines with their areas and handles, the paths and the groups. The editor's answer
// to outlines it could not trace becomes "message: line N: the editor could not trace the outlines ...", left out
// when a mesh asked for is not made. A refinement that ran out of attempts prints "unfinished N" (the cells that still
// want a split); a mesh that fails a check of soundness prints one line "unsound: ..." per failed check, and a mesh
// asked for but not made, because the drawing lies beyond the range the mesher computes in, the path check found
// problems or the drawing holds points closer together than the mesher can tell apart, prints "no mesh: ..." and
// writes neither mesh file nor picture. A mesh that was made writes both files, or neither when either fails before
// the two are put in place. Exit status 0 when every line ran (refusals by the checks included) and every mesh asked
// for was made sound, 1 when a line could not be run or memory ran out, 2 for a usage error, an unreadable file or a
// file that cannot be written, 3 when the mesh asked for was not made, is unfinished or is not sound. When memory runs
// out, "not enough memory to " and what it was doing ("mesh the drawing", "draw the mesh") go to stderr.
// --help (or -h) prints the usage on stdout and ends with status 0, doing nothing else; a wrong command
// line is named on stderr before the usage. Options that change nothing in the run (--stop-after without a
// mesh asked for, or rough without --variant; --variant with --stop-after rough; what asks for a mesh with
// --stop-after check) are said on stderr.
#include "CommandLine.h"
#include "OutOfMemory.h"
#include "RunPlan.h"
#include "StandardOutput.h"
#include "ToolMain.h"
#include "mesher/MeshGrid.h"
#include "mesher/MeshScript.h"
#include "mesher/MeshSoundness.h"
#include "mesher/ROutlineMesher.h"
#include "platform/OutputTarget.h"
#include "platform/TextFile.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

using namespace korva;

namespace {

void Print(FILE* stream, const QString& text) { WriteToolLine(stream, text); }

// The picture of the mesh as PNG bytes. A picture that cannot be made has run out of memory:
// its size is fixed.
QByteArray MeshPicture(const RTriangleMesh& m)
{
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const RCellTriangle& t : m.cell)
        for (const int n : t.node) {
            const RGridPoint& g = m.gridPoint[static_cast<size_t>(n)];
            x0 = std::min(x0, g.x);
            x1 = std::max(x1, g.x);
            y0 = std::min(y0, g.y);
            y1 = std::max(y1, g.y);
        }
    const int size = 1000, margin = 20;
    QImage image(size, size, QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    image.fill(Qt::white);
    if (!m.cell.empty()) {
        const double room = size - 2 * margin;
        const double scale = room / std::max({x1 - x0, y1 - y0, 1e-300});
        // The drawing in the middle of the picture, its proportions kept: the blank of its
        // shorter side shared on both sides.
        const double left = margin + (room - (x1 - x0) * scale) / 2;
        const double bottom = size - margin - (room - (y1 - y0) * scale) / 2;
        auto at = [&](int n) {
            const RGridPoint& g = m.gridPoint[static_cast<size_t>(n)];
            return QPointF(left + (g.x - x0) * scale, bottom - (g.y - y0) * scale);
        };
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const RCellTriangle& t : m.cell)
            for (int e = 0; e < 3; ++e) {
                painter.setPen(t.constraint[e] >= 0 ? QPen(QColor(0, 0, 200), 2.0) : QPen(Qt::black, 1.0));
                painter.drawLine(at(t.node[(e + 1) % 3]), at(t.node[(e + 2) % 3]));
            }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || bytes.isEmpty())
        throw std::bad_alloc();
    return bytes;
}

// The mesh's own nodes: nodes 0 to 2 enclose the drawing for the triangulation and belong to no
// cell, so the file leaves them out and numbers the rest, and the cells' corners, from 0.
QByteArray MeshText(const RTriangleMesh& m)
{
    constexpr size_t kEnclosing = 3;
    const size_t first = std::min(m.gridPoint.size(), kEnclosing);
    QByteArray text
        = QByteArray("nodes ") + QByteArray::number(static_cast<qlonglong>(m.gridPoint.size() - first)) + "\n";
    for (size_t n = first; n < m.gridPoint.size(); ++n) {
        const RGridPoint& g = m.gridPoint[n];
        text += QByteArray::number(g.x, 'g', 17) + ' ' + QByteArray::number(g.y, 'g', 17) + ' '
            + QByteArray::number(g.kind) + '\n';
    }
    text += QByteArray("cells ") + QByteArray::number(static_cast<qlonglong>(m.cell.size())) + "\n";
    for (const RCellTriangle& c : m.cell)
        text += QByteArray::number(c.node[0] - static_cast<int>(first)) + ' '
            + QByteArray::number(c.node[1] - static_cast<int>(first)) + ' '
            + QByteArray::number(c.node[2] - static_cast<int>(first)) + '\n';
    return text;
}

// A file the run writes, and its bytes.
struct TOutput {
    const TRunOutput* output; // none: not asked for
    QByteArray bytes;
};

// Writes the files through the places walked for them (a FIFO, device or folder was refused before
// anything was read). Every file is opened before any is written, and the files that wait on disk
// are written before the bytes that go out as they come (standard output), so that a full disk
// leaves none of them and sends nothing on; only putting them in place, one after the other, can
// fail between two. The message of the first failure; empty when all were written. Each file put
// in place is noted in phase, for a failure after it. Files not put in place are dropped as they
// go out of scope.
QString WriteOutputs(const TRunPlan& plan, const std::vector<TOutput>& outputs, TToolPhase& phase)
{
    struct TOpened {
        const TOutput* output;
        std::unique_ptr<TOutputFile> file;
    };
    std::vector<TOpened> opened;
    for (const TOutput& output : outputs) {
        if (output.output == nullptr)
            continue;
        opened.push_back(
            {&output, std::make_unique<TOutputFile>(plan.Name(*output.output), TOutputFile::Devices::Refuse)});
        if (!opened.back().file->Open())
            return CannotWriteFileMessage(output.output->path, opened.back().file->Failure());
    }
    // A descriptor of its own: the content waits on disk until Commit.
    std::stable_partition(opened.begin(), opened.end(), [](const TOpened& o) { return o.file->Descriptor() >= 0; });
    for (TOpened& o : opened)
        if (!o.file->Write(o.output->bytes.constData(), o.output->bytes.size()))
            return CannotWriteFileMessage(o.output->output->path, o.file->Failure());
    // What already went out is put in place first: its last bytes are the ones that can still fail.
    std::stable_partition(opened.begin(), opened.end(), [](const TOpened& o) { return o.file->Descriptor() < 0; });
    for (TOpened& o : opened) {
        if (!o.file->Commit())
            return CannotWriteFileMessage(o.output->output->path, o.file->Failure());
        phase.Wrote(o.output->output->label.toStdString());
    }
    return {};
}

// The largest drawing read. A real drawing takes a few bytes a point and a few MB at a hundred
// thousand points; a device or a pipe that never ends stops here.
constexpr qint64 kMaxDrawingBytes = qint64(64) << 20;

QString TooLarge(const QString& name)
{
    return QStringLiteral("%1 is no drawing: it is larger than %2 MB (%3 bytes)")
        .arg(name)
        .arg(kMaxDrawingBytes >> 20)
        .arg(kMaxDrawingBytes);
}

// Reads the drawing through the descriptor opened for it: a regular file from its start (standard
// input from where it stands) to its end, or a pipe as it comes, up to kMaxDrawingBytes. Empty when
// read, else why not.
QString ReadDrawing(const TRunInput& input, const QString& name, QByteArray& bytes)
{
    if (!input.Opened())
        return QStringLiteral("cannot read %1: %2").arg(name, input.failure);
    const int fd = input.fd.Get();
    const bool regular = S_ISREG(input.status.st_mode);
    off_t at = 0;
    if (regular && !input.fromStart)
        at = std::max<off_t>(0, ::lseek(fd, 0, SEEK_CUR));
    if (regular && input.status.st_size - at > kMaxDrawingBytes)
        return TooLarge(name);
    // Room for the largest drawing at once, taken from the system as the bytes come: no copy of
    // what was read while it grows.
    bytes.reserve(regular ? static_cast<qsizetype>(input.status.st_size - at) + 1 : kMaxDrawingBytes + 1);
    while (bytes.size() <= kMaxDrawingBytes) {
        const qsizetype had = bytes.size();
        bytes.resize(had + std::min<qsizetype>(1 << 20, kMaxDrawingBytes + 1 - had));
        const size_t room = static_cast<size_t>(bytes.size() - had);
        ssize_t got = regular ? ::pread(fd, bytes.data() + had, room, at) : ::read(fd, bytes.data() + had, room);
        while (got < 0 && errno == EINTR)
            got = regular ? ::pread(fd, bytes.data() + had, room, at) : ::read(fd, bytes.data() + had, room);
        const int error = errno;
        bytes.resize(had + std::max<ssize_t>(got, 0));
        at += std::max<ssize_t>(got, 0);
        if (got < 0)
            return QStringLiteral("cannot read %1: %2").arg(name, ErrorText(error));
        if (got == 0)
            return {};
    }
    bytes = QByteArray();
    return TooLarge(name);
}

QString OutLabel(const QString& out) { return QStringLiteral("--out \"%1\"").arg(ShownName(out)); }
QString PngLabel(const QString& png) { return QStringLiteral("--png \"%1\"").arg(ShownName(png)); }

const TToolLine& MeshLine()
{
    TToolOption variant = NumberOption(QStringLiteral("--variant"), 1, 3);
    variant.accepts = QStringLiteral("1, 2 or 3");
    static const TToolLine line {"korva-mesh",
        {FlagOption(QStringLiteral("--check")), FlagOption(QStringLiteral("--mesh")), variant,
            ChoiceOption(QStringLiteral("--stop-after"), {QStringLiteral("check"), QStringLiteral("rough")}),
            OutputOption(QStringLiteral("--png")), OutputOption(QStringLiteral("--out"))},
        {QStringLiteral("FILE")}, 1,
        QStringLiteral("usage: korva-mesh [--check] [--mesh] [--variant N] [--stop-after PHASE] [--png IMAGE]\n"
                       "                  [--out MESHFILE] FILE   (FILE - reads standard input)\n\n"
                       "IMAGE or MESHFILE -: written to standard output, and the tool's own lines to standard error.\n"
                       "--check: run the mesher's path check and print its problem count and free points.\n"
                       "--mesh: also make the coarse mesh when the check passes and print its statistics.\n"
                       "--variant N: refine the coarse mesh with variant 1 (lattice), 2 (boundary cells and\n"
                       "  midpoints) or 3 (edge splits) (implies --mesh).\n"
                       "--stop-after check|rough: end after the path check or after the coarse mesh.\n"
                       "--png IMAGE: draw the mesh into IMAGE (implies --mesh).\n"
                       "--out MESHFILE: write the mesh as text (implies --mesh): \"nodes N\", then \"x y type\" per\n"
                       "  node (type 1 made by the refinement, 2 on a segment, 3 fixed inside), \"cells M\", then\n"
                       "  the three node numbers of each cell, counter-clockwise; nodes count from 0.\n"
                       "--help, -h: print this usage and do nothing else; --version: print the version.\n"
                       "Options may stand before or after FILE; --opt=value is --opt value; -- ends the options.\n\n"
                       "Exit status 0: every line ran and any mesh asked for was made sound; 1: a line could not\n"
                       "be run, or memory ran out; 2: a usage error, an unreadable file or a file that cannot be\n"
                       "written (a refused name writes neither --out nor --png); 3: the mesh asked for was not\n"
                       "made (\"no mesh: ...\": a coordinate exceeds 1e100, the drawing is less than 1e-60 across,\n"
                       "the path check found problems, or points lie closer together than the mesher can tell apart),\n"
                       "is unfinished (\"unfinished N\", the refinement stopped early with N cells still to\n"
                       "split) or is not sound, one line \"unsound: ...\" per failed check:\n"
                       "the mesher reported a problem, the mesh has no cell, a region encloses no area, a cell is\n"
                       "turned over or flat, lies beyond the outline or in a hole, a cell edge crosses a segment,\n"
                       "or the cells do not cover the outlines less their holes.\n\n")
            + MeshScriptFormat()};
    return line;
}

// Options that change nothing in this run: said before it starts, which goes on.
void NoteIdleOptions(const TToolArguments& given, bool meshing, const QString& stopAfter)
{
    const TToolLine& line = MeshLine();
    if (!meshing) {
        NoteNoEffect(line, given, QStringLiteral("--stop-after"), QStringLiteral("without --mesh, --variant, --png or --out"));
    } else if (stopAfter == QLatin1String("check")) {
        // No mesh is made: nothing to refine, draw or write.
        for (const char* option : {"--mesh", "--variant", "--png", "--out"})
            NoteNoEffect(line, given, QLatin1String(option), QStringLiteral("with --stop-after check"));
    } else if (stopAfter == QLatin1String("rough")) {
        NoteNoEffect(line, given, QStringLiteral("--variant"), QStringLiteral("with --stop-after rough"));
        if (!given.Given(QStringLiteral("--variant")))
            ToolComplaint(line.tool, QStringLiteral("--stop-after rough has no effect without --variant"));
    }
}

// The editor's messages and the lines it could not run. A refused drawing gets its refusal
// alone; otherwise the editor's word for outlines it lost on the way is told in the tool's own
// words, with the line that lost them.
void PrintEditorLog(const TMeshScriptResult& result, bool refused)
{
    int lostAt = 0;
    for (qsizetype i = 0; i < result.log.size(); ++i) {
        const QString& line = result.log[i];
        if (line == QLatin1String(RMeshEditor::kLostOutlineMessage)) {
            const int at = result.logLines[static_cast<size_t>(i)];
            if (!refused && at != lostAt)
                Print(ToolLines(),
                    QStringLiteral("message: line %1: the editor could not trace the outlines after this change; the "
                                   "outlines listed may be incomplete")
                        .arg(at));
            lostAt = at;
            continue;
        }
        // A refusal names the line it refused, as an error does.
        Print(ToolLines(),
            line.startsWith(QLatin1String("line ")) ? QStringLiteral("error: ") + line
                                                    : QStringLiteral("message: line ")
                    + QString::number(result.logLines[static_cast<size_t>(i)]) + QStringLiteral(": ") + line);
    }
}

// The path check's count, the free points inside the outlines, then each problem in its order:
// the items at fault, with the lines that made them.
void PrintPathCheck(const ROutlineMesher& delaunay, const RMeshEditor& editor, int problems)
{
    Print(ToolLines(), QStringLiteral("problems %1").arg(problems));
    QStringList free;
    for (const int p : delaunay.freePoints)
        free.append(QString::number(p));
    Print(ToolLines(), QStringLiteral("free points %1").arg(free.join(' ')).trimmed());
    // Each problem of the check, in its order: the items at fault, with the lines that made them.
    const auto point = [&](int p) {
        return QStringLiteral("point %1 (line %2)").arg(p).arg(editor.points[static_cast<size_t>(p)].sourceLine);
    };
    const auto segment = [&](int s) {
        return QStringLiteral("segment %1 (line %2)")
            .arg(s)
            .arg(editor.segments[static_cast<size_t>(s)].sourceLine);
    };
    using Kind = ROutlineMesher::PathProblem::Kind;
    // Beyond the range the mesher computes in, the check's own sums overflow: what it finds
    // there says nothing of the drawing.
    const bool beyondRange = !delaunay.RangeFault().isEmpty();
    for (const ROutlineMesher::PathProblem& problem : delaunay.pathProblems) {
        if (beyondRange)
            break;
        QString line;
        switch (problem.kind) {
        case Kind::NoSegment:
            line = QStringLiteral("the drawing has no segment");
            break;
        case Kind::OpenChain:
            line = QStringLiteral("path from %1 ends at %2 without closing")
                       .arg(point(problem.points[1]), point(problem.points[0]));
            break;
        case Kind::ChainMeetsItself:
            line = QStringLiteral("path from %1 runs into itself at %2 without closing")
                       .arg(point(problem.points[0]), segment(problem.segments[0]));
            break;
        case Kind::EnclosesNothing:
            line = QStringLiteral("closed path from %1 through %2 segments encloses no area")
                       .arg(point(problem.points[0]))
                       .arg(problem.segments.size());
            break;
        case Kind::InnerLineOutside:
            line = QStringLiteral("inner line %1 lies outside the outlines").arg(segment(problem.segments[0]));
            break;
        case Kind::PointOutside:
            line = QStringLiteral("free %1 lies outside the outlines").arg(point(problem.points[0]));
            break;
        }
        Print(ToolLines(), line);
    }
}

// Refines the coarse mesh with the variant (0: none), then prints its messages, its statistics and
// each check of soundness it fails; whether it is finished and sound.
bool MakeMesh(ROutlineMesher& delaunay, const RTriangleMesh& mesh, int variant, const QStringList& messages)
{
    if (variant == 1)
        delaunay.smallMesh_type1();
    else if (variant == 2)
        delaunay.smallMesh_type2();
    else if (variant == 3)
        delaunay.smallMesh_type3();
    for (const QString& line : messages)
        Print(ToolLines(), QStringLiteral("message: ") + line);
    Print(ToolLines(), MeshStatistics(mesh));
    if (delaunay.unfinishedCells > 0)
        Print(ToolLines(), QStringLiteral("unfinished %1").arg(delaunay.unfinishedCells));
    const TMeshSoundness soundness = CheckMeshSoundness(delaunay);
    for (const QString& fault : soundness.faults)
        Print(ToolLines(), fault);
    // The status follows the exact checks, each of which has printed its line.
    return delaunay.unfinishedCells == 0 && soundness.sound();
}

// Writes the picture and the mesh file asked for. Both are made only now that the mesh and its
// checks are done, and both before either is written: running out of memory on the way writes
// neither. The message of a failure; empty when all was written.
QString WriteMesh(const TRunPlan& plan, const RTriangleMesh& mesh, const TRunOutput* outFile,
    const TRunOutput* picture, TToolPhase& phase)
{
    TOutput image {picture, {}}, meshFile {outFile, {}};
    if (picture != nullptr) {
        phase.Enter("draw the mesh");
        image.bytes = MeshPicture(mesh);
    }
    if (outFile != nullptr) {
        phase.Enter("write the mesh file");
        meshFile.bytes = MeshText(mesh);
    }
    // What was printed comes before the files, where they share standard output's file.
    FlushToolLines();
    return WriteOutputs(plan, {meshFile, image}, phase);
}

} // namespace

static int MeshMain(const TToolArguments& given, TToolPhase& phase)
{
    const TToolLine& tool = MeshLine();
    const bool meshing = given.Given(QStringLiteral("--mesh")) || given.Given(QStringLiteral("--variant"))
        || given.Given(QStringLiteral("--png")) || given.Given(QStringLiteral("--out"));
    const bool check = meshing || given.Given(QStringLiteral("--check"));
    const int variant = given.Number(QStringLiteral("--variant"), 0);
    const QString stopAfter = given.Value(QStringLiteral("--stop-after")).value_or(QString());
    const std::optional<QString> out = given.Value(QStringLiteral("--out"));
    const std::optional<QString> png = given.Value(QStringLiteral("--png"));
    NoteIdleOptions(given, meshing, stopAfter);

    // Every name read once: the drawing opened, the outputs walked; compared before anything is
    // read or written.
    TRunPlan plan;
    const QString& file = given.names[0];
    const QString drawingName = file == QLatin1String("-") ? QStringLiteral("standard input") : ShownName(file);
    TRunInput& drawingInput = plan.Input(file,
        file == QLatin1String("-") ? QStringLiteral("standard input") : QStringLiteral("the drawing \"%1\"").arg(drawingName),
        true);
    // Compared, and any refusal told, in one order whatever the order they were given in.
    const TRunOutput* outFile = out ? &plan.Output(OutLabel(*out), *out) : nullptr;
    const TRunOutput* picture = png ? &plan.Output(PngLabel(*png), *png) : nullptr;
    // A file written onto standard output holds that file alone.
    if (!plan.RouteToolLines(tool.tool))
        return 2;
    plan.StandardOutputTakesLines();
    // Two outputs on one file would leave only the second, and one on the drawing would take its
    // place.
    if (const QString wrong = plan.Collision(); !wrong.isEmpty())
        return WrongCommandLine(tool, wrong);
    if (const QStringList refused = plan.Refusals(); !refused.isEmpty())
        return ReportFailure(tool, phase, refused.join(u'\n'), 2);
    HoldForTest("compared");

    phase.Enter("read the drawing");
    QByteArray drawing;
    if (const QString why = ReadDrawing(drawingInput, drawingName, drawing); !why.isEmpty())
        return ReportFailure(tool, phase, why, 2);
    const QString script = QString::fromUtf8(drawing);
    drawing = QByteArray();
    bool badMesh = false;
    RTriangleMesh mesh;
    RMeshEditor editor(mesh, 100);
    // Nothing undoes after the script: only its own undo lines need snapshots.
    phase.Enter("build the drawing");
    TMeshScriptLimits limits;
    limits.keepUndo = false;
    const TMeshScriptResult result = RunMeshScript(editor, script, limits);
    // The drawing stays as it is while it is meshed: the refinement's point-on-segment tests can
    // look segments up in a grid.
    RMeshGrid grid(editor);
    editor.grid = &grid;
    RDelaunay triangulation(&mesh);
    ROutlineMesher delaunay(editor, triangulation);
    const bool wanted = check && meshing && stopAfter != "check";
    int problems = 0;
    QString refusal; // why the mesh asked for is not made
    QStringList messages;
    if (check) {
        phase.Enter("mesh the drawing");
        problems = delaunay.CheckPath();
        // Beyond the range the mesher computes in, the path check's own sums overflow too: the
        // range is the reason given.
        const QString rangeFault = wanted ? delaunay.RangeFault() : QString();
        if (!rangeFault.isEmpty()) {
            refusal = rangeFault;
        } else if (wanted && problems != 0) {
            refusal = problems == 1 ? QStringLiteral("the path check found 1 problem")
                                    : QStringLiteral("the path check found %1 problems").arg(problems);
        } else if (wanted) {
            delaunay.messageSink = [&](const QString& text) { messages.append(text); };
            delaunay.roughMesh();
            refusal = delaunay.refusal;
        }
    }
    PrintEditorLog(result, !refusal.isEmpty());
    if (check)
        PrintPathCheck(delaunay, editor, problems);
    if (!refusal.isEmpty()) {
        // No mesh was made: no figures of it, no mesh file, no picture.
        for (const QString& line : messages)
            if (line != refusal)
                Print(ToolLines(), QStringLiteral("message: ") + line);
        Print(ToolLines(), QStringLiteral("no mesh: ") + refusal);
        badMesh = true;
    } else if (wanted) {
        badMesh = !MakeMesh(delaunay, mesh, stopAfter == QLatin1String("rough") ? 0 : variant, messages);
        if (const QString failure = WriteMesh(plan, mesh, outFile, picture, phase); !failure.isEmpty())
            return ReportFailure(tool, phase, failure, 2);
    }
    phase.Enter("describe the drawing");
    for (const QString& line : DescribeMesh(editor))
        Print(ToolLines(), line);
    if (result.errors != 0)
        return 1;
    return badMesh ? 3 : 0;
}

int main(int argc, char** argv) { return RunTool(MeshLine(), true, 2, argc, argv, MeshMain); }
