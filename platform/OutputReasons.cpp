/*
 * Turns recorded write failures and refused names into sentence endings, and joins them onto whole
 * messages. ErrorText and WriteErrorText give an error in words, FailureText prefers the reason
 * recorded with a failure over its error, RefusalText gives each refusal reason its words, and
 * WithReason joins a message to its reason for the two message builders at the end.
 */
#include "platform/OutputReasons.h"

#include "platform/FileNames.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace korva {

QString ErrorText(int error)
{
    // The system's text begins with a capital; lowering it lets the text follow a colon
    // mid-sentence, as in "no space left on device".
    QString text = QString::fromLocal8Bit(::strerror(error));
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

QString WriteErrorText(int error)
{
    // Errors a user can act on get plain words; every other error falls back to the system's own
    // text.
    switch (error) {
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    case EROFS:
        return QStringLiteral("the disk is read-only");
    case EFBIG:
        return QStringLiteral("the file grows too large");
    case EPIPE:
        return QStringLiteral("nothing reads the pipe any more");
    default:
        return ErrorText(error);
    }
}

QString FailureText(const OutputFailure& failure)
{
    if (!failure.Failed())
        return QString();
    // A recorded reason wins over the error. If neither is set, Failed() has already returned an
    // empty text above.
    QString text = !failure.why.isEmpty() ? failure.why : WriteErrorText(failure.error != 0 ? failure.error : EIO);
    // Set only for a file written in place that could not get its old content back.
    if (failure.incomplete)
        text += QStringLiteral("; the file is left incomplete");
    return text;
}

QString RefusalText(OutputTarget::Reason reason)
{
    switch (reason) {
    // None has no words, and SystemError gets its words from the error in the OutputTarget
    // overload, so both give an empty text here.
    case OutputTarget::None:
    case OutputTarget::SystemError:
        break;
    case OutputTarget::BadName:
        return QStringLiteral("the name names no file");
    case OutputTarget::NoFolder:
        return QStringLiteral("its folder cannot be reached");
    case OutputTarget::PlantedLink:
        return QStringLiteral("its name leads through a link that another user made in a shared folder");
    case OutputTarget::ForeignLink:
        return QStringLiteral("it is a link to a file of another user");
    case OutputTarget::DanglingLink:
        return QStringLiteral("it is a link to nothing");
    case OutputTarget::TooManyLinks:
        return QStringLiteral("its name leads through too many links");
    case OutputTarget::Folder:
        return QStringLiteral("it is a folder");
    case OutputTarget::Fifo:
        return QStringLiteral("it is a FIFO");
    case OutputTarget::Socket:
        return QStringLiteral("it is a socket");
    case OutputTarget::Device:
        return QStringLiteral("it is a device");
    case OutputTarget::ReadOnly:
        return QStringLiteral("it is read-only");
    case OutputTarget::NotOpen:
        return QStringLiteral("its descriptor is not open");
    case OutputTarget::NotWritable:
        return QStringLiteral("its descriptor is not open for writing");
    case OutputTarget::NotGiven:
        return QStringLiteral("its descriptor is one Korva opened itself, not one it was given");
    case OutputTarget::SharedForeignFile:
        return QStringLiteral("it is another user's file in a shared folder");
    case OutputTarget::Immutable:
        return QStringLiteral("it is marked as never to be changed");
    case OutputTarget::Replaced:
        return QStringLiteral("it was replaced by a link after it was checked");
    }
    return QString();
}

QString RefusalText(const OutputTarget& target)
{
    // Only the target knows its error, so the system's text stands in for a reason.
    if (target.reason == OutputTarget::SystemError)
        return ErrorText(target.error);
    // A folder that is not there is not one that cannot be entered.
    if (target.reason == OutputTarget::NoFolder && target.error == ENOENT)
        return QStringLiteral("its folder does not exist");
    // The folder may not be entered: the reason is followed by the system's text, as in "its
    // folder cannot be reached: permission denied".
    if (target.reason == OutputTarget::NoFolder && target.error == EACCES)
        return RefusalText(target.reason) + QStringLiteral(": ") + ErrorText(target.error);
    return RefusalText(target.reason);
}

QString WithReason(const QString& message, const QString& why)
{
    if (why.isEmpty())
        return message;
    QString text = message;
    // For example, "Cannot write the file "a"." and "it is read-only" give "Cannot write the file
    // "a": it is read-only.", with exactly one full stop.
    if (text.endsWith(u'.'))
        text.chop(1);
    return text + QStringLiteral(": ") + why + u'.';
}

QString CannotWriteFileMessage(const QString& path, const QString& why)
{
    return WithReason(
        QStringLiteral("Cannot write the file \"%1\".").arg(ShownName(QDir::toNativeSeparators(path))), why);
}

QString CannotPrintToFileMessage(const QString& path, const QString& why)
{
    return WithReason(
        QStringLiteral("Print error: cannot write the file \"%1\".").arg(ShownName(QDir::toNativeSeparators(path))),
        why);
}

} // namespace korva
