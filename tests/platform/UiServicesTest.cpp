// The UI services: filter conversion, the scripted double, the real message boxes and the
// application object that turns escaping exceptions into the exception box.
#include "platform/UiServices.h"
#include "platform/ui/KorvaApplication.h"
#include "platform/ui/QtUiServices.h"
#include "support/ScriptedUiServices.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace korva {
namespace {

// A filter is pairs of description and patterns separated by '|'. For
// "Images|*.bmp;*.jpg|All|*.*", the ';' between patterns becomes a space and "*.*" becomes "*". A
// description that already carries its parenthesised patterns is kept as it is. Empty or unpaired
// input yields "(*)".
TEST(UiServices, FiltersBecomeQtNameFilters)
{
    struct Case {
        const char* filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"Korva document file (*.Korva)|*.Korva", {"Korva document file (*.Korva)"}},
        {"Data file|*.*", {"Data file (*)"}},
        {"Images|*.bmp;*.jpg|All|*.*", {"Images (*.bmp *.jpg)", "All (*)"}},
        {"", {"(*)"}},
        {"Lonely", {"(*)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtNameFilters(QString::fromUtf8(c.filter)), c.expected) << c.filter;
}

// Answers are consumed in the order the dialogs are asked. While the scripted double lives, it is
// the UiServices instance, and the earlier instance is back afterwards.
TEST(ScriptedUiServices, RecordsTextsAndAnswersInOrder)
{
    // Remembers the instance from before the scope, or none, so the restore can be checked at the
    // end.
    UiServices* before = UiServices::HasInstance() ? &UiServices::Instance() : nullptr;
    {
        ScriptedUiServices ui;
        EXPECT_EQ(&UiServices::Instance(), &ui);
        ui.Answer(TModalResult::Yes);
        ui.Answer(TModalResult::NoToAll);
        ui.AnswerFile(QStringLiteral("/tmp/a.Korva"));
        // The second argument is the encoding index to answer, checked as 3 below.
        ui.AnswerFile(QStringLiteral("/tmp/data.txt"), 3);
        ui.AnswerColor(0x00FF00);
        // Consumed by SelectDirectory, which then yields no directory.
        ui.AnswerCancel();

        UiServices& services = UiServices::Instance();
        services.ShowMessage(QStringLiteral("Data file is missing!"));
        EXPECT_EQ(services.MessageBox(QStringLiteral("Save current document?"), QStringLiteral("Korva"),
                      TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel),
            TModalResult::Yes);
        const TMsgDlgButtons all
            = TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel | TMsgDlgBtn::NoToAll | TMsgDlgBtn::YesToAll;
        EXPECT_EQ(services.MessageDlg(QStringLiteral("x already exists. Overwrite?"), TMsgDlgType::Warning, all),
            TModalResult::NoToAll);
        TFileDialogOptions options;
        options.filter = QStringLiteral("Korva document file (*.Korva)|*.Korva");
        EXPECT_EQ(services.OpenFile(options), QStringLiteral("/tmp/a.Korva"));
        // The scripted answer's encoding 3 replaces the default index 0.
        const auto opened = services.OpenFileWithEncoding(options, {"Auto", "A", "B", "C"}, 0);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->fileName, QStringLiteral("/tmp/data.txt"));
        EXPECT_EQ(opened->encoding, 3);
        EXPECT_EQ(services.ChooseColor(0x123456), 0x00FF00);
        EXPECT_EQ(services.SelectDirectory(QStringLiteral("Select destination folder"), QString()), std::nullopt);
        services.ShowException(QStringLiteral("Boom"));
        // All six scripted answers were used up.
        EXPECT_TRUE(ui.ScriptDone());

        // Only message, question and exception texts are collected, four of the eight calls; the
        // file, colour and directory dialogs add none.
        EXPECT_EQ(ui.Texts(),
            (QStringList {"Data file is missing!", "Save current document?", "x already exists. Overwrite?", "Boom"}));
        // Eight calls are recorded, one per service call, in order: ShowMessage, MessageBox,
        // MessageDlg, OpenFile, OpenFileWithEncoding, ChooseColor, SelectDirectory, ShowException.
        // Index 6 is SelectDirectory, whose prompt is kept as the title.
        ASSERT_EQ(ui.Shown().size(), 8u);
        EXPECT_EQ(ui.Shown()[1].title, QStringLiteral("Korva"));
        EXPECT_EQ(ui.Shown()[1].buttons, TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel);
        EXPECT_EQ(ui.Shown()[2].type, TMsgDlgType::Warning);
        EXPECT_EQ(ui.Shown()[3].kind, TUiKind::OpenFile);
        EXPECT_EQ(ui.Shown()[3].file.filter, options.filter);
        EXPECT_EQ(ui.Shown()[6].title, QStringLiteral("Select destination folder"));
        EXPECT_EQ(ui.Shown()[7].kind, TUiKind::Exception);
    }
    EXPECT_EQ(UiServices::HasInstance() ? &UiServices::Instance() : nullptr, before);
}

// Each block must raise exactly one non-fatal failure whose text names the dialog: an empty
// script, an answer that is not among the offered buttons, and an answer of the wrong kind.
TEST(ScriptedUiServices, FailsClearlyOnAnEmptyOrWrongScript)
{
    // With nothing scripted, MessageBox still returns Cancel so the code under test can go on.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUiServices ui;
            EXPECT_EQ(
                ui.MessageBox("Save current document?", "Korva", TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel),
                TModalResult::Cancel);
        },
        "UI script is empty at the message box \"Korva\": \"Save current document?\"");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUiServices ui;
            ui.Answer(TModalResult::Yes);
            ui.MessageDlg("Overwrite?", TMsgDlgType::Warning, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel);
        },
        "is not a button of \"Overwrite?\"");
    // A colour answer offered to an open dialog fails, and the dialog returns no file.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUiServices ui;
            ui.AnswerColor(0);
            EXPECT_EQ(ui.OpenFile({}), std::nullopt);
        },
        "does not fit the open dialog");
}

// Depth follows the nesting of live THourglass objects; the count keeps every one begun.
TEST(ScriptedUiServices, HourglassNests)
{
    ScriptedUiServices ui;
    {
        THourglass outer;
        {
            THourglass inner;
            EXPECT_EQ(ui.HourglassDepth(), 2);
        }
        EXPECT_EQ(ui.HourglassDepth(), 1);
    }
    EXPECT_EQ(ui.HourglassDepth(), 0);
    // Two hourglasses were begun in all, although the depth is back to 0.
    EXPECT_EQ(ui.HourglassCount(), 2);
}

// Clicks the button of the next message box once it is shown, remembering what it showed.
struct BoxSeen {
    // Copied from the box before the click, so the test can read them after the blocking call
    // returns.
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// The zero-delay timer fires once the modal box's own event loop is running. If no modal box is
// active yet, it schedules itself again and keeps polling. seen must outlive the callback.
void ClickWhenShown(QMessageBox::StandardButton button, BoxSeen* seen)
{
    QTimer::singleShot(0, [button, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ClickWhenShown(button, seen);
            return;
        }
        *seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        // The button must be one the box offers; clicking it closes the box and makes the waiting
        // call return its result.
        box->button(button)->click();
    });
}

TEST(QtUiServices, MessageBoxesShowTheirTextAndReturnTheButton)
{
    QtUiServices ui;
    BoxSeen seen;
    // Scheduled before the call, because MessageBox does not return until the box is clicked.
    ClickWhenShown(QMessageBox::No, &seen);
    EXPECT_EQ(ui.MessageBox("Save current document?", "Korva", TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel),
        TModalResult::No);
    EXPECT_EQ(seen.title, QStringLiteral("Korva"));
    EXPECT_EQ(seen.text, QStringLiteral("Save current document?"));
    // MessageBox shows no icon, while MessageDlg below takes both its icon and its title from the
    // Warning type.
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);

    struct Case {
        QMessageBox::StandardButton click;
        TModalResult result;
    };
    const TMsgDlgButtons all
        = TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel | TMsgDlgBtn::NoToAll | TMsgDlgBtn::YesToAll;
    for (const Case& c :
        {Case {QMessageBox::Yes, TModalResult::Yes}, Case {QMessageBox::Cancel, TModalResult::Cancel},
            Case {QMessageBox::NoToAll, TModalResult::NoToAll}, Case {QMessageBox::YesToAll, TModalResult::YesToAll}}) {
        // Each round schedules its own click for the next box.
        ClickWhenShown(c.click, &seen);
        EXPECT_EQ(ui.MessageDlg("f already exists. Overwrite?", TMsgDlgType::Warning, all), c.result);
        EXPECT_EQ(seen.title, QStringLiteral("Warning"));
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
    }

    ClickWhenShown(QMessageBox::Ok, &seen);
    // The exception box is expected to be critical, with Ok as its only button.
    ui.ShowException(QStringLiteral("Boom"));
    EXPECT_EQ(seen.text, QStringLiteral("Boom"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

// Two begins need two ends: the wait cursor stays after the first end and goes only with the
// second.
TEST(QtUiServices, HourglassIsTheOverrideCursorUntilTheLastEnd)
{
    QtUiServices ui;
    ui.BeginHourglass();
    ui.BeginHourglass();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui.EndHourglass();
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    ui.EndHourglass();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ui.EndHourglass(); // one end too many does no harm
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The first User event throws a std::exception, the second throws an int, and later ones are
// handled normally.
class ThrowingWidget : public QWidget {
public:
    int handled = 0;

protected:
    bool event(QEvent* event) override
    {
        // Other events go to the normal handling, so the widget works as an ordinary widget.
        if (event->type() != QEvent::User)
            return QWidget::event(event);
        ++handled;
        if (handled == 1)
            throw std::runtime_error("'x.txt' is not a valid integer value");
        if (handled == 2)
            throw 42;
        return true;
    }
};

// The handler's exception reaches the application object's notify, as it does in the program
// (the test main runs under that application object).
TEST(KorvaApplication, ExceptionFromAnEventHandlerGoesToTheExceptionBox)
{
    ScriptedUiServices ui;
    ThrowingWidget widget;
    // sendEvent dispatches at once through the application object's notify, where the exception
    // lands.
    const auto send = [&] {
        QEvent event(QEvent::User);
        return QCoreApplication::sendEvent(&widget, &event);
    };
    // Each throwing delivery reports the event as not handled and shows one exception box.
    EXPECT_FALSE(send());
    EXPECT_FALSE(send());
    EXPECT_TRUE(send()); // the widget still takes events
    EXPECT_EQ(widget.handled, 3);
    ASSERT_EQ(ui.Shown().size(), 2u);
    EXPECT_EQ(ui.Shown()[0].kind, TUiKind::Exception);
    // The int carries no message, so its exception box is shown with empty text.
    EXPECT_EQ(ui.Texts(), (QStringList {"'x.txt' is not a valid integer value", ""}));

    // The application goes on: its event loop still runs.
    bool fired = false;
    // A timer firing proves that the event loop still processes events after both exceptions.
    QTimer::singleShot(0, [&] { fired = true; });
    QTRY_VERIFY_WITH_TIMEOUT(fired, 2000);
    EXPECT_TRUE(fired);
}

} // namespace
} // namespace korva
