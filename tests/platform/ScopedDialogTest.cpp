// A modal dialog held for one scope: its instance pointer points at it while the scope lasts,
// and it is destroyed, then the pointer cleared, however the scope ends.
#include "platform/ui/ScopedDialog.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace korva {
namespace {

// Records what its instance pointer read when it was destroyed.
class ProbeDialog : public QDialog {
public:
    ProbeDialog(QWidget* owner, ProbeDialog*& instance, ProbeDialog** seenAtDestruction)
        : QDialog(owner)
        , instance_(instance)
        , seen_(seenAtDestruction)
    {
    }
    ~ProbeDialog() override { *seen_ = instance_; }

private:
    ProbeDialog*& instance_;
    ProbeDialog** seen_;
};

TEST(ScopedDialog, RunsModallyThroughItsInstanceAndGoesBeforeTheInstanceIsCleared)
{
    QWidget owner;
    ProbeDialog* instance = nullptr;
    ProbeDialog* seen = nullptr;
    ProbeDialog* shown = nullptr;
    int result = -1;
    {
        TScopedDialog<ProbeDialog> dialog(instance, &owner, instance, &seen);
        EXPECT_EQ(instance, &*dialog);
        EXPECT_EQ(dialog->parentWidget(), &owner);
        QTimer::singleShot(0, [&] {
            shown = instance;
            instance->accept();
        });
        result = dialog.Exec();
    }
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(seen, shown) << "the dialog is destroyed while its instance still names it";
    EXPECT_EQ(instance, nullptr);
    EXPECT_TRUE(owner.children().isEmpty());
}

TEST(ScopedDialog, AnExceptionDestroysTheDialogAndClearsItsInstance)
{
    QWidget owner;
    ProbeDialog* instance = nullptr;
    ProbeDialog* seen = nullptr;
    QPointer<ProbeDialog> watch;
    EXPECT_THROW(
        {
            TScopedDialog<ProbeDialog> dialog(instance, &owner, instance, &seen);
            watch = &*dialog;
            throw std::runtime_error("while the dialog was open");
        },
        std::runtime_error);
    EXPECT_TRUE(watch.isNull());
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(instance, nullptr);

    // An instance that names another dialog by then is left alone.
    ProbeDialog other(nullptr, instance, &seen);
    {
        TScopedDialog<ProbeDialog> dialog(instance, &owner, instance, &seen);
        instance = &other;
    }
    EXPECT_EQ(instance, &other);
}

} // namespace
} // namespace korva
