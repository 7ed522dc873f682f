#pragma once
// "Print": chooses pages (the current one, all, a range, or picked on their thumbnails) and
// prints them as one job, one sheet per page, at the printer's resolution.
#include "output/PrintChoice.h"
#include "output/PrintJob.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QShowEvent;

namespace korva {

class ROrvanePage;
class TKorvaHost;
class TForm18;

// One page's thumbnail: the printer sheet with the page on it, drawn when it is first shown,
// and the red (chosen) or white frame around the page.
class TThumbnail : public QWidget {
    Q_OBJECT
public:
    TThumbnail(QWidget* parent, TForm18& form, int index);
    // The picture, made on first use; null for a page that was not complete.
    const QImage& Picture();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TForm18& form_;
    int index_;
    bool made_ = false;
    QImage picture_;
};

class TForm18 : public QDialog {
    Q_OBJECT
public:
    // Prints on printer (the program's shared printer, or a test's PDF printer).
    TForm18(QWidget* owner, TKorvaHost& host, QPrinter& printer);
    ~TForm18() override;

    void FormShow();
    void RadioButton1Click(int tag);
    void setPage(int i);
    void resetPage(int i);
    int needPrint() const { return Choice.NeedPrint(); }
    void ImClick(int i);
    void Edit1Change();
    void Button1Click();
    void Button2Click() { reject(); }
    void FormClose();

    int PageCount = 0;
    std::vector<TThumbnail*> Thumbnail;
    TPrintChoice Choice;
    // Corners of each page's rectangle in its thumbnail: (0, 0), (w, 0), (w, h), (0, h).
    std::vector<std::array<QPoint, 4>> PageFrame;

    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    friend class TThumbnail;
    // Draws page i's thumbnail picture; false when its replay failed.
    bool MakeThumbnail(int i, QImage& picture);
    void ApplyChoice();

    TKorvaHost& host_;
    QPrinter& printer_;
    std::vector<ROrvanePage*> pages_;
    std::vector<bool> completeAtOpen_;
    int side_ = 0;
    bool shown_ = false;
};

// File > "Print ...": the dialog, modal, with owner as its owner.
void ShowPrintDialog(QWidget* owner, TKorvaHost& host, QPrinter& printer);

} // namespace korva
