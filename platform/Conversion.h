#pragma once
// Number conversions that raise on bad text, for dialog handlers that stop at the first field
// that does not convert. The handler's caller catches the error and shows it in the exception
// box (RunHandler), so the dialog stays open and nothing after the failing field happens.
#include <QString>

#include <functional>
#include <stdexcept>

namespace korva {

class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString Message() const { return QString::fromStdString(what()); }
};

// Strict conversions (NumberText); a text that does not convert raises EConvertError with
// "'<text>' is not a valid floating point value" or "... integer value".
double StrToFloat(const QString& text);
int StrToInt(const QString& text);

// Runs a handler; an exception that escapes it goes to the exception box of the installed UI
// services and the program goes on. True when the handler ran to its end.
bool RunHandler(const std::function<void()>& handler);

} // namespace korva
