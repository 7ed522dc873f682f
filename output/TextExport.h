#pragma once
// Tagged text export of frame settings: one UTF-8 file per frame with the numbers the frame
// plots, in nested "<word argument>" ... "</word>" blocks. The writers read the data store
// only through the page builders' query interfaces, so they run without a window (the export
// dialog, korva-render and the tests call them alike).
#include "plots/BuildContext.h"
#include "plots/ContourPages.h"
#include "platform/OutputTarget.h"
#include "plots/RFrameSetting.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace korva {

class TextFileWriter;

// Results of the writers.
inline constexpr int kTextWritten = 0;
// The frame's data could not be gathered (for a contour frame: at least one layer).
inline constexpr int kTextFrameFailed = 1;
// The file could not be created or written.
inline constexpr int kTextCannotWrite = 2;

// What the writers read besides the frame: the store's queries and the variables' names.
struct TTextExportSource {
    const TPageStore* graphStore = nullptr;
    const TContourStore* contourStore = nullptr;
    std::function<QString(int)> scalarName;
};

// The file of frame frameIndex (from 0): the document path without its extension, then
// "_Frame-", the frame number from 1 and ".TXT". An untitled document gives a bare name.
QString TextExportFileName(const QString& documentFile, int frameIndex);

// Writes level x 2 blanks and the text as one line.
void IndentWrite(TextFileWriter& writer, const QString& text, int level);

// A selection's tag label in a normal frame: "t= 1.00000E+00" for one fixed parameter,
// "( 1.500E+00,-2.000E+00)" for two or more or for an element's centre.
QString SelectionLabel(int selectionParameters, const RParam& point);

// Each writer answers kTextWritten, kTextFrameFailed or kTextCannotWrite; with the last, why
// (when given) receives the reason, as the end of a sentence ("it is read-only").
int TextNormalGraph(
    const TOutputName& name, const SGraphSetting& graph, const TTextExportSource& source, QString* why = nullptr);
int TextParametricPlot(
    const TOutputName& name, const SParamPlotSetting& plot, const TTextExportSource& source, QString* why = nullptr);
// One layer (selection) of a contour and vector frame into an open writer. On failure nothing
// of the layer is written and level keeps its entry value.
int TextContourVector(
    TextFileWriter& writer, const SContourSetting& contour, int selection, int& level, const TTextExportSource& source);
// A whole contour and vector frame: one layer per selection (one when it has none). When a
// layer fails the result is kTextFrameFailed and no file is written.
int TextContourFrame(
    const TOutputName& name, const SContourSetting& contour, const TTextExportSource& source, QString* why = nullptr);
// The writer for the frame's kind.
int TextExportFrame(
    const TOutputName& name, const RFrameSetting& frame, const TTextExportSource& source, QString* why = nullptr);

// Where "Open text file" looks for a program: the desktop's opener (its path, empty when it is
// not installed) and what the variables VISUAL and EDITOR say.
struct TTextEditorSettings {
    QString xdgOpen, visual, editor;
};
TTextEditorSettings TextEditorSettings();

// Programs to try, in order, to show a text file in the user's editor: the desktop's default
// (xdg-open, when found), then $VISUAL and $EDITOR (split into program and arguments). Each
// entry is a program followed by its arguments, the path always one argument of its own.
QList<QStringList> TextEditorCommands(
    const QString& path, const QString& xdgOpen, const QString& visual, const QString& editor);
// Starts the first of them that can be started, detached; false when none could.
bool OpenInTextEditor(const QString& path);

} // namespace korva
