#pragma once
// What the tools print is theirs alone: standard error holds the tools' own lines and Qt's words
// but those on a runtime folder, which the tools do not use.
#include <QString>
#include <QtGlobal>

namespace korva {

namespace command_line_detail {
inline QtMessageHandler& Forward()
{
    static QtMessageHandler forward = nullptr;
    return forward;
}
// Qt's GUI start-up looks for a sandbox's mark in the user's runtime folder, and where
// XDG_RUNTIME_DIR is not set it says so and makes one in the temporary folder. The tools use no
// runtime folder: what Qt says of it is not theirs to print.
inline void DropRuntimeFolderWords(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: "))
        && (message.contains(QLatin1String("XDG_RUNTIME_DIR")) || message.contains(QLatin1String("runtime directory"))))
        return;
    if (Forward() != nullptr)
        Forward()(type, context, message);
}
} // namespace command_line_detail

// To be called before the tool's Qt application is made: standard error then holds only the
// tool's own lines, and every other word of Qt's.
inline void DropQtRuntimeFolderWords()
{
    command_line_detail::Forward() = qInstallMessageHandler(command_line_detail::DropRuntimeFolderWords);
}

} // namespace korva
