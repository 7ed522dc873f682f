#pragma once
// "selection of (t)": the t values for which a contour and vector frame is drawn, one page
// each. The left list holds every t value of the contour variable's t grid, the right list the
// chosen ones in ascending order; "OK" writes them into the frame.
#include "loader/DataStoreRecords.h"
#include "plots/RFrameSetting.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace korva {

class TKorvaHost;

class TForm13 : public QDialog {
    Q_OBJECT
public:
    // frame: the contour block the dialog reads and, on "OK", writes.
    TForm13(QWidget* owner, TKorvaHost& host, SContourSetting& frame);
    ~TForm13() override;

    void FormShow();
    void DisplaySelectedParameters();
    void ListBox1Click();
    void ListBox2Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // 0 inserted, 1 refused (the t value is listed already).
    int InsertSelectedParameter(const double* values);
    int FindValueInSelParam(double value, double tolerance, int& position) const;
    void Button1Click();
    void Button2Click();
    void FormClose();

    int ContourScalar = -1;
    std::vector<RSelection> SelectionList;
    std::vector<RParam> GridValues;
    int GridValueCount = 0;

    QLabel* Label1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    TKorvaHost& host_;
    SContourSetting& frame_;
    bool shown_ = false;
};

// The "Selection" button: the dialog for the frame's contour variable, modal, then released.
void ShowContourValuesDialog(QWidget* owner, TKorvaHost& host, SContourSetting& frame, int contourScalar);

} // namespace korva
