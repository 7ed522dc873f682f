#include "platform/ui/QtUiServices.h"

#include "platform/FileNames.h"
#include "platform/OutputTarget.h"
#include "platform/PainterCanvas.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <array>
#include <utility>

namespace korva {

namespace {

constexpr std::array<std::pair<TMsgDlgBtn, QMessageBox::StandardButton>, 6> kButtons = {{
    {TMsgDlgBtn::Yes, QMessageBox::Yes},
    {TMsgDlgBtn::No, QMessageBox::No},
    {TMsgDlgBtn::OK, QMessageBox::Ok},
    {TMsgDlgBtn::Cancel, QMessageBox::Cancel},
    {TMsgDlgBtn::NoToAll, QMessageBox::NoToAll},
    {TMsgDlgBtn::YesToAll, QMessageBox::YesToAll},
}};

QWidget* DialogParent() { return QApplication::activeWindow(); }

QString ApplicationTitle() { return QGuiApplication::applicationDisplayName(); }

TModalResult ResultOf(int button)
{
    switch (button) {
    case QMessageBox::Ok:
        return TModalResult::OK;
    case QMessageBox::Cancel:
        return TModalResult::Cancel;
    case QMessageBox::Yes:
        return TModalResult::Yes;
    case QMessageBox::No:
        return TModalResult::No;
    case QMessageBox::NoToAll:
        return TModalResult::NoToAll;
    case QMessageBox::YesToAll:
        return TModalResult::YesToAll;
    default:
        return TModalResult::None;
    }
}

TModalResult Ask(QMessageBox::Icon icon, const QString& title, const QString& text, TMsgDlgButtons buttons)
{
    if (buttons == TMsgDlgButtons())
        buttons = TMsgDlgBtn::OK;
    QMessageBox box(icon, title, text, QMessageBox::NoButton, DialogParent());
    QMessageBox::StandardButtons standard;
    for (const auto& [ours, qt] : kButtons)
        if (buttons.Contains(ours))
            standard |= qt;
    box.setStandardButtons(standard);
    // The first button in the order above is the default one, as on the old dialogs.
    for (const auto& [ours, qt] : kButtons)
        if (buttons.Contains(ours)) {
            box.setDefaultButton(qt);
            break;
        }
    return ResultOf(box.exec());
}

void ApplyCommon(QFileDialog& dialog, const TFileDialogOptions& options)
{
    if (!options.title.isEmpty())
        dialog.setWindowTitle(options.title);
    if (!options.filter.isEmpty())
        dialog.setNameFilters(QtNameFilters(options.filter));
    if (!options.initialDir.isEmpty())
        dialog.setDirectory(options.initialDir);
    if (!options.fileName.isEmpty())
        dialog.selectFile(options.fileName);
    dialog.setDefaultSuffix(options.defaultExt);
}

std::optional<QString> ChosenFile(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace

QString MessageDlgCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning:
        return QStringLiteral("Warning");
    case TMsgDlgType::Error:
        return QStringLiteral("Error");
    case TMsgDlgType::Information:
        return QStringLiteral("Information");
    case TMsgDlgType::Confirmation:
        return QStringLiteral("Confirmation");
    }
    return QString();
}

void QtUiServices::ShowMessage(const QString& text)
{
    Ask(QMessageBox::NoIcon, ApplicationTitle(), text, TMsgDlgBtn::OK);
}

TModalResult QtUiServices::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (type) {
    case TMsgDlgType::Warning:
        icon = QMessageBox::Warning;
        break;
    case TMsgDlgType::Error:
        icon = QMessageBox::Critical;
        break;
    case TMsgDlgType::Information:
        icon = QMessageBox::Information;
        break;
    case TMsgDlgType::Confirmation:
        icon = QMessageBox::Question;
        break;
    }
    return Ask(icon, MessageDlgCaption(type), text, buttons);
}

TModalResult QtUiServices::MessageBox(const QString& text, const QString& title, TMsgDlgButtons buttons)
{
    return Ask(QMessageBox::NoIcon, title, text, buttons);
}

void QtUiServices::ShowException(const QString& message)
{
    Ask(QMessageBox::Critical, ApplicationTitle(), message, TMsgDlgBtn::OK);
}

std::optional<QString> QtUiServices::OpenFile(const TFileDialogOptions& options)
{
    QFileDialog dialog(DialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    ApplyCommon(dialog, options);
    return ChosenFile(dialog);
}

std::optional<QString> QtUiServices::SaveFile(const TFileDialogOptions& options)
{
    QFileDialog dialog(DialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    ApplyCommon(dialog, options);
    return ChosenFile(dialog);
}

std::optional<TOpenWithEncoding> QtUiServices::OpenFileWithEncoding(
    const TFileDialogOptions& options, const QStringList& encodings, int encodingIndex)
{
    QFileDialog dialog(DialogParent());
    // Qt's own dialog, since only it can take the extra encoding list.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    ApplyCommon(dialog, options);
    auto* combo = new QComboBox(&dialog);
    combo->addItems(encodings);
    if (encodingIndex >= 0 && encodingIndex < encodings.size())
        combo->setCurrentIndex(encodingIndex);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QStringLiteral("Encoding:"), &dialog), row, 0);
        grid->addWidget(combo, row, 1);
    }
    std::optional<QString> file = ChosenFile(dialog);
    if (!file)
        return std::nullopt;
    return TOpenWithEncoding {*file, combo->currentIndex()};
}

std::optional<QString> QtUiServices::SelectDirectory(const QString& caption, const QString& initialDir)
{
    const QString folder = QFileDialog::getExistingDirectory(DialogParent(), caption, initialDir);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<TColor> QtUiServices::ChooseColor(TColor initial)
{
    const QColor color = QColorDialog::getColor(ToQColor(initial), DialogParent());
    if (!color.isValid())
        return std::nullopt;
    return FromQColor(color);
}

QPrinter& PlatformPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    static const bool started = [] {
        // With no printer to print on, Page Setup offers only printing to a PDF file and shows
        // it chosen: the printer starts there, so that File > "Print ..." prints where Page
        // Setup shows, whether or not it was ever confirmed.
        if (printer.printerName().isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(DefaultPrintFile());
        }
        return true;
    }();
    (void)started;
    return printer;
}

QString DefaultPrintFile() { return QDir::homePath() + QStringLiteral("/print.pdf"); }

namespace {

// The file a print-to-file name in the set-up dialog stands for: a relative name lies in the
// home folder, as the dialog hands it to the printer.
QString PrintFileOf(const QString& text)
{
    return QDir::isRelativePath(text) ? QDir::homePath() + QDir::separator() + text : text;
}

// The question before an existing file is replaced.
bool AgreedToReplace(const QString& path)
{
    return UiServices::Instance().MessageDlg(ShownName(path) + QStringLiteral(" already exists. Overwrite?"),
               TMsgDlgType::Warning, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel)
        == TModalResult::OK;
}

// Whether printing may go to the file named in the set-up dialog: refused as the print job
// would refuse it, and a device too (the dialog chooses a file for the PDF); an existing file
// only when the user agrees to replace it.
bool MayPrintTo(const QString& text)
{
    const QString path = PrintFileOf(text);
    const OutputTarget target = ExamineOutputTarget(path);
    if (target.kind == OutputTarget::Refused || target.kind == OutputTarget::CharDevice) {
        const QString why
            = target.kind == OutputTarget::CharDevice ? RefusalText(OutputTarget::Device) : RefusalText(target);
        UiServices::Instance().ShowMessage(CannotPrintToFileMessage(path, why));
        return false;
    }
    return target.kind != OutputTarget::RegularFile || AgreedToReplace(path);
}

int printFileChecks = 0;

// The file to print to that the user chose: confirmed in Page Setup or agreed to when printing.
QString& ConfirmedPrintFile()
{
    static QString file;
    return file;
}

// Qt's own check of the file name opens the file to see whether it can be written: a FIFO there
// holds the whole window in that open for ever, a link is followed, and a folder only gets a
// message of its own. The program's rules look at the name first, without opening anything;
// Qt's remaining checks then run with the name out of their reach.
void CheckPrintFileFirst(QPrintDialog& dialog)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (box == nullptr || file == nullptr)
        return;
    QObject::disconnect(box, SIGNAL(accepted()), &dialog, nullptr);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&dialog, file] {
        ++printFileChecks;
        const bool toFile = file->isEnabled();
        if (toFile && !MayPrintTo(file->text()))
            return;
        // Qt looks at the name only while it can be edited.
        file->setEnabled(false);
        if (!QMetaObject::invokeMethod(&dialog, "_q_checkFields"))
            dialog.accept();
        file->setEnabled(toFile);
    });
}

} // namespace

int PrintFileChecks() { return printFileChecks; }

bool QtUiServices::PrinterSetup()
{
    QPrintDialog dialog(&PlatformPrinter(), DialogParent());
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    // Printing to a PDF file stays among the printers (the only one, and so the default, on a
    // machine without printers); "Properties" holds the paper size and the orientation. Pages
    // and copies are chosen when printing, not here.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // The dialog only sets the printer up: its button does not print.
    if (auto* box = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    CheckPrintFileFirst(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ConfirmedPrintFile() = PlatformPrinter().outputFileName();
    return true;
}

bool MayPrintOverFile(const QPrinter& printer)
{
    const QString file = printer.outputFileName();
    if (file.isEmpty() || file == ConfirmedPrintFile())
        return true;
    // What cannot be printed to is said by the print itself.
    const QString path = PrintFileOf(file);
    if (ExamineOutputTarget(path).kind == OutputTarget::RegularFile && !AgreedToReplace(path))
        return false;
    ConfirmedPrintFile() = file;
    return true;
}

void QtUiServices::BeginHourglass()
{
    if (hourglassDepth_++ == 0)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUiServices::EndHourglass()
{
    if (hourglassDepth_ > 0 && --hourglassDepth_ == 0)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace korva
