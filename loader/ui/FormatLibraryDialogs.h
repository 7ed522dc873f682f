#pragma once
// The three dialogs of the format library: "Select data format" (TForm8) puts a format into the
// editor, "Save format script" (TForm9) stores the editor's script as a new or a replaced user
// format, and "Maintenance user format" (TForm10) renames, deletes and reorders user formats.
// They work on the library held by the data loader dialog.
#include "loader/FormatLibrary.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace korva {

class TListBox;

class TForm8 : public QDialog {
    Q_OBJECT
public:
    TForm8(QWidget* owner, FormatLibrary& library);

    void FormShow();
    void Button1Click();
    void Button2Click();

    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    FormatLibrary& library_;
};

class TForm9 : public QDialog {
    Q_OBJECT
public:
    // script: the editor's lines, stored by "OK".
    TForm9(QWidget* owner, FormatLibrary& library, const QStringList& script);

    void FormShow();
    void RadioButton1Click();
    void Button1Click();
    void Button2Click();

    QRadioButton* RadioButton1 = nullptr;
    QLabel* LabeledEdit1Label = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    FormatLibrary& library_;
    QStringList script_;
};

class TForm10 : public QDialog {
    Q_OBJECT
public:
    TForm10(QWidget* owner, FormatLibrary& library);

    void FormShow();
    void ListBox1Click();
    void LabeledEdit1Change();
    void SpeedButton4Click();
    void SpeedButton3Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void Button1Click();
    void Button2Click();
    void DisplayUserDescription();

    std::vector<SFormatText> UserFormats;
    int SelectedFormat = -1;

    TListBox* ListBox1 = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QToolButton* BitBtn2 = nullptr;
    QPushButton* SpeedButton3 = nullptr;
    QLabel* LabeledEdit1Label = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Exchange(int row, int other);
    void SetRowText(int row);

    FormatLibrary& library_;
};

} // namespace korva
