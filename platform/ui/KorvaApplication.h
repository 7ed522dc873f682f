#pragma once
// The application object: an exception that escapes an event handler is shown in the
// exception box and the program goes on, as it did under the old application loop.
// Qt's own frames between here and the handler are not exception-safe: what they hold on
// the way is not cleaned up, so this is a last resort, not a way to report errors.
#include <QApplication>

#include <functional>

namespace korva {

class KorvaApplication : public QApplication {
    Q_OBJECT
public:
    KorvaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs deliver; an exception escaping it goes to the exception box and the result is false.
    static bool Guard(const std::function<bool()>& deliver);
};

} // namespace korva
