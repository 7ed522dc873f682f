// korva-mesh: builds a drawing from a small text description through the mesh editor's checks
// and prints what the editor made of it.
//
//   korva-mesh [--check] [--mesh] [--variant N] [--stop-after PHASE] [--png IMAGE]
//              [--out MESHFILE] FILE   (FILE "-": standard input)
//
// --check runs the mesher's path check on the drawing and prints "problems N" and the free
// points ("free points ...") before the drawing, whose paths it has rebuilt. --mesh also makes
// the coarse mesh when the check finds no problem and prints its statistics ("mesh nodes N
// cells M ...", the mesher's messages as "message: TEXT"); --variant N (1, 2 or 3) refines it
// with that variant before the statistics; --stop-after check|rough ends after that phase;
// --png draws the mesh into IMAGE and --out writes it as text: "nodes N", then "x y type" per
// node (type 1 a node the refinement made, 2 a node on a segment, 3 a fixed node inside: a free
// point or a node of variant 2's boundary cells), "cells M", then the three node numbers of each
// cell (counter-clockwise), nodes numbered from 0 in the order they are listed. Prints every message of
// the editor's checks as "message: TEXT" and every line it could not run as "error: line N: ...", then the points with
// their groups, the segments, the outlines with their areas and handles, the paths and the groups. A refinement that
// ran out of attempts prints "unfinished N" (the cells that still want a split); a mesh that fails a check of
// soundness prints one line "unsound: ..." per failed check, and a mesh asked for but not made, because the path check
// found problems, the drawing lies beyond the range the mesher computes in or holds points closer together than it can
// tell apart, prints "no mesh: ..." and writes neither mesh file nor picture. Exit status 0 when
// every line ran (refusals by the checks included) and every mesh asked for was made sound, 1 when a line could not be
// run, 2 for a usage error or an unreadable file, 3 when the mesh asked for was not made, is unfinished or is not
// sound. When memory runs out, "not enough memory to " and what it was doing ("mesh the drawing") go to stderr and the
// exit status is 1.
#include "OutOfMemory.h"
#include "mesher/MeshGrid.h"
#include "mesher/MeshScript.h"
#include "mesher/MeshSoundness.h"
#include "mesher/ROutlineMesher.h"
#include "platform/OutputTarget.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace korva;

namespace {

void Print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
}

// Writes the bytes as the file at path through the same target rules as every output of the
// program (a FIFO, device or folder is refused without waiting); false, with why, when it cannot.
bool WriteFile(const QString& path, const QByteArray& bytes, QString& why)
{
    TOutputFile file(path, TOutputFile::Devices::Refuse);
    if (file.Open() && file.Write(bytes.constData(), bytes.size()) && file.Commit())
        return true;
    why = file.Failure();
    return false;
}

bool DrawMesh(const RTriangleMesh& m, const QString& path, QString& why)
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
    image.fill(Qt::white);
    if (!m.cell.empty()) {
        const double scale = (size - 2 * margin) / std::max({x1 - x0, y1 - y0, 1e-300});
        auto at = [&](int n) {
            const RGridPoint& g = m.gridPoint[static_cast<size_t>(n)];
            return QPointF(margin + (g.x - x0) * scale, size - margin - (g.y - y0) * scale);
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
    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG") && WriteFile(path, bytes, why);
}

// The mesh's own nodes: nodes 0 to 2 enclose the drawing for the triangulation and belong to no
// cell, so the file leaves them out and numbers the rest, and the cells' corners, from 0.
bool WriteMesh(const RTriangleMesh& m, const QString& path, QString& why)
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
    return WriteFile(path, text, why);
}

int Usage()
{
    Print(stderr,
        QStringLiteral("usage: korva-mesh [--check] [--mesh] [--variant N] [--stop-after PHASE] [--png IMAGE]\n"
                       "                  [--out MESHFILE] FILE   (FILE - reads standard input)\n\n"
                       "--check: run the mesher's path check and print its problem count and free points.\n"
                       "--mesh: also make the coarse mesh when the check passes and print its statistics.\n"
                       "--variant N: refine the coarse mesh with variant 1 (lattice), 2 (boundary cells and\n"
                       "  midpoints) or 3 (edge splits) (implies --mesh).\n"
                       "--stop-after check|rough: end after the path check or after the coarse mesh.\n"
                       "--png IMAGE: draw the mesh into IMAGE (implies --mesh).\n"
                       "--out MESHFILE: write the mesh as text (implies --mesh): \"nodes N\", then \"x y type\" per\n"
                       "  node (type 1 made by the refinement, 2 on a segment, 3 fixed inside), \"cells M\", then\n"
                       "  the three node numbers of each cell, counter-clockwise; nodes count from 0.\n\n"
                       "Exit status 0: every line ran and any mesh asked for was made sound; 1: a line could not\n"
                       "be run; 2: a usage error or an unreadable file; 3: the mesh asked for was not made (\"no\n"
                       "mesh: ...\", the path check found problems, a coordinate exceeds 1e100, the drawing is\n"
                       "less than 1e-60 across, or points lie closer together than the mesher can tell apart),\n"
                       "is unfinished (\"unfinished N\", the refinement stopped early with N cells still to\n"
                       "split) or is not sound, one line \"unsound: ...\" per failed check:\n"
                       "the mesher reported a problem, a cell is turned over or flat, lies beyond the outline or\n"
                       "in a hole, a cell edge crosses a segment, or the cells do not cover the outlines less\n"
                       "their holes.\n\n")
            + MeshScriptFormat());
    return 2;
}

} // namespace

static int MeshMain(TToolPhase& phase, int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = QCoreApplication::arguments().mid(1);
    bool check = false, meshing = false;
    int variant = 0;
    QString stopAfter, out;
    QString png;
    while (!args.isEmpty() && args[0].startsWith("--")) {
        const QString option = args.takeFirst();
        if (option == "--check") {
            check = true;
        } else if (option == "--mesh") {
            check = meshing = true;
        } else if (option == "--variant" && !args.isEmpty()) {
            check = meshing = true;
            const QString value = args.takeFirst();
            if (value != "1" && value != "2" && value != "3")
                return Usage();
            variant = value.toInt();
        } else if (option == "--stop-after" && !args.isEmpty()) {
            stopAfter = args.takeFirst();
            if (stopAfter != "check" && stopAfter != "rough")
                return Usage();
        } else if (option == "--out" && !args.isEmpty()) {
            check = meshing = true;
            out = args.takeFirst();
        } else if (option == "--png" && !args.isEmpty()) {
            check = meshing = true;
            png = args.takeFirst();
        } else {
            return Usage();
        }
    }
    if (args.size() != 1 || args[0] == "--help" || args[0] == "-h")
        return Usage();
    phase.Enter("read the drawing");
    QFile file;
    const bool opened = args[0] == "-" ? file.open(stdin, QIODevice::ReadOnly)
                                       : (file.setFileName(args[0]), file.open(QIODevice::ReadOnly));
    if (!opened) {
        Print(stderr, QStringLiteral("Cannot open ") + args[0]);
        return 2;
    }
    const QString script = QString::fromUtf8(file.readAll());

    bool badMesh = false;
    RTriangleMesh mesh;
    RMeshEditor editor(mesh, 100);
    // Nothing undoes after the script: only its own undo lines need snapshots.
    phase.Enter("build the drawing");
    TMeshScriptLimits limits;
    limits.keepUndo = false;
    const TMeshScriptResult result = RunMeshScript(editor, script, limits);
    for (const QString& line : result.log)
        Print(stdout,
            line.startsWith(QLatin1String("line ")) ? QStringLiteral("error: ") + line
                                                    : QStringLiteral("message: ") + line);
    // The drawing stays as it is while it is meshed: the refinement's point-on-segment tests can
    // look segments up in a grid.
    RMeshGrid grid(editor);
    editor.grid = &grid;
    if (check) {
        phase.Enter("mesh the drawing");
        RDelaunay triangulation(&mesh);
        ROutlineMesher delaunay(editor, triangulation);
        const int problems = delaunay.CheckPath();
        Print(stdout, QStringLiteral("problems %1").arg(problems));
        QStringList free;
        for (const int p : delaunay.freePoints)
            free.append(QString::number(p));
        Print(stdout, QStringLiteral("free points %1").arg(free.join(' ')).trimmed());
        const bool wanted = meshing && stopAfter != "check";
        // A drawing beyond the range the mesher computes in is refused before any mesh is made.
        const QString rangeFault = wanted && problems == 0 ? delaunay.RangeFault() : QString();
        QStringList messages;
        if (wanted && problems != 0) {
            Print(stdout,
                problems == 1 ? QStringLiteral("no mesh: the path check found 1 problem")
                              : QStringLiteral("no mesh: the path check found %1 problems").arg(problems));
            badMesh = true;
        } else if (!rangeFault.isEmpty()) {
            Print(stdout, QStringLiteral("no mesh: ") + rangeFault);
            badMesh = true;
        } else if (wanted) {
            delaunay.messageSink = [&](const QString& text) { messages.append(text); };
            delaunay.roughMesh();
        }
        if (wanted && !delaunay.refusal.isEmpty()) {
            // No mesh was made: no figures of it, no mesh file, no picture.
            for (const QString& line : messages)
                if (line != delaunay.refusal)
                    Print(stdout, QStringLiteral("message: ") + line);
            Print(stdout, QStringLiteral("no mesh: ") + delaunay.refusal);
            badMesh = true;
        } else if (wanted && problems == 0 && rangeFault.isEmpty()) {
            if (stopAfter != "rough") {
                if (variant == 1)
                    delaunay.smallMesh_type1();
                else if (variant == 2)
                    delaunay.smallMesh_type2();
                else if (variant == 3)
                    delaunay.smallMesh_type3();
            }
            for (const QString& line : messages)
                Print(stdout, QStringLiteral("message: ") + line);
            Print(stdout, MeshStatistics(mesh));
            if (delaunay.unfinishedCells > 0)
                Print(stdout, QStringLiteral("unfinished %1").arg(delaunay.unfinishedCells));
            const TMeshSoundness soundness = CheckMeshSoundness(delaunay);
            for (const QString& fault : soundness.faults)
                Print(stdout, fault);
            // The status follows the exact checks, each of which has printed its line.
            badMesh = delaunay.unfinishedCells > 0 || !soundness.sound();
            QString why;
            if (!png.isEmpty() && !DrawMesh(mesh, png, why)) {
                Print(stderr, CannotWriteFileMessage(png, why));
                return 2;
            }
            if (!out.isEmpty() && !WriteMesh(mesh, out, why)) {
                Print(stderr, CannotWriteFileMessage(out, why));
                return 2;
            }
        }
    }
    phase.Enter("describe the drawing");
    for (const QString& line : DescribeMesh(editor))
        Print(stdout, line);
    if (result.errors != 0)
        return 1;
    return badMesh ? 3 : 0;
}

int main(int argc, char** argv)
{
    return RunOutOfMemoryGuarded([&](TToolPhase& phase) { return MeshMain(phase, argc, argv); });
}
