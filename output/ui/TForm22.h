#pragma once
// "Export text file": writes the data of the chosen frame settings as tagged text files next
// to the document, asks before replacing files and can open the one written file in the
// user's text editor.
#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QShowEvent;

namespace korva {

class TKorvaHost;

class TForm22 : public QDialog {
    Q_OBJECT
public:
    TForm22(QWidget* owner, TKorvaHost& host);

    void FormShow();
    void ListBox1Click();
    void Button1Click();
    void Button2Click() { reject(); }

    // Starts the editor on a file; true when it started. Tests replace it.
    std::function<bool(const QString&)> OpenEditor;

    QListWidget* ListBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TKorvaHost& host_;
};

// File > "Export" > "Text ...": the dialog, modal, with owner as its owner.
void ShowTextExportDialog(QWidget* owner, TKorvaHost& host);

// The message when no editor could be started on the written file at path: what was tried,
// from the desktop's opener (its path, empty when it is not installed) to the editors VISUAL
// and EDITOR name.
QString EditorNotStartedMessage(
    const QString& path, const QString& xdgOpen, const QString& visual, const QString& editor);

} // namespace korva
