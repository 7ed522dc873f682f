#pragma once
// The selection and style editor: the curves of a normal-plot variable that depends on more
// than the horizontal parameter. Candidates are grid values in one or two lists, or a picture
// of a coupled grid or of elements; the chosen selections form a private working list whose
// rows take their own colour, line, marker, marker interval and label, and "OK" writes the
// list into the variable of the frame settings dialog's working copy.
#include "dialogs/PictureIndex.h"
#include "dialogs/RCoord.h"
#include "platform/DynamicArray.h"
#include "plots/RFrameSetting.h"

#include <QDialog>
#include <QImage>
#include <QLabel>

#include <functional>
#include <memory>
#include <vector>

class QGridLayout;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace korva {

class RKorvaDataLoader;
class TCardPanel;
class TColorBox;
class TLabeledEdit;
class TLineStyleList;
class TMarkerList;
class TThreeStateCheckBox;

// A "+" beside a style field: a release of the mouse reports its button and the keys held.
class TOverrideLabel : public QLabel {
    Q_OBJECT
public:
    explicit TOverrideLabel(QWidget* parent);
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)> OnMouseUp;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TForm4 : public QDialog {
    Q_OBJECT
public:
    // Edits entry currentScalar of the verticals of frame currentFrame of the working copy.
    TForm4(QWidget* owner, RKorvaDataLoader* store, DynamicArray<RFrameSetting>& working, int currentFrame,
        int currentScalar);
    ~TForm4() override;

    // Opening: false, after a message, when the variable offers nothing to select for the
    // horizontal parameter; the opener then does not show the dialog.
    bool FormShow();

    void DisplaySelection();
    void DisplaySelectionStyle();
    int InsertSelectedParameter(const double* values);
    int InsertSelectedParameter(int element);
    int FindValueInSelParam(double value, double tolerance, int& position) const;
    int FindValueInSelParam(const double* values, double tolerance, int& position) const;
    int FindValueInSelParam(double first, double second, double tolerance, int& position) const;

    // Handlers.
    void ListBox1Click();
    void SpeedButton2Click();
    void ListBox3Click();
    void SpeedButton1Click();
    void Button1Click();
    void Button2Click();
    void FormClose();

    // Picture.
    void CreateElementCanvas();
    int FindCell(double x, double y) const;
    int FindCellOnClick(int px, int py) const;
    int FindGrid(double x, double y, double r) const;
    int FindGridOnClick(int px, int py) const;
    void PaintBox1Paint(QPainter& painter, const QRect& visible);
    void PaintBox1MouseUp(int x, int y);
    void SpeedButton3Click();
    void ComboBox4Click();

    // Style fields.
    void DisplaySelectionStyleColor();
    void DisplaySelectionStyleLine();
    void DisplaySelectionStyleMarker();
    void DisplaySelectionStyleMarkInterval();
    void DisplaySelectionStyleLabelPosition();
    void DisplaySelectionStyleLabel();
    void ColorBox1Click();
    void ComboBox1Click();
    void ComboBox2Click();
    void TSCheckBox1Click();
    void TSCheckBox2Click();
    void LabeledEdit1Change();
    void ComboBox3Click();
    void Edit1Change();
    void LabeledEdit2Change();
    void OverrideMouseUp(int field, Qt::MouseButton button, Qt::KeyboardModifiers keys);

    // State.
    int HorizontalBit = 1;
    int Variable = -1;
    int Mode = 0;
    int GridMask = 0;
    int Component = 0;
    int Component1 = 0;
    int Component2 = 0;
    std::vector<RParam> Values1;
    int ValueCount1 = 0;
    std::vector<RParam> Values2;
    int ValueCount2 = 0;
    std::vector<SPolygon> Polygons;
    int ElementCount = 0;
    std::vector<RSelection> SelectionList;
    std::vector<int> Highlighted;
    SLineFormat VariableFormat;
    TThreeStateCheckBox* LineCheck = nullptr;
    TThreeStateCheckBox* MarkerCheck = nullptr;
    bool Updating = false;
    bool ColorOverridden = false;
    bool LineOverridden = false;
    bool MarkerOverridden = false;
    bool IntervalOverridden = false;
    int ColorIndex = -1;
    int LineIndex = 0;
    int MarkerIndex = 0;
    const double ZoomFactors[7] = {1, 2, 3, 4, 5, 7.5, 10};
    std::unique_ptr<RCoord> Coord;
    std::vector<int> PointState;
    std::vector<int> Picked;
    QImage Outline;

    // Controls.
    TCardPanel* CardPanel1;
    QWidget* Card1;
    QWidget* Card2;
    QLabel* Label1;
    QListWidget* ListBox1;
    QLabel* Label2;
    QListWidget* ListBox2;
    QPushButton* SpeedButton2;
    QLabel* Label3;
    QListWidget* ListBox3;
    QPushButton* SpeedButton1;
    QPushButton* Button1;
    QPushButton* Button2;
    QScrollArea* ScrollBox1;
    QWidget* PaintBox1;
    QComboBox* ComboBox4;
    QPushButton* SpeedButton3;
    QLabel* Label4;
    TColorBox* ColorBox1;
    TLineStyleList* ComboBox1;
    TMarkerList* ComboBox2;
    TLabeledEdit* LabeledEdit1;
    TLabeledEdit* LabeledEdit2;
    QLabel* Label5;
    QComboBox* ComboBox3;
    QLineEdit* Edit1;
    TOverrideLabel* Label6;
    TOverrideLabel* Label7;
    TOverrideLabel* Label8;
    TOverrideLabel* Label9;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The picture takes its size again whenever its box takes its size from the layout.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SVaxisScalar* Entry() const;
    // The phases of opening: the style fields, then the candidates of one grid (a value list,
    // a picture of points or of elements) or of two grids, with the selections they hold.
    void InitStyleControls();
    bool OpenOneGrid(int grid, const SVaxisScalar& e);
    void OpenValueList(int count, const SVaxisScalar& e);
    void OpenPointPicture(int grid, int count, const SVaxisScalar& e);
    bool OpenElementPicture(int table, const SVaxisScalar& e);
    bool OpenTwoGrids(int grid1, int grid2, const SVaxisScalar& e);
    void CopySelections(const SVaxisScalar& e);
    // Says that the variable has nothing to select; false.
    bool NothingToSelect();
    bool ReadGrid(int grid, int& mask, int& count, int& table, std::vector<RParam>& values) const;
    void SetListQuietly(QListWidget* list, const std::function<void()>& change);
    void PreparePicture();
    // The size of the box's client area inside its frame, whether its scroll bars show or not.
    QSize PictureClientSize() const;
    void RepaintPicture();
    void SetPicked(int candidate, bool picked);
    // Every highlighted selection's format.
    void ForHighlighted(const std::function<void(SLineFormat&)>& change);
    void ShowLineOrMarker(bool line);
    void TickLineOrMarker(bool line);
    // Gives every highlighted selection the chosen entry in one style field, unless the field
    // already shows it, then shows the field again.
    void ChooseStyle(int index, int& shown, int SLineFormat::*field, void (TForm4::*display)());
    std::vector<int> HighlightedRowsOf(QListWidget* list) const;
    int CandidateOfSelection(const RSelection& s) const;

    RKorvaDataLoader* store_;
    DynamicArray<RFrameSetting>& working_;
    int frame_;
    int scalar_;
    bool quiet_ = false;
    bool closed_ = false;
    TElementIndex cells_;
    TPointIndex points_;
    std::vector<int> pickedAt_; // place of each candidate in Picked, -1 when not picked
    QGridLayout* styleFields_ = nullptr; // the style fields' rows, which the Line and Marker boxes join
};

// The editor while it is open.

// "Selection": opens the editor on entry currentScalar of frame currentFrame of the working
// copy, for the horizontal parameter given as a bit (1 t, 2 x, 4 y).
void ShowSelectionEditor(QWidget* owner, RKorvaDataLoader* store, DynamicArray<RFrameSetting>& working,
    int currentFrame, int currentScalar, int horizontalBit);

} // namespace korva
