#pragma once
// The shape of each tool's main: the standard descriptors held, the command line read, the
// temporary folder taken before anything changes the current folder, Qt's words marked as the
// tool's, the application made where the tool draws, memory running out caught, and standard
// output's own failure told. The tool's body only says what it makes.
#include "CommandLine.h"
#include "OutOfMemory.h"
#include "StandardOutput.h"
#include "TestHold.h"
#include "platform/FontSubstitutes.h"
#include "platform/OutputStage.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <clocale>
#include <cstdlib>
#include <optional>

namespace korva {

namespace tool_main_detail {
inline const char*& Tool()
{
    static const char* tool = "";
    return tool;
}
// Qt's GUI start-up looks for a sandbox's mark in the user's runtime folder, and where
// XDG_RUNTIME_DIR is not set it says so and makes one in the temporary folder. The tools use no
// runtime folder: what Qt says of it is not theirs to print. Qt's other words are the tool's
// lines like any: they start with its name.
inline void QtWords(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: "))
        && (message.contains(QLatin1String("XDG_RUNTIME_DIR")) || message.contains(QLatin1String("runtime directory"))))
        return;
    ToolComplaint(Tool(), message);
    std::fflush(stderr);
}
} // namespace tool_main_detail

// Runs the tool: body(given, phase) with what the command line asked for; its exit status, or
// `outputFailed` where its status was 0 but standard output could not be written. A tool that
// draws (gui) gets an offscreen Qt application with the program's fonts; Qt takes none of the
// tool's arguments.
template <typename Body>
int RunTool(const TToolLine& line, bool gui, int outputFailed, int argc, char** argv, Body&& body)
{
    HoldStandardDescriptors();
    InstallTestHold();
    const int status = RunOutOfMemoryGuarded(line.tool, [&](TToolPhase& phase) {
        TToolArguments given;
        if (const std::optional<int> done = ReadToolLine(line, argc, argv, given))
            return *done;
        HoldTemporaryFolder();
        tool_main_detail::Tool() = line.tool;
        qInstallMessageHandler(tool_main_detail::QtWords);
        int qtArgc = 1;
        std::optional<QGuiApplication> application;
        if (gui) {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            application.emplace(qtArgc, argv);
            InstallFontSubstitutions();
        }
        std::setlocale(LC_NUMERIC, "C");
        return body(given, phase);
    });
    return StandardOutputWritten(line.tool, status, outputFailed);
}

// A failure of the run: the message on standard error (each line starting with the tool's name),
// then what was written whole before it; the status.
inline int ReportFailure(const TToolLine& line, const TToolPhase& phase, const QString& message, int status)
{
    if (!message.isEmpty())
        ToolComplaint(line.tool, message);
    phase.TellWritten();
    return status;
}

} // namespace korva
