/*
 * Wraps the TryStr parsers so that failure throws EConvertError. RunHandler reports any
 * std::exception through UiServices and returns whether the handler finished.
 */
#include "platform/Conversion.h"

#include "platform/NumberText.h"
#include "platform/UiServices.h"

namespace korva {

double StrToFloat(const QString& text)
{
    double value = 0.0;
    if (!TryStrToFloat(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

int StrToInt(const QString& text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

bool RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        UiServices::Instance().ShowException(QString::fromStdString(e.what()));
    }
    return false;
}

} // namespace korva
