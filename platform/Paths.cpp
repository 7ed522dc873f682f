#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <atomic>

namespace korva {

namespace {

bool IsSeparator(QChar c) { return c == u'/' || c == u'\\'; }

bool HasDrive(const QString& path)
{
    return path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128;
}

// A path taken apart: its root ("", "/", "C:" or "C:/") and its levels, "." and ".." resolved.
// Leading ".." levels of a path without a root are kept: they cannot be resolved.
struct SplitPath {
    QString root;
    QStringList levels;
};

SplitPath Split(const QString& path)
{
    SplitPath result;
    QString rest = path;
    if (HasDrive(rest)) {
        result.root = rest.left(2).toUpper();
        rest = rest.mid(2);
    }
    if (!rest.isEmpty() && IsSeparator(rest[0]))
        result.root += u'/';
    QString normal = rest;
    normal.replace(u'\\', u'/');
    for (const QString& level : normal.split(u'/', Qt::SkipEmptyParts)) {
        if (level == u".")
            continue;
        if (level == u"..") {
            if (!result.levels.isEmpty() && result.levels.last() != u"..")
                result.levels.removeLast();
            else if (result.root.isEmpty())
                result.levels.append(level);
            continue;
        }
        result.levels.append(level);
    }
    return result;
}

QString Join(const SplitPath& split, bool trailingSeparator)
{
    QString result = split.root + split.levels.join(u'/');
    if (trailingSeparator && !split.levels.isEmpty())
        result += u'/';
    return result;
}

} // namespace

bool IsRootedPath(const QString& path) { return (!path.isEmpty() && IsSeparator(path[0])) || HasDrive(path); }

QString ExtractFilePath(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (IsSeparator(path[i]) || (i == 1 && HasDrive(path)))
            return path.left(i + 1);
    }
    return {};
}

QString CombinePath(const QString& folder, const QString& relative)
{
    const QString& whole = IsRootedPath(relative) || folder.isEmpty()
        ? relative
        : (relative.isEmpty() ? folder : folder + u'/' + relative);
    const bool trailing = !whole.isEmpty() && IsSeparator(whole.back());
    return Join(Split(whole), trailing);
}

bool RelativePathFrom(const QString& fromFile, const QString& toFile, QString& relative)
{
    if (fromFile.isEmpty() || toFile.isEmpty())
        return false;
    SplitPath from = Split(fromFile);
    const SplitPath to = Split(toFile);
    if (from.root != to.root || from.levels.isEmpty() || to.levels.isEmpty())
        return false;
    from.levels.removeLast(); // the file's own name: the folder is what counts
    qsizetype common = 0;
    while (common < from.levels.size() && common < to.levels.size() - 1 && from.levels[common] == to.levels[common])
        ++common;
    // Levels of the folder that cannot be climbed out of by name.
    for (qsizetype i = common; i < from.levels.size(); ++i) {
        if (from.levels[i] == u"..")
            return false;
    }
    QStringList parts;
    for (qsizetype i = common; i < from.levels.size(); ++i)
        parts.append(QStringLiteral(".."));
    if (parts.isEmpty())
        parts.append(QStringLiteral("."));
    for (qsizetype i = common; i < to.levels.size(); ++i)
        parts.append(to.levels[i]);
    relative = parts.join(u'/');
    return true;
}

QString UserFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return {};
    return documents + QStringLiteral("/Korva/");
}

QString ProgramFolder() { return QCoreApplication::applicationDirPath() + u'/'; }

namespace {

// The handler Qt's messages went to before a quiet call, and whether this thread is in one.
std::atomic<QtMessageHandler> outerMessageHandler {nullptr};
thread_local bool quietCall = false;

void QuietMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (quietCall)
        return;
    if (const QtMessageHandler outer = outerMessageHandler.load())
        outer(type, context, text);
}

// Qt's own desktop services, where there is no launcher of their own: where they find none either,
// Qt's word on it would go to standard error, and the caller tells the user instead.
bool OpenWithDesktopServices(const QUrl& target)
{
    quietCall = true;
    outerMessageHandler = qInstallMessageHandler(QuietMessageHandler);
    const bool opened = QDesktopServices::openUrl(target);
    qInstallMessageHandler(outerMessageHandler.load());
    quietCall = false;
    return opened;
}

// xdg-open's exit status when no program is set up to open the target ("a required tool could
// not be found").
constexpr int kXdgOpenNoTool = 3;

// Starting the desktop's launcher proves nothing: it tells whether anything opened only by its
// exit status, which can come long after (a browser it starts may keep it running), so the
// answer is waited for in the event loop. A launcher still running when Korva ends is left
// running: ending it could take the user's browser with it. Its output and that of what it
// starts are not the program's: the user hears of a failure from the caller.
bool OpenWithXdgOpen(const QUrl& target, std::function<void(ShellOpenFailure)> onFailure)
{
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty())
        return OpenWithDesktopServices(target);
    auto* process = new QProcess;
    process->setProgram(launcher);
    process->setArguments({target.isLocalFile() ? target.toLocalFile() : target.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, onFailure](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash also ends in finished()
        if (onFailure)
            onFailure(ShellOpenFailure::Failed);
        process->deleteLater();
    });
    QObject::connect(
        process, &QProcess::finished, process, [process, onFailure](int exitCode, QProcess::ExitStatus status) {
            const bool normal = status == QProcess::NormalExit;
            if ((!normal || exitCode != 0) && onFailure)
                onFailure(normal && exitCode == kXdgOpenNoTool ? ShellOpenFailure::NoProgram : ShellOpenFailure::Failed);
            process->deleteLater();
        });
    process->start();
    return true;
}

ShellLauncher& CurrentLauncher()
{
    static ShellLauncher launcher = OpenWithXdgOpen;
    return launcher;
}

} // namespace

ShellLauncher ReplaceShellLauncher(ShellLauncher launcher)
{
    ShellLauncher previous = std::move(CurrentLauncher());
    CurrentLauncher() = launcher ? std::move(launcher) : ShellLauncher(OpenWithXdgOpen);
    return previous;
}

bool ShellOpenFile(const QString& path, std::function<void(ShellOpenFailure)> onLauncherFailure)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    return CurrentLauncher()(QUrl::fromLocalFile(info.absoluteFilePath()), std::move(onLauncherFailure));
}

bool ShellOpenUrl(const QString& address, std::function<void(ShellOpenFailure)> onLauncherFailure)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return false;
    return CurrentLauncher()(url, std::move(onLauncherFailure));
}

} // namespace korva
