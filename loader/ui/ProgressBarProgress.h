#pragma once
// An import's progress shown on a progress bar. The interpreter moves it from the loader
// thread; every change is made on the user-interface thread through the synchronous call.
#include "loader/LoaderProgress.h"

#include <QPointer>
#include <QProgressBar>

namespace korva {

class TProgressBarProgress final : public LoaderProgress {
public:
    explicit TProgressBarProgress(QProgressBar* bar)
        : bar_(bar)
    {
    }

    void SetRange(int minimum, int maximum) override;
    void SetPosition(int position) override;
    void SetVisible(bool visible) override;

private:
    QPointer<QProgressBar> bar_; // read on the user-interface thread only
};

} // namespace korva
