#pragma once
// The about box: the program's name, picture and running version, and a link to the maker's
// web site.
#include <QDialog>

class QLabel;
class QPushButton;

namespace korva {

class TForm20 : public QDialog {
    Q_OBJECT
public:
    explicit TForm20(QWidget* owner);

    void FormShow();
    // Opens the clicked link in the web browser; a failure shows nothing.
    void LinkLabel1LinkClick(const QString& link);
    void Button1Click() { accept(); }

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* LinkLabel1 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

// Help > "Version": creates the about box, shows it modally and releases it.
void ShowAboutBox(QWidget* owner);

} // namespace korva
