#pragma once
// Paths as documents store them: both '/' and '\' separate levels on reading, a leading
// separator or a drive letter ("C:") makes a path rooted, and paths are written with '/'.
// Also the user's and the program's folders and opening a file or web address with the
// desktop's default application.
#include <QString>
#include <QUrl>

#include <functional>

namespace korva {

bool IsRootedPath(const QString& path);

// The folder part of path up to and including its last separator; empty when it has none.
QString ExtractFilePath(const QString& path);

// folder combined with relative, "." and ".." levels resolved (".." never climbs above the
// root), written with '/'. A rooted relative replaces the folder.
QString CombinePath(const QString& folder, const QString& relative);

// The path of toFile relative to the folder of fromFile ("./data.txt", "../in/data.txt"),
// written with '/'. False when there is none: a path is empty, or the two do not share their
// root (other drives, or one rooted and the other not).
bool RelativePathFrom(const QString& fromFile, const QString& toFile, QString& relative);

// The user's documents folder followed by "Korva/"; empty when there is no documents folder.
QString UserFolder();
// The folder of the program's executable, with a trailing '/'.
QString ProgramFolder();

// Why the desktop did not open a target: no program is set up for its kind, or the launcher or
// the program failed.
enum class ShellOpenFailure { NoProgram, Failed };

// Hands a file (as a file: URL) or a web address to the desktop; true when it was handed over.
// onFailure runs later, on the calling thread's event loop, when the desktop reports that it could
// not open it. Neither the launcher nor what it starts writes to the program's own output.
using ShellLauncher = std::function<bool(const QUrl& target, std::function<void(ShellOpenFailure)> onFailure)>;
// Replaces what ShellOpenFile and ShellOpenUrl hand their targets to (tests record them instead
// of opening); an empty launcher restores the desktop's. Returns the launcher it replaces.
ShellLauncher ReplaceShellLauncher(ShellLauncher launcher);

// Opens an existing file with the desktop's default application; false when the file does
// not exist or no launcher could be started. When the launcher starts but later reports that it
// could not open the file, onLauncherFailure runs on the calling thread's event loop.
bool ShellOpenFile(const QString& path, std::function<void(ShellOpenFailure)> onLauncherFailure = {});
// Opens an http or https address in the web browser; false for any other address or when no
// launcher could be started; onLauncherFailure as above.
bool ShellOpenUrl(const QString& address, std::function<void(ShellOpenFailure)> onLauncherFailure = {});

} // namespace korva
