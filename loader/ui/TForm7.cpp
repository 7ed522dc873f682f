/*
 * The data loader dialog: the user picks a data file and its encoding, sees a preview of the
 * file's head, edits the import format script in an RExtraMemo, and starts an import that the host
 * runs and reports back through ImportPhaseChanged and ImportEnded. The script editor is created
 * in FormShow on the first program-driven show and deleted in FormClose. Closing always passes
 * through reject, which asks FormCloseQuery and then FormClose. FormCloseQuery refuses while an
 * import runs and settles conflicts between the loaded scalar descriptions and the document's
 * frame settings, asking the user through TForm11. TForm11 writes its answer into the owner's
 * ConflictChoice, and FormCloseQuery reads it right after the dialog ends. ShowDataLoaderDialog
 * runs the dialog modally and returns the host's redraw request.
 */
#include "loader/ui/TForm7.h"

#include "loader/CDetectCodepage.h"
#include "loader/RKorvaDataLoader.h"
#include "loader/ui/FormatLibraryDialogs.h"
#include "loader/ui/ProgressBarProgress.h"
#include "loader/ui/RExtraMemo.h"
#include "platform/CodePage.h"
#include "platform/FileNames.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/ScopedDialog.h"

#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva {

namespace {

// Face shared by the read-only preview and the format script editor.
const QString EditorFace = QStringLiteral("ＭＳ ゴシック");

QColor ToQColor(TColor color) { return QColor(ColorRed(color), ColorGreen(color), ColorBlue(color)); }

// Compares two scalar descriptions field by field. Grid slots beyond gridCount are ignored, so
// stale values there cannot cause a mismatch. For example, gridCount 2 compares grids[0] and
// grids[1] only, a negative count compares none, and a count of 5 is clamped to 3.
bool SameDescription(const SScalarTable& a, const SScalarTable& b)
{
    if (a.parameters != b.parameters || a.independentParameters != b.independentParameters
        || a.parameterCount != b.parameterCount || a.gridCount != b.gridCount)
        return false;
    // The count may come from a document file: only the slots that exist are compared.
    const int grids = std::clamp(a.gridCount, 0, 3);
    for (int g = 0; g < grids; ++g) {
        if (a.grids[g] != b.grids[g])
            return false;
    }
    return a.selectionKind == b.selectionKind && a.selectionMask == b.selectionMask && a.tGrid == b.tGrid
        && a.xGrid == b.xGrid && a.yGrid == b.yGrid && a.elementTable == b.elementTable;
}

} // namespace

// Builds every widget except the script editor, which FormShow creates and inserts into
// GroupBox2's layout.
TForm7::TForm7(QWidget* owner, TDataLoaderHost& host)
    : QDialog(owner)
    , host_(host)
{
    setWindowTitle(QStringLiteral("Korva data loader"));
    ApplyDialogLook(this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowCloseButtonHint);
    resize(565, 440);

    GroupBox1 = new QGroupBox(QStringLiteral("Data file"));
    GroupBox1->setMinimumSize(300, 120);
    SpeedButton1 = new QToolButton(GroupBox1);
    SpeedButton1->setAutoRaise(true);
    // The button is never clickable; it serves only as a warning icon with a tooltip, and
    // ShowNotLoadedIcon toggles its visibility.
    SpeedButton1->setEnabled(false);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    SpeedButton1->setIconSize(QSize(15, 15));
    SpeedButton1->setFixedSize(18, 18);
    SpeedButton1->setToolTip(QStringLiteral("Not loaded yet !"));
    Label1 = new QLabel(QStringLiteral("Please click right button to select data file."), GroupBox1);
    Label1->setMinimumWidth(50);
    // With the Ignored horizontal policy the label can shrink below its text width; FormResize
    // then elides the path again to fit.
    Label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Label2 = new QLabel(QStringLiteral("Click here ---->"), GroupBox1);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BitBtn1 = new QPushButton(QStringLiteral("..."), GroupBox1);
    BitBtn1->setFixedSize(25, 21);
    BitBtn1->setAutoDefault(false);
    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont previewFont(EditorFace);
    previewFont.setPixelSize(11);
    Memo1->setFont(previewFont);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(SpeedButton1);
    fileRow->addWidget(Label1, 1);
    fileRow->addWidget(Label2);
    fileRow->addWidget(BitBtn1);
    auto* box1 = new QVBoxLayout(GroupBox1);
    box1->addLayout(fileRow);
    box1->addWidget(Memo1, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("Data format"));
    GroupBox2->setMinimumHeight(140);
    Panel2 = new QWidget(GroupBox2);
    Panel2->setFixedWidth(121);
    // Places each format button at a fixed position in Panel2, stacked 31 pixels apart starting at
    // y = 4.
    auto add = [this](const char* caption, int y) {
        auto* button = new QPushButton(QString::fromUtf8(caption), Panel2);
        button->setGeometry(12, y, 97, 25);
        button->setAutoDefault(false);
        return button;
    };
    Button3 = add("Get format", 4);
    Button4 = add("Save format", 35);
    Button5 = add("Check syntax", 66);
    Button6 = add("Maintenance", 97);
    auto* box2 = new QHBoxLayout(GroupBox2); // the editor goes in front of the panel when the dialog opens
    box2->addWidget(Panel2, 0, Qt::AlignRight);

    Splitter1 = new QSplitter(Qt::Vertical);
    Splitter1->setHandleWidth(8);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(GroupBox1);
    Splitter1->addWidget(GroupBox2);
    Splitter1->setSizes({187, 200});
    // Gives extra height to the format group when the dialog grows; the preview keeps its size.
    Splitter1->setStretchFactor(1, 1);

    Panel1 = new QWidget;
    Panel1->setFixedHeight(37);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setTextVisible(false);
    // The dialog owns the progress adapter and passes it to StartDialogImport as a raw pointer, so
    // it must outlive the import.
    progress_ = std::make_unique<TProgressBarProgress>(ProgressBar1);
    Button1 = new QPushButton(QStringLiteral("Import"), Panel1);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Close"), Panel1);
    Button2->setAutoDefault(false);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch();
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);

    StatusBar1 = new QStatusBar;
    StatusBar1->setFixedHeight(20);
    StatusBar1->setSizeGripEnabled(false);
    // StatusPanel1 is the panel that SetStatus writes and colours; the last panel gets the stretch
    // factor and fills the rest of the bar.
    const int widths[] = {50, 300, 50};
    QLabel** panels[] = {&StatusPanel0, &StatusPanel1, &StatusPanel2};
    for (int i = 0; i < 3; ++i) {
        *panels[i] = new QLabel;
        (*panels[i])->setFixedWidth(widths[i]);
        StatusBar1->addWidget(*panels[i], i == 2 ? 1 : 0);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(Panel1);
    layout->addWidget(StatusBar1);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm7::BitBtn1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm7::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm7::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm7::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm7::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm7::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm7::Button6Click);
}

TForm7::~TForm7() = default;

// Only a show requested by the program runs FormShow, and only while no editor exists. FormClose
// deletes the editor and nulls it, so showing the dialog again after a close rebuilds everything.
void TForm7::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous() && !FormatEditor)
        FormShow();
}

void TForm7::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    FormResize();
}

void TForm7::FormShow()
{
    // The index into this list is the Encoding value; DisplayDataFile uses it for the label, and
    // the open-file dialog offers these names.
    EncodingName = {QStringLiteral("Auto"), QStringLiteral("ANSI"), QStringLiteral("ASCII"), QStringLiteral("Unicode"),
        QStringLiteral("Big Endian Unicode"), QStringLiteral("UTF-8"), QStringLiteral("UTF-7")};
    ImportDocument& document = host_.Document();
    DataFileName = document.DataFile;
    Encoding = document.DataFileEncoding;
    // A snapshot of the document as it was when the dialog opened; FormCloseQuery restores it when
    // the user keeps the plot setting.
    openedDataFile_ = document.DataFile;
    openedEncoding_ = document.DataFileEncoding;
    openedScript_ = document.ImportFormat;

    // Font size 9 and an undo depth of 1000 steps; inserting at index 0 puts the editor in front
    // of Panel2.
    FormatEditor = new RExtraMemo(GroupBox2, EditorFace, 9, 1000);
    static_cast<QHBoxLayout*>(GroupBox2->layout())->insertWidget(0, FormatEditor, 1);
    FormatEditor->show();
    connect(FormatEditor, &QPlainTextEdit::textChanged, this, &TForm7::EMChange);

    Memo1->clear();
    // The script of a failed import comes back for another try; the document keeps its own.
    const QStringList failed = host_.FailedImportScript();
    const QStringList script = failed.isEmpty() ? document.ImportFormat : failed;
    // The editor counts line breaks as CR LF, so the lines are joined that way. SetText records no
    // undo step, so the loaded script cannot be undone away.
    FormatEditor->SetText(script.join(QStringLiteral("\r\n")));
    EMChange();
    DisplayDataFile();
    // The preview is read only when DisplayDataFile found an existing file (state 1).
    if (DataFileState > 0)
        ReadDataFile();
    // A store that already holds data raises the state to 2, whatever the file check said.
    if (host_.DataLoaded()) {
        DataFileState = 2;
        SetStatus(
            StatusLime, ShortPath(DataFileName, StatusPanel1, StatusPanel1->width() - 60) + QStringLiteral(" loaded"));
        ShowNotLoadedIcon(false);
    } else {
        SetStatus(StatusRed, QStringLiteral("No data loaded"));
        ShowNotLoadedIcon(true);
    }
    LibraryFolder = host_.UserFolder();
    // Loads the format library; FormatModified is cleared afterwards, so loading itself does not
    // count as a change to save on close.
    GetFormatText(FormatLibraryPath(*LibraryFolder));
    FormatModified = false;
    // Cleared here and set again by Button1Click; ShowDataLoaderDialog returns the final value.
    host_.SetRedrawRequest(false);
    ProgressBar1->hide();
    if (Button1->isEnabled())
        Button1->setFocus();
}

void TForm7::FormResize()
{
    if (!DataFileName.isEmpty())
        Label1->setText(ShortPath(DataFileName, Label1, Label1->width() - 10));
}

// Elides the middle of the path to the pixel width in the widget's font, never narrower than 40
// pixels, so even a tiny label shows something.
QString TForm7::ShortPath(const QString& path, const QWidget* widget, int width) const
{
    return QFontMetrics(widget->font()).elidedText(path, Qt::ElideMiddle, std::max(width, 40));
}

void TForm7::SetStatus(TColor color, const QString& text)
{
    StatusColor = color;
    StatusPanel1->setText(text);
    StatusBar1DrawPanel();
}

QString TForm7::StatusText() const { return StatusPanel1->text(); }

void TForm7::StatusBar1DrawPanel()
{
    QPalette colours = StatusPanel1->palette();
    colours.setColor(QPalette::WindowText, ToQColor(StatusColor));
    StatusPanel1->setPalette(colours);
}

// The import state is read from the button caption: ImportPhaseChanged(0) sets "Cancel" and
// ImportEnded restores "Import". Changing either caption breaks this test.
bool TForm7::Importing() const { return Button1->text() != u"Import"; }

void TForm7::ShowNotLoadedIcon(bool show) { SpeedButton1->setVisible(show); }

// Sets DataFileState to 0 when no name is set, 1 for an existing regular file, and -1 otherwise.
// State 2 is set only where data is known to be loaded. Button1 is disabled here on failure, but
// only ReadDataFile enables it.
void TForm7::DisplayDataFile()
{
    Label1->setToolTip(DataFileName);
    if (DataFileName.trimmed().isEmpty()) {
        DataFileState = 0;
        Label1->setText(QStringLiteral("Please click right button to select data file."));
        Label2->setText(QStringLiteral("Click here ---->"));
        SetStatus(StatusRed, QStringLiteral("No data loaded"));
        Button1->setEnabled(false);
    } else {
        Label1->setText(ShortPath(DataFileName, Label1, Label1->width() - 10));
        // The encoding number may come from a document file.
        const QString name
            = Encoding >= 0 && Encoding < EncodingName.size() ? EncodingName[Encoding] : QString::number(Encoding);
        Label2->setText(QStringLiteral("(Code:") + name + u')');
        if (KindOfName(DataFileName) == NameKind::File) {
            DataFileState = 1;
        } else {
            DataFileState = -1;
            SetStatus(StatusRed, QStringLiteral("Data file does not exist"));
            Button1->setEnabled(false);
        }
    }
    Label1->setToolTip(DataFileName);
}

void TForm7::ReadDataFile()
{
    if (DataFileName.trimmed().isEmpty())
        return;
    // The preview reads the file's head, held in memory, so that neither many lines nor one huge
    // line can hold the dialog up.
    QFile source;
    TextFileReader reader;
    bool opened = OpenRegularFile(source, DataFileName);
    if (opened) {
        const QByteArray head = source.read(PreviewByteLimit);
        if (Encoding == EncodingAuto) {
            // The guess is made on the file itself, as the import makes it; an empty file has
            // nothing to guess from and previews as nothing in the ANSI code page.
            CDetectCodepage detector;
            // A detected code page of 0 means no guess was made, and the ANSI code page is used
            // instead.
            const int codePage = detector.DetectEncoding(DataFileName);
            opened = reader.OpenBytes(head, codePage != 0 ? codePage : AnsiCodePage());
        } else {
            opened = reader.OpenBytes(head, CodePageOfEncoding(Encoding));
        }
    }
    if (!opened) {
        SetStatus(StatusRed, QStringLiteral("Data file does not exist"));
        return;
    }
    Memo1->clear();
    // The preview is hidden while it fills and shown again afterwards.
    Memo1->hide();
    QStringList lines;
    QString line;
    // Stops at PreviewLineLimit lines or at the end of the head, so the last line shown may be cut
    // at the byte limit.
    while (lines.size() < PreviewLineLimit && reader.ReadLine(line))
        lines.append(line);
    reader.Close();
    Memo1->setPlainText(lines.join(u'\n'));
    Memo1->show();
    // Moves the cursor to the start so the preview shows the top of the file.
    QTextCursor cursor = Memo1->textCursor();
    cursor.setPosition(0);
    Memo1->setTextCursor(cursor);
    // Import becomes possible only after a successful preview read.
    Button1->setEnabled(true);
}

bool TForm7::PickupDataFile()
{
    TFileDialogOptions options;
    options.filter = QStringLiteral("Data file|*.*");
    const std::optional<TOpenWithEncoding> chosen
        = UiServices::Instance().OpenFileWithEncoding(options, EncodingName, 0);
    if (!chosen)
        return false;
    DataFileName = chosen->fileName;
    // Whatever the open-file dialog returns, Encoding stays within the known encodings.
    Encoding = std::clamp(chosen->encoding, 0, EncodingCount - 1);
    return true;
}

void TForm7::ShowDataFile()
{
    if (PickupDataFile()) {
        DisplayDataFile();
        ReadDataFile();
    }
    // With data already loaded, the warning icon tells whether the chosen file differs from the
    // one the document names.
    if (host_.DataLoaded()) {
        const bool other = DataFileName != host_.Document().DataFile;
        ShowNotLoadedIcon(other);
    }
}

void TForm7::Button5Click()
{
    // Assembles the script alone, with no data file, just to report the error code; a nonzero code
    // is an error.
    RKorvaDataLoader loader(FormatEditor->Lines(), 0, 1, nullptr);
    const int code = loader.AssembleCode();
    UiServices::Instance().ShowMessage(
        code != 0 ? QStringLiteral("Error (code:") + QString::number(code) + u')' : QStringLiteral("No errors"));
}

void TForm7::Button1Click()
{
    // Set on every click, including a cancel.
    host_.SetRedrawRequest(true);
    if (Importing()) {
        host_.CancelImport();
        return;
    }
    if (DataFileName.isEmpty()) {
        SetStatus(StatusRed, QStringLiteral("No data file selected"));
        return;
    }
    // The store is about to be replaced: nothing else may be reading or writing it.
    if (host_.ImportBlocked()) {
        UiServices::Instance().ShowMessage(
            QStringLiteral("Pages are being built or data is being imported. Please import when it has finished."));
        return;
    }
    // The old data is dropped before the import starts, so the store holds nothing until the
    // import succeeds.
    host_.DropData();
    DataFileState = 1;
    host_.StartDialogImport(DataFileName, Encoding, FormatEditor->Lines(), progress_.get(), *this);
    // The thread reports to this dialog: from now on it must neither close nor start another
    // import, also before the thread's first report arrives.
    ImportPhaseChanged(0);
}

void TForm7::ImportPhaseChanged(int phase)
{
    // Phase 0 locks the dialog, because the running import reports to it; phase 1 only updates the
    // status text.
    if (phase == 0) {
        Button1->setText(QStringLiteral("Cancel"));
        Button2->setEnabled(false);
        GroupBox1->setEnabled(false);
        GroupBox2->setEnabled(false);
        SetStatus(StatusBlack, QStringLiteral("Assembling code ..."));
    } else if (phase == 1) {
        SetStatus(StatusBlack, QStringLiteral("Importing data ..."));
    }
}

void TForm7::ImportEnded(int phase, int result, const QString& dataFile, const QString& message)
{
    // On any failure the edited script is kept, and FormShow offers it at the next open; a success
    // (phase 2) clears it.
    host_.SetFailedImportScript(phase == 2 ? QStringList() : FormatEditor->Lines());
    if (phase == 2) {
        SetStatus(
            StatusLime, ShortPath(dataFile, StatusPanel1, StatusPanel1->width() - 50) + QStringLiteral(" loaded"));
        DataFileState = 2;
        ShowNotLoadedIcon(false);
    } else if (phase == 1) {
        // Import errors are shown offset by 1000; for example, result 3 shows "CODE:1003". Format
        // errors in the else branch show the raw result.
        SetStatus(
            StatusRed, QStringLiteral("Error during importing data (CODE:") + QString::number(result + 1000) + u')');
        ShowNotLoadedIcon(true);
    } else {
        SetStatus(StatusRed, QStringLiteral("Error in format (CODE:") + QString::number(result) + u')');
        ShowNotLoadedIcon(true);
    }
    if (!message.isEmpty())
        UiServices::Instance().MessageDlg(message, TMsgDlgType::Confirmation, TMsgDlgBtn::OK);
    // Restoring the caption is what makes Importing() false again and re-enables closing.
    Button1->setText(QStringLiteral("Import"));
    Button2->setEnabled(true);
    GroupBox1->setEnabled(true);
    GroupBox2->setEnabled(true);
}

void TForm7::EMChange()
{
    // The title shows "(edited)" while the editor's Edited counter is nonzero.
    const bool edited = FormatEditor && FormatEditor->Edited != 0;
    GroupBox2->setTitle(edited ? QStringLiteral("Data format (edited)") : QStringLiteral("Data format"));
}

void TForm7::Button3Click()
{
    TScopedDialog<TForm8>(std::in_place, this, *this).Exec();
    // When FormatIndex lies outside FormatList after TForm8, the editor is left unchanged.
    if (FormatIndex < 0 || FormatIndex >= static_cast<int>(FormatList.size()))
        return;
    const SFormatText& entry = FormatList[static_cast<size_t>(FormatIndex)];
    // Edited is zeroed before SetText, so the textChanged it triggers runs EMChange with a zero
    // counter and the title loses "(edited)".
    FormatEditor->Edited = 0;
    FormatEditor->SetText(entry.lines.join(QStringLiteral("\r\n")));
    FormatDescription = entry.description;
}

void TForm7::Button4Click() { TScopedDialog<TForm9>(std::in_place, this, *this, FormatEditor->Lines()).Exec(); }

void TForm7::Button6Click() { TScopedDialog<TForm10>(std::in_place, this, *this).Exec(); }

void TForm7::Button2Click() { close(); }

void TForm7::reject()
{
    // The query must run before FormClose, which deletes the editor and may save the library; a
    // refusal by either keeps the dialog open.
    if (!FormCloseQuery() || !FormClose())
        return;
    QDialog::reject();
}

bool TForm7::VariablesMatch(int count)
{
    const ImportDocument& document = host_.Document();
    // The counts must agree, and the count must fit the stored vector, before any entry is
    // compared.
    if (count != document.ScalarInfoCount || count > static_cast<int>(document.ScalarInfo.size()))
        return false;
    for (int i = 0; i < count; ++i) {
        if (!SameDescription(host_.ScalarInfo(i), document.ScalarInfo[static_cast<size_t>(i)]))
            return false;
    }
    return true;
}

// Replaces the document's descriptions with the host's current ones. Grid slots beyond gridCount
// are zeroed, so stale values are not stored. A negative count stores an empty list.
void TForm7::RefreshScalarInfo(int count)
{
    ImportDocument& document = host_.Document();
    count = std::max(count, 0);
    std::vector<SScalarTable> copy(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        SScalarTable info = host_.ScalarInfo(i);
        for (int g = std::clamp(info.gridCount, 0, 3); g < 3; ++g)
            info.grids[g] = 0;
        copy[static_cast<size_t>(i)] = info;
    }
    document.ScalarInfo = std::move(copy);
    document.ScalarInfoCount = count;
}

bool TForm7::FormCloseQuery()
{
    // A disabled Close button means an import is running.
    if (!Button2->isEnabled()) {
        UiServices::Instance().ShowMessage(QStringLiteral("Importing data NOT completed !"));
        return false;
    }
    if (!host_.DataLoaded())
        return true;
    const int count = host_.ScalarCount();
    ImportDocument& document = host_.Document();
    // Without frame settings there is nothing to conflict with, so the document takes the loaded
    // descriptions.
    if (!host_.HasFrameSettings()) {
        RefreshScalarInfo(count);
        return true;
    }
    // A document without stored descriptions accepts any loaded data.
    if (document.ScalarInfoCount == 0)
        return true;
    if (VariablesMatch(count))
        return true;
    TScopedDialog<TForm11>(std::in_place, this).Exec();
    // TForm11 leaves -1 when cancelled or closed, 1 for the imported data and 0 for the plot
    // setting; only 0 and 1 let the dialog close.
    switch (ConflictChoice) {
    case 1:
        // The data file stays the one whose data is loaded: a file chosen afterwards without
        // importing it has no data in the store.
        host_.SetDataLoaded(true);
        DataFileState = 2;
        host_.DropFrameSettings();
        RefreshScalarInfo(count);
        document.ScalarName.clear();
        return true;
    case 0:
        // The imported data goes, and with it the file and script it came from: the document
        // names again what its frames were made for, so that it opens again as it was.
        document.DataFile = openedDataFile_;
        document.DataFileEncoding = openedEncoding_;
        document.ImportFormat = openedScript_;
        host_.DropData();
        DataFileState = 0;
        return true;
    default:
        return false;
    }
}

bool TForm7::FormClose()
{
    if (FormatModified) {
        const QString folder = host_.UserFolder();
        // When saving fails, Cancel keeps the dialog open with the editor and FormatModified
        // intact, so another close tries the save again.
        if (SaveFormatText(folder) == FormatLibrarySaved::Failed) {
            const TModalResult answer
                = UiServices::Instance().MessageDlg(QStringLiteral("The format library could not be saved to ")
                        + FormatLibraryPath(folder) + QStringLiteral(". Close without saving the format changes?"),
                    TMsgDlgType::Warning, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel);
            if (answer != TModalResult::OK)
                return false;
        }
        FormatModified = false;
    }
    // Deleting the editor lets the next non-spontaneous show rebuild it through showEvent.
    delete FormatEditor;
    FormatEditor = nullptr;
    return true;
}

TForm11::TForm11(TForm7* owner)
    : QDialog(owner)
    , owner_(owner)
{
    setWindowTitle(QStringLiteral("Caution"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Laid out, not placed: the dialog takes the size its texts need in the user's font.
    auto* layout = new QVBoxLayout(this);
    // The fixed-size constraint keeps the dialog at the size its layout asks for, so it cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Label1 = new QLabel(QStringLiteral("Imported data does not match existing plot setting."), this);
    Label2 = new QLabel(QStringLiteral("Select one of either item to VALIDATE."), this);
    RadioButton1 = new QRadioButton(QStringLiteral("Imported data"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("Plot setting"), this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    auto* choices = new QVBoxLayout();
    choices->setContentsMargins(12, 4, 0, 4);
    choices->addWidget(RadioButton1);
    choices->addWidget(RadioButton2);
    layout->addLayout(choices);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setAutoDefault(false);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TForm11::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm11::Button2Click);
}

void TForm11::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TForm11::FormShow()
{
    // Reset on each show, so any way of leaving other than OK reads as a refusal in
    // FormCloseQuery.
    owner_->ConflictChoice = -1;
    RadioButton1->setChecked(true);
}

void TForm11::Button1Click()
{
    owner_->ConflictChoice = RadioButton1->isChecked() ? 1 : 0;
    accept();
}

void TForm11::Button2Click() { reject(); }

// Returns whether an import was started or cancelled while the dialog was open, as recorded by
// Button1Click.
bool ShowDataLoaderDialog(QWidget* owner, TDataLoaderHost& host)
{
    TScopedDialog<TForm7>(std::in_place, owner, host).Exec();
    return host.RedrawRequest();
}

} // namespace korva
