#include "platform/ui/KorvaApplication.h"

#include "platform/UiServices.h"

#include <exception>

namespace korva {

KorvaApplication::KorvaApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool KorvaApplication::notify(QObject* receiver, QEvent* event)
{
    return Guard([&] { return QApplication::notify(receiver, event); });
}

bool KorvaApplication::Guard(const std::function<bool()>& deliver)
{
    QString message;
    try {
        return deliver();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        // Anything else is shown with an empty text, as the old loop did.
    }
    UiServices::Instance().ShowException(message);
    return false;
}

} // namespace korva
