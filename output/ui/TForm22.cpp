/*
 * Lists the host's frame settings, one row per frame, and rebuilds that list on each show; the
 * selection decides whether the "Open text file" box is visible. Button1Click builds a
 * TTextExportSource, which has stores only when the host has a data loader. It then walks the
 * selected rows in order, asks before replacing an existing file and writes each frame with
 * TextExportFrame. It ends with a message, or by opening the last written file.
 * EditorNotStartedMessage puts into words which ways of opening that file were tried.
 */
#include "output/ui/TForm22.h"

#include "loader/RKorvaDataLoader.h"
#include "output/TextExport.h"
#include "platform/FileNames.h"
#include "platform/OutputTarget.h"
#include "platform/UiServices.h"
#include "platform/ui/ScopedDialog.h"
#include "plots/KorvaHost.h"
#include "plots/LoaderPageStore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <utility>

namespace korva {

TForm22::TForm22(QWidget* owner, TKorvaHost& host)
    : QDialog(owner)
    , OpenEditor(OpenInTextEditor)
    , host_(host)
{
    setObjectName(QStringLiteral("Form22"));
    setWindowTitle(QStringLiteral("Export text file"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Several frames may be chosen at once, and the count decides which buttons the overwrite
    // question offers.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CheckBox1 = new QCheckBox(QStringLiteral("Open text file"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox1);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(buttons);
    resize(360, 260);

    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TForm22::ListBox1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm22::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm22::Button2Click);
}

void TForm22::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TForm22::FormShow()
{
    ListBox1->clear();
    const DynamicArray<RFrameSetting>& frames = host_.FrameSetting();
    for (int i = 0; i < frames.Length(); ++i)
        ListBox1->addItem(QStringLiteral("Frame") + QString::number(i + 1) + QStringLiteral(" : ") + frames[i].title);
    // The list has just been refilled with nothing selected, so this hides the check box.
    ListBox1Click();
    Button1->setFocus();
}

// Opening an editor is offered only for exactly one selected frame, because only one path, the
// last one written, can be opened.
void TForm22::ListBox1Click() { CheckBox1->setVisible(ListBox1->selectedItems().size() == 1); }

void TForm22::Button1Click()
{
    const RKorvaDataLoader* loader = host_.DataLoader();
    // The stores live on this frame so the pointers put into source stay valid through the whole
    // loop; without a loader the pointers are left as they are.
    std::optional<TLoaderPageStore> graphStore;
    std::optional<TLoaderContourStore<RKorvaDataLoader>> contourStore;
    TTextExportSource source;
    if (loader) {
        graphStore.emplace(*loader);
        contourStore.emplace(*loader);
        source.graphStore = &*graphStore;
        source.contourStore = &*contourStore;
    }
    source.scalarName = [this](int variable) { return host_.GetScalarName(variable); };

    const DynamicArray<RFrameSetting>& frames = host_.FrameSetting();
    const bool several = ListBox1->selectedItems().size() > 1;
    // "Yes to all" and "No to all" are offered only when more than one frame is selected.
    const TMsgDlgButtons buttons = several
        ? TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel | TMsgDlgBtn::NoToAll | TMsgDlgBtn::YesToAll
        : TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel;
    // Stays -1 when nothing is written, for example when every existing file is skipped, and the
    // dialog then closes without a message.
    int result = -1;
    bool forAll = false;
    // Reused while forAll is set: after "Yes to all" on the first existing file, later existing
    // files are overwritten without a question.
    TModalResult remembered = TModalResult::Yes;
    QString lastPath;
    for (int i = 0; i < ListBox1->count() && i < frames.Length(); ++i) {
        if (!ListBox1->item(i)->isSelected())
            continue;
        const QString path = TextExportFileName(host_.DocumentFile(), i);
        if (KindOfName(path) != NameKind::Nothing) {
            TModalResult answer = remembered;
            if (!forAll) {
                answer = UiServices::Instance().MessageDlg(
                    ShownName(path) + QStringLiteral(" already exists. Overwrite?"), TMsgDlgType::Warning, buttons);
                remembered = answer;
            }
            // None means the question was closed without a button and counts as Cancel; files
            // written before this point stay on disk.
            if (answer == TModalResult::Cancel || answer == TModalResult::None) {
                reject();
                return;
            }
            if (answer == TModalResult::No)
                continue;
            if (answer == TModalResult::NoToAll) {
                forAll = true;
                remembered = TModalResult::No;
                continue;
            }
            if (answer == TModalResult::YesToAll) {
                forAll = true;
                remembered = TModalResult::Yes;
            }
        }
        QString why;
        {
            // Scoped so that the busy cursor ends before any message box appears.
            THourglass hourglass;
            result = TextExportFrame(path, frames[i], source, &why);
        }
        if (result == kTextCannotWrite) {
            // The remaining frames would most likely fail the same way.
            UiServices::Instance().ShowException(
                WithReason(QStringLiteral("Cannot create file \"%1\".").arg(ShownName(path)), why));
            reject();
            return;
        }
        lastPath = path;
        // The error is reported and the loop goes on with the next frame.
        if (result > 0)
            UiServices::Instance().ShowMessage(QStringLiteral("error in frame-") + QString::number(i + 1));
    }
    // Only the last written frame's result counts here: an error there, or -1, closes the dialog
    // without "Completed" and without opening the editor.
    if (result != 0) {
        accept();
        return;
    }
    // isHidden reflects the setVisible call in ListBox1Click, even when the dialog itself is not
    // visible.
    if (!CheckBox1->isHidden() && CheckBox1->isChecked()) {
        // An empty OpenEditor is treated like an editor that failed to start.
        if (!OpenEditor || !OpenEditor(lastPath)) {
            const TTextEditorSettings editors = TextEditorSettings();
            UiServices::Instance().ShowMessage(
                EditorNotStartedMessage(lastPath, editors.xdgOpen, editors.visual, editors.editor));
        }
    } else {
        UiServices::Instance().ShowMessage(QStringLiteral("Completed"));
    }
    accept();
}

// For example, with xdgOpen "/usr/bin/xdg-open", VISUAL empty and EDITOR "vim", the list reads
// "the desktop's opener /usr/bin/xdg-open, vim from EDITOR, and VISUAL, which is not set".
QString EditorNotStartedMessage(
    const QString& path, const QString& xdgOpen, const QString& visual, const QString& editor)
{
    // It begins with the message's long-standing words; the rest says what was tried.
    QStringList tried {xdgOpen.isEmpty() ? QStringLiteral("the desktop's opener xdg-open, which is not installed")
                                         : QStringLiteral("the desktop's opener ") + xdgOpen};
    QStringList unset;
    for (const auto& [name, value] :
        {std::pair {QStringLiteral("VISUAL"), visual}, {QStringLiteral("EDITOR"), editor}}) {
        // A value of only blanks counts as unset, and a value that is set is shown trimmed.
        if (value.trimmed().isEmpty())
            unset.append(name);
        else
            tried.append(value.trimmed() + QStringLiteral(" from ") + name);
    }
    if (!unset.isEmpty())
        tried.append(unset.join(QStringLiteral(" and "))
            + (unset.size() == 1 ? QStringLiteral(", which is not set") : QStringLiteral(", which are not set")));
    // tried always holds at least two entries here: the opener, plus either a set editor or the
    // entry naming the unset ones, so at least one entry remains before ", and ".
    const QString last = tried.takeLast();
    const QString list = tried.join(QStringLiteral(", ")) + QStringLiteral(", and ") + last;
    return QStringLiteral("can not use 'notepad': no program opened \"%1\". Korva tried %2. The file is written; open "
                          "it with a text editor.")
        .arg(ShownName(path), list);
}

void ShowTextExportDialog(QWidget* owner, TKorvaHost& host) { TScopedDialog<TForm22>(std::in_place, owner, host).Exec(); }

} // namespace korva
