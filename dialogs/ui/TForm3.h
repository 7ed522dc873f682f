#pragma once
// The variable picker: lists the candidates the opener put into the main window's hand-over
// list; "OK" cuts that list down to the highlighted rows and sets the answer flag.
#include <QDialog>

class QListWidget;
class QPushButton;

namespace korva {

class TKorvaHost;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    TForm3(QWidget* owner, TKorvaHost& host);
    ~TForm3() override;

    void FormShow();
    void Button1Click();
    void Button2Click();

    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TKorvaHost& host_;
    bool shown_ = false;
};

// Opens the picker on the host's hand-over list, captioned "Select variable(s)"; the opener
// reads the answer from SelectedScalarsOK and SelectedScalars.
void ShowVariablePicker(QWidget* owner, TKorvaHost& host);

} // namespace korva
