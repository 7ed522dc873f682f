/*
 * Each setter hands its change to TThread::Synchronize and waits for it, so the by-reference
 * captures stay valid; once the bar is destroyed the QPointer is null and the change is skipped.
 */
#include "loader/ui/ProgressBarProgress.h"

#include "platform/Thread.h"

namespace korva {

void TProgressBarProgress::SetRange(int minimum, int maximum)
{
    TThread::Synchronize([&] {
        if (bar_)
            bar_->setRange(minimum, maximum);
    });
}

void TProgressBarProgress::SetPosition(int position)
{
    TThread::Synchronize([&] {
        if (bar_)
            bar_->setValue(position);
    });
}

void TProgressBarProgress::SetVisible(bool visible)
{
    TThread::Synchronize([&] {
        if (bar_)
            bar_->setVisible(visible);
    });
}

} // namespace korva
