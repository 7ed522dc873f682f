// korva-mesh: builds a drawing from a small text description through the mesh editor's checks
// and prints what the editor made of it.
//
//   korva-mesh [--check] FILE      (FILE "-" reads standard input)
//
// --check runs the mesher's path check on the drawing and prints "problems N" and the free
// points ("free points ...") before the drawing, whose paths it has rebuilt. Prints every message of the editor's
// checks as "message: TEXT" and every line it could not run as "error: line N: ...", then the points with their groups,
// the segments, the outlines with their areas and handles, the paths and the groups. Exit status 0 when every line ran
// (refusals by the checks included), 1 when a line could not be run, 2 for a usage error or an
// unreadable file.
#include "mesher/MeshScript.h"
#include "plots/RDelaunay.h"

#include <QCoreApplication>
#include <QFile>

#include <clocale>
#include <cstdio>

using namespace korva;

namespace {

void Print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
}

int Usage()
{
    Print(stderr,
        QStringLiteral("usage: korva-mesh [--check] FILE   (FILE - reads standard input)\n\n"
                       "--check: run the mesher's path check and print its problem count and free points.\n\n")
            + MeshScriptFormat());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool check = !args.isEmpty() && args[0] == "--check";
    if (check)
        args.removeFirst();
    if (args.size() != 1 || args[0] == "--help" || args[0] == "-h")
        return Usage();
    QFile file;
    const bool opened = args[0] == "-" ? file.open(stdin, QIODevice::ReadOnly)
                                       : (file.setFileName(args[0]), file.open(QIODevice::ReadOnly));
    if (!opened) {
        Print(stderr, QStringLiteral("Cannot open ") + args[0]);
        return 2;
    }
    const QString script = QString::fromUtf8(file.readAll());

    RTriangleMesh mesh(100);
    const TMeshScriptResult result = RunMeshScript(mesh, script);
    for (const QString& line : result.log)
        Print(stdout,
            line.startsWith(QLatin1String("line ")) ? QStringLiteral("error: ") + line
                                                    : QStringLiteral("message: ") + line);
    if (check) {
        RDelaunay delaunay(&mesh);
        Print(stdout, QStringLiteral("problems %1").arg(delaunay.CheckPath()));
        QStringList free;
        for (const int p : delaunay.freePoints)
            free.append(QString::number(p));
        Print(stdout, QStringLiteral("free points %1").arg(free.join(' ')).trimmed());
    }
    for (const QString& line : DescribeMesh(mesh))
        Print(stdout, line);
    return result.errors == 0 ? 0 : 1;
}
