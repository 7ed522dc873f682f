// Every dialog and card shows its texts whole: its title fits its width, and no label, button,
// box, group title or combo entry is cut by its control or by the window around it; and every
// control lies inside the control that holds it, clear of its neighbours.
#include "DialogTextFit.h"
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
#include "output/ExportTestSupport.h"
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
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korva {
namespace {

using namespace test;

using Example = ImportedExample;

// The main window as the data loader dialog sees it: nothing loaded yet.
class LoaderHost : public TDataLoaderHost {
public:
    // Document() returns this document. Every other query answers that nothing is loaded, and the
    // import calls do nothing, so the loader dialog opens empty.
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
    // The test sets this to a folder under the temporary directory.
    QString UserFolder() const override { return folder; }
};

// configHome is declared after dir, so the temporary path exists when XDG_CONFIG_HOME is pointed
// at it; the settings the test writes land there.
class DialogTextFit : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScopedEnvironmentVariable configHome {"XDG_CONFIG_HOME", dir.path().toLocal8Bit()};
    ScriptedUiServices ui;
};

TEST_F(DialogTextFit, EveryDialogAndCardShowsItsTextsWhole)
{
    // Three example documents of different kinds give the dialogs something to show.
    Example normal("normal.Korva");
    Example contour("contour-grid.Korva");
    Example parametric("parametric.Korva");
    // Two selected scalars give the dialogs that list chosen scalars named entries whose texts get
    // measured.
    normal.host.selected = {SSelectedScalar {QStringLiteral("Temperature"), 0}, SSelectedScalar {QStringLiteral("Growth"), 1}};
    // The update check asks a closed port on this machine, so it ends at once without a network.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    Registry registry(false);
    ASSERT_TRUE(registry.OpenKey("Software\\Tamir\\Korva", true));
    // The update site is written before the "Check update" and "Release note" cases open.
    ASSERT_TRUE(registry.WriteString(kUpdateSiteValue, QStringLiteral("http://127.0.0.1:9/")));
    // Handed to the Print dialog only.
    QPrinter printer;
    LoaderHost loaderHost;
    loaderHost.folder = dir.path() + QStringLiteral("/Korva/");
    // modal turns a function that opens one dialog into a case opener.
    const auto modal = &ModalOpener;
    // A dialog opened from a modal dialog's button, checked while both are open.
    const auto nested = [](std::function<void()> open, std::function<void(QWidget*)> press) {
        return [open, press](const std::function<void(QWidget*)>& check) {
            // The outer dialog opens first. Inside its check, press clicks a button that opens the
            // inner dialog, which check then sees as the active modal window. The inner dialog
            // closes before the outer one.
            OnModal(open, [&](QWidget* outer) { OnModal([&] { press(outer); }, check); });
        };
    };

    // Each case's opener calls check on every window it shows. CheckFitCase requires at least one
    // call.
    const FitCase cases[] = {
        {"Frame Settings, each card",
            [&](const std::function<void(QWidget*)>& check) {
                // Frame Settings opens once per example, and within each, check runs on cards 0, 1
                // and 2 in turn.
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
        {"Data", modal([&] { ShowDataDialog(nullptr, contour.host); })},
        {"Axis scale", modal([&] {
             SGraphSetting& g = normal.host.frames[0].graph;
             // The dialog for the first frame's horizontal axis.
             ShowAxisScale(nullptr, normal.host, kHorizontalAxisMode, &g, &g.horizontalAxis);
         })},
        {"Contour values", modal([&] { ShowContourValuesDialog(nullptr, contour.host, contour.host.frames[0].contour, 0); })},
        {"Contour area", modal([&] { ShowContourAreaDialog(nullptr, contour.host, contour.host.frames[0].contour, {}); })},
        {"Selection editor", modal([&] {
             ShowSelectionEditor(nullptr, normal.store.get(), normal.host.frames, 0, 0, 2);
         })},
        {"Export", modal([&] { ShowExportDialog(nullptr, normal.host); })},
        // The name shown after "File :" in every format, as written (".AVI", "_#.gif" ...).
        {"Export, each format over all pages",
            [&](const std::function<void(QWidget*)>& check) {
                // Three pages, so that "AVI" and "Animation" are offered.
                ExportPages three(3);
                // Three pages are handed to the export dialog through a fake host.
                FakeKorvaHost host;
                host.pages = three.pages();
                OnModal([&] { ShowExportDialog(nullptr, host); },
                    [&](QWidget* window) {
                        auto* form = qobject_cast<TForm17*>(window);
                        ASSERT_NE(form, nullptr);
                        const auto click = [](QAbstractButton* button) {
                            // A real mouse press, 6 pixels in from the left and at mid-height.
                            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
                        };
                        // RadioButton2 is clicked first, then each format in turn, with the window
                        // checked after each.
                        click(form->RadioButton2);
                        for (QRadioButton* format : form->RadioGroup1Items) {
                            click(format);
                            check(window);
                        }
                        // The fourth format with CheckBox1 on shows ".GIF" in Label1, and that
                        // state is checked too.
                        click(form->RadioGroup1Items[3]);
                        click(form->CheckBox1);
                        EXPECT_EQ(form->Label1->text(), ".GIF");
                        check(window);
                    });
            }},
        {"Text export", modal([&] { ShowTextExportDialog(nullptr, normal.host); })},
        {"About", modal([] { ShowAboutBox(nullptr); })},
        {"Print", modal([&] { ShowPrintDialog(nullptr, normal.host, printer); })},
        {"Check update", modal([] { ShowCheckUpdate(nullptr); })},
        {"Release note", nested([] { ShowCheckUpdate(nullptr); },
                             [](QWidget* w) { qobject_cast<TForm23*>(w)->SpeedButton2->click(); })},
        {"Compressor", modal([] {
             // Built on the stack and run with exec. OnModal rejects it as the active modal
             // window, so exec returns and the dialog is destroyed at the end of the lambda.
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
    // Each case runs under a trace carrying its name, so a failure names the case.
    for (const FitCase& c : cases)
        CheckFitCase(c);
}

} // namespace
} // namespace korva
