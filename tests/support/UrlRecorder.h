#pragma once
// Records the files and web addresses the program hands to the desktop instead of opening
// them, for its lifetime; targets of other schemes go on to the launcher it replaced.
#include "platform/Paths.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace korva {

class UrlRecorder {
public:
    explicit UrlRecorder(QStringList schemes = {QStringLiteral("http"), QStringLiteral("https")})
        : schemes_(std::move(schemes))
    {
        previous_ = ReplaceShellLauncher([this](const QUrl& target, std::function<void(ShellOpenFailure)> onFailure) {
            if (!schemes_.contains(target.scheme().toLower()))
                return previous_(target, std::move(onFailure));
            urls.append(target);
            return true;
        });
    }
    ~UrlRecorder() { ReplaceShellLauncher(std::move(previous_)); }
    UrlRecorder(const UrlRecorder&) = delete;
    UrlRecorder& operator=(const UrlRecorder&) = delete;

    QList<QUrl> urls;

private:
    QStringList schemes_;
    ShellLauncher previous_;
};

} // namespace korva
