// Every dialog and card shows its texts whole: its title fits its width, and no label, button,
// box, group title or combo entry is cut by its control or by the window around it; and every
// control lies inside the control that holds it, clear of its neighbours.
#include "app/DocumentFile.h"
#include "dialogs/ui/TForm12.h"
#include "dialogs/ui/TForm13.h"
#include "dialogs/ui/TForm2.h"
#include "dialogs/ui/TForm21.h"
#include "dialogs/ui/TForm3.h"
#include "dialogs/ui/TForm4.h"
#include "dialogs/ui/TForm6.h"
#include "loader/RKorvaDataLoader.h"
#include "loader/ui/TForm7.h"
#include "output/ui/CompressorDialog.h"
#include "output/ui/TForm17.h"
#include "output/ui/TForm19.h"
#include "output/ui/TForm20.h"
#include "output/ui/TForm22.h"
#include "output/ui/TForm18.h"
#include "output/ui/TForm23.h"
#include "output/WebSite.h"
#include "platform/Registry.h"
#include "platform/ui/DialogControls.h"
#include "support/DialogLayout.h"
#include "support/FakeKorvaHost.h"
#include "support/ImportedExample.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QNetworkProxy>
#include <QPrinter>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korva {
namespace {

// Room a window title needs beside its text: the window's icon, its close button and margins;
// a title bar without buttons needs the margins only.
constexpr int kTitleBarRoom = 96;
constexpr int kBareTitleBarRoom = 16;

int TitleBarRoom(const QWidget* window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    const bool bare = flags.testFlag(Qt::CustomizeWindowHint) && !flags.testFlag(Qt::WindowSystemMenuHint)
        && !flags.testFlag(Qt::WindowCloseButtonHint);
    return bare ? kBareTitleBarRoom : kTitleBarRoom;
}

int TextWidth(const QWidget* w, const QString& text)
{
    QString plain = text;
    plain.remove(u'&');
    return w->fontMetrics().horizontalAdvance(plain);
}

// The width a control needs to show its text whole; 0 for controls without a text of their own.
int NeededWidth(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText
            || label->text().contains(u'<'))
            return 0;
        return label->sizeHint().width();
    }
    if (auto* push = qobject_cast<QPushButton*>(w)) {
        if (push->text().isEmpty())
            return 0;
        // Not the style's minimum button width: only the text and the button's frame.
        const QStyle* style = push->style();
        return TextWidth(push, push->text()) + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push)
            + (push->icon().isNull() ? 0 : push->iconSize().width() + 4);
    }
    if (auto* tool = qobject_cast<QToolButton*>(w))
        return tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly ? 0 : TextWidth(tool, tool->text()) + 4;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) // check boxes and radio buttons
        return button->text().isEmpty() ? 0 : button->sizeHint().width();
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (group->title().isEmpty())
            return 0;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        return label.left() + TextWidth(group, group->title()) + 4;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (qobject_cast<TOwnerDrawComboBox*>(combo))
            return 0; // drawn samples, not texts
        int text = 0;
        if (combo->isEditable())
            text = TextWidth(combo, combo->currentText()); // a font list: the chosen face
        else
            for (int i = 0; i < combo->count(); ++i)
                text = std::max(text, TextWidth(combo, combo->itemText(i)));
        if (text == 0)
            return 0;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect field
            = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        return combo->width() - field.width() + text + 2;
    }
    return 0;
}

// What does not fit in the window: one line per control.
QStringList Misfits(QWidget* window)
{
    QStringList found;
    const int title = QFontMetrics(QApplication::font()).horizontalAdvance(window->windowTitle()) + TitleBarRoom(window);
    if (!window->windowTitle().isEmpty() && window->width() < title)
        found << QStringLiteral("title \"%1\": %2 < %3").arg(window->windowTitle()).arg(window->width()).arg(title);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->parentWidget() || !w->isVisibleTo(window))
            continue;
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        const int needed = NeededWidth(w);
        if (needed > w->width())
            found << QStringLiteral("%1 \"%2\": %3 < %4")
                         .arg(name,
                             qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                                 : qobject_cast<QLabel*>(w)   ? qobject_cast<QLabel*>(w)->text()
                                 : qobject_cast<QGroupBox*>(w) ? qobject_cast<QGroupBox*>(w)->title()
                                 : qobject_cast<QComboBox*>(w) ? qobject_cast<QComboBox*>(w)->currentText()
                                                                : QString())
                         .arg(w->width())
                         .arg(needed);
        // A control with a text lies inside the control that holds it.
        if (needed > 0 && !w->parentWidget()->rect().contains(w->geometry()))
            found << QStringLiteral("%1 outside its parent").arg(name);
    }
    return found;
}

// Runs check on the modal window that open shows, then closes it.
void OnModal(const std::function<void()>& open, const std::function<void(QWidget*)>& check)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        seen = true;
        check(window);
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    });
    open();
    EXPECT_TRUE(seen);
}

using Example = ImportedExample;

// The main window as the data loader dialog sees it: nothing loaded yet.
class LoaderHost : public TDataLoaderHost {
public:
    KorvaDocument document;
    QString folder;
    KorvaDocument& Document() override { return document; }
    bool HasFrameSettings() const override { return false; }
    void DropFrameSettings() override { }
    bool DataLoaded() const override { return false; }
    void SetDataLoaded(bool) override { }
    void DropData() override { }
    int ScalarCount() const override { return 0; }
    SScalarTable ScalarInfo(int) const override { return {}; }
    bool RedrawRequest() const override { return false; }
    void SetRedrawRequest(bool) override { }
    bool ImportBlocked() const override { return false; }
    void StartDialogImport(const QString&, int, const QStringList&, LoaderProgress*, TImportDialog&) override { }
    void CancelImport() override { }
    QString UserFolder() const override { return folder; }
};

struct FitCase {
    const char* name;
    std::function<void(const std::function<void(QWidget*)>&)> open;
};

class DialogTextFit : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScopedEnvironmentVariable configHome {"XDG_CONFIG_HOME", dir.path().toLocal8Bit()};
    ScriptedUiServices ui;
};

TEST_F(DialogTextFit, EveryDialogAndCardShowsItsTextsWhole)
{
    Example normal("normal.Korva");
    Example contour("contour-grid.Korva");
    Example parametric("parametric.Korva");
    normal.host.selected = {SSelectedScalar {QStringLiteral("Temperature"), 0}, SSelectedScalar {QStringLiteral("Growth"), 1}};
    // The update check asks a closed port on this machine, so it ends at once without a network.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    Registry registry(false);
    ASSERT_TRUE(registry.OpenKey("Software\\Tamir\\Korva", true));
    ASSERT_TRUE(registry.WriteString(kUpdateSiteValue, QStringLiteral("http://127.0.0.1:9/")));
    QPrinter printer;
    LoaderHost loaderHost;
    loaderHost.folder = dir.path() + QStringLiteral("/Korva/");
    const auto modal = [](std::function<void()> open) {
        return [open](const std::function<void(QWidget*)>& check) { OnModal(open, check); };
    };
    // A dialog opened from a modal dialog's button, checked while both are open.
    const auto nested = [](std::function<void()> open, std::function<void(QWidget*)> press) {
        return [open, press](const std::function<void(QWidget*)>& check) {
            OnModal(open, [&](QWidget* outer) { OnModal([&] { press(outer); }, check); });
        };
    };

    const FitCase cases[] = {
        {"Frame Settings, each card",
            [&](const std::function<void(QWidget*)>& check) {
                for (Example* example : {&normal, &parametric, &contour})
                    OnModal([&] { ShowFrameSettings(nullptr, example->host); },
                        [&](QWidget* window) {
                            auto* form = qobject_cast<TForm2*>(window);
                            ASSERT_NE(form, nullptr);
                            for (int card = 0; card < 3; ++card) {
                                form->CardPanel1->SetActiveCardIndex(card);
                                check(window);
                            }
                        });
            }},
        {"Select variable(s)", modal([&] { ShowVariablePicker(nullptr, normal.host); })},
        {"Data", modal([&] { ShowDataDialog(nullptr, contour.host); })},
        {"Axis scale", modal([&] {
             SGraphSetting& g = normal.host.frames[0].graph;
             ShowAxisScale(nullptr, normal.host, kHorizontalAxisMode, &g, &g.horizontalAxis);
         })},
        {"Contour values", modal([&] { ShowContourValuesDialog(nullptr, contour.host, contour.host.frames[0].contour, 0); })},
        {"Contour area", modal([&] { ShowContourAreaDialog(nullptr, contour.host, contour.host.frames[0].contour, {}); })},
        {"Selection editor", modal([&] {
             ShowSelectionEditor(nullptr, normal.store.get(), normal.host.frames, 0, 0, 2);
         })},
        {"Export", modal([&] { ShowExportDialog(nullptr, normal.host); })},
        {"Text export", modal([&] { ShowTextExportDialog(nullptr, normal.host); })},
        {"Preference", modal([&] {
             // Face names of the bundled font families, as a user picks them.
             const char* faces[4] = {"DejaVu Sans Mono", "Liberation Serif", "IPAPMincho", "IPAGothic"};
             for (int k = 0; k < 4; ++k)
                 normal.host.tables.PlotFont[k].faceName = QString::fromLatin1(faces[k]);
             ShowPreferenceDialog(nullptr, normal.host);
         })},
        {"About", modal([] { ShowAboutBox(nullptr); })},
        {"Print", modal([&] { ShowPrintDialog(nullptr, normal.host, printer); })},
        {"Check update", modal([] { ShowCheckUpdate(nullptr); })},
        {"Release note", nested([] { ShowCheckUpdate(nullptr); },
                             [](QWidget* w) { qobject_cast<TForm23*>(w)->SpeedButton2->click(); })},
        {"Compressor", modal([] {
             TCompressorDialog dialog(nullptr);
             dialog.exec();
         })},
        {"Data loader", modal([&] { ShowDataLoaderDialog(nullptr, loaderHost); })},
        {"Get format", nested([&] { ShowDataLoaderDialog(nullptr, loaderHost); },
                           [](QWidget* w) { qobject_cast<TForm7*>(w)->Button3->click(); })},
        {"Save format", nested([&] { ShowDataLoaderDialog(nullptr, loaderHost); },
                            [](QWidget* w) { qobject_cast<TForm7*>(w)->Button4->click(); })},
        {"Format library", nested([&] { ShowDataLoaderDialog(nullptr, loaderHost); },
                               [](QWidget* w) { qobject_cast<TForm7*>(w)->Button6->click(); })},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        int checked = 0;
        c.open([&](QWidget* window) {
            ++checked;
            const QStringList misfits = Misfits(window) + testing::LayoutFaults(window);
            EXPECT_TRUE(misfits.isEmpty()) << window->windowTitle().toStdString() << ":\n"
                                           << misfits.join(u'\n').toStdString();
        });
        EXPECT_GT(checked, 0);
    }
}

} // namespace
} // namespace korva
