// File > "Page Setup ...": the file to print to, typed into "Output file" and confirmed with the
// keyboard, goes through the same check as "OK".
#include "platform/ui/QtUiServices.h"
#include "support/ScriptedUiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace korva;

namespace {

// Runs act on the modal dialog as soon as it shows.
void WhenModalShows(const std::function<void(QWidget&)>& act)
{
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            WhenModalShows(act);
            return;
        }
        act(*modal);
    });
}

// Types into the focused field as a user does, key by key; a completion list that opens on the
// way is closed with Escape, which leaves the text as typed.
void TypeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    if (QWidget* popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
}

// An existing file's name typed into "Output file" and Enter: the dialog closed without asking
// whether to replace the file, and the printer kept the name it had. Enter is "OK": the same
// question, "Cancel" keeps the dialog open, and the keypad's Enter after "OK" takes the name.
TEST(PageSetup, EnterInOutputFileAsksAsOkDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedUiServices ui;
    const QString path = dir.filePath("earlier.pdf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    QPrinter& printer = PlatformPrinter();
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString before = printer.outputFileName();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("job.pdf"));
    // Qt's own question, should it come instead, is closed so that the test goes on.
    QStringList qtBoxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&qtBoxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            qtBoxes << box->text();
            box->reject();
        }
    });
    closer.start(20);

    const QString question = path + " already exists. Overwrite?";
    ui.Answer(TModalResult::Cancel);
    ui.Answer(TModalResult::OK);
    bool stayedOpen = false;
    bool closed = false;
    WhenModalShows([&](QWidget& dialog) {
        auto* printers = dialog.findChild<QComboBox*>("printers");
        auto* file = dialog.findChild<QLineEdit*>("filename");
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(printers != nullptr && file != nullptr && box != nullptr);
        printers->setCurrentIndex(printers->findText("Print to File (PDF)"));
        TypeInto(file, path);
        QTest::keyClick(file, Qt::Key_Return);
        stayedOpen = dialog.isVisible(); // "Cancel" to the question
        QTest::keyClick(file, Qt::Key_Enter, Qt::KeypadModifier);
        closed = !dialog.isVisible();
        if (!closed)
            QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QtUiServices services;
    const bool accepted = services.PrinterSetup();
    const QString chosen = printer.outputFileName();
    printer.setOutputFileName(before);
    printer.setOutputFormat(format);

    EXPECT_TRUE(accepted);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(closed);
    EXPECT_EQ(ui.Texts(), (QStringList {question, question}));
    EXPECT_TRUE(qtBoxes.isEmpty()) << qtBoxes.join(u'\n').toStdString();
    EXPECT_EQ(chosen, path);
}

} // namespace
