#pragma once
// The option panels of the sixteen tasks and the shared groups below them (the background colour
// and the position pick): their controls, loading a panel from the saved task options, storing
// it back, and what each control does when it changes. Values set from code notify like user
// edits, so loading a panel runs its handlers.
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QWidget;

namespace browse {
class ViewerMouse;
}
namespace shell {
class MainWindow;
}

namespace edit {

struct EditState;

// Whether selected corners enclose an area: a click, or a drag along one row or column, does not.
bool EnclosesArea(const QRect& corners);

class TaskPanels : public QObject {
 public:
  // `enable` is subEnableTaskButtons; `sharedArea` holds the shared groups.
  TaskPanels(shell::MainWindow& window, EditState& state, browse::ViewerMouse& mouse,
             std::function<void(bool)> enable, QWidget* sharedArea);

  // Loads the panel of the current task from gSetup.TaskOptions (the last step of
  // subResetTaskOptions).
  void Load(int32_t task);
  // Stores the panel of the current task into gSetup.TaskOptions (tasks 1 to 15).
  void subReadTaskOptions();
  // Whether the options of task as they stand would change the image: a rotation needs an angle,
  // a resize another size, a mouse crop a region drawn, a typed crop bounds that cut (or one
  // beyond the image, to be said), a watermark a picture to merge shown in its panel (not wholly
  // transparent), a red-eye correction an ellipse with an area (drawn now, or else read by an
  // earlier preview), brightness and contrast a value off the middle and a colour ticked (or a
  // grey picture), a canvas or a coloured frame a width, a text a text, a mask a level short of
  // wholly transparent or its blur.
  bool OptionsChangeImage(int32_t task) const;
  // The ellipse selected on the viewer's control with the mouse, corners as drawn; nothing when
  // no ellipse is selected.
  std::optional<QRect> SelectedEllipse() const;
  // The first typed crop bound that lies beyond an image of `image` size (or is no number), as
  // its name and text ("Right 900"); nothing when every bound is a pixel of the image.
  std::optional<QString> KeyInCropBoundOutside(QSize image) const;
  // Whether the typed crop would cut an image of `image` size: an ellipse colours what lies
  // outside it, a rectangle must leave out a pixel.
  bool KeyInCropCuts(QSize image) const;
  // The first typed crop bound that does not lie before the bound across from it ("Left 500"
  // and "Right 300"); nothing when the bounds keep at least two columns and two rows.
  std::optional<std::pair<QString, QString>> KeyInCropBoundsCrossed() const;
  // Takes what is typed in every numeric box as leaving the box does (clamped, rounded), so that
  // a box shows the value a preview uses even when the focus never left it.
  void CommitTypedValues();
  void subLoadWatermarkImage(const QString& path);
  void cmdSelectMerge_Click();
  // Hides the shared groups and clears the mouse's boxes (steps of subResetTaskOptions).
  void ResetSharedControls();
  // Stacks the shown shared groups from the top of their area.
  void ArrangeSharedControls();

  // Shared groups.
  QWidget* FrameBackColor;
  QPushButton* picCropBackColor;
  QCheckBox* chkCropBackColor;
  QWidget* picLocation;
  QCheckBox* chkSelectLocation;
  QLabel* lblSelectLocation;
  // 1 Flip
  QButtonGroup* optFlip;
  // 2 Rotate
  QLineEdit* txtDegrees;
  QScrollBar* sbDegrees;
  std::array<QPushButton*, 4> cmdAngle;
  QCheckBox* chkRotateResample;
  // 3 Resize
  QButtonGroup* optResize;
  QWidget* frameResize;
  QLineEdit* txtResizeWidth;
  QLineEdit* txtResizeHeight;
  QCheckBox* chkResizeRatio;
  QWidget* FrameScale;
  QLineEdit* txtScale;
  QCheckBox* chkResizeResample;
  // 4, 5, 6, 7 sliders and their value labels
  QSlider* sldBlur;
  QLabel* lblBlur;
  QSlider* sldContrast;
  QLabel* lblContrastValue;
  QCheckBox *chkConRed, *chkConGreen, *chkConBlue;
  QSlider* sldBrightness;
  QLabel* lblBrightessValue;
  QCheckBox *chkBrRed, *chkBrGreen, *chkBrBlue;
  QSlider* sldSharpen;
  QLabel* lblSharpen;
  // 8 Crop
  QButtonGroup* optCropSelect;
  QWidget* frameCropFixed;
  QLineEdit *txtCropLeft, *txtCropTop, *txtCropRight, *txtCropBot;
  QComboBox* cmbCrop;
  QWidget* frameCropMouse;
  QCheckBox* chkCropMouse;
  QLabel* lblSelectRegionStart;
  QLabel* lblSelectRegionEnd;
  // 9 Watermark
  QPushButton* cmdSelectMerge;
  QWidget* picWatermarkImageContainer;
  QLabel* picWatermarkImage;
  QLabel* lblWatermarkResolution;
  QSlider* sldWatermarkTransparency;
  QLabel* lblWatermarkTransparency;
  QCheckBox* chkWatermarkTransparent;
  QWidget* picTransparentOptions;
  QPushButton* picWatermarkTransparentColor;
  QCheckBox* chkWatermarkTransparentColor;
  QString mstrWatermarkFile;
  // 10 Text
  QLineEdit* txtDraw;
  QCheckBox *chkTextBold, *chkTextItalic, *chkTextUnderline;
  QPushButton* cmdTextColor;
  QPushButton* cmdTextBackground;
  QCheckBox* chkTransparent;
  QCheckBox* chkAntiAlias;
  QWidget* picTextOrientation;
  QButtonGroup* OptTextOrientation;
  QWidget* picTextAlignment;
  QButtonGroup* OptTextAlignment;
  QWidget* picTextOrientationCustom;
  QLineEdit* txtTextAngle;
  QScrollBar* vsbTextAngle;
  // 12 Canvas
  std::array<QLineEdit*, 4> txtCanvasCustom;
  // 13 Frame
  QButtonGroup* OptFrameStyle;
  QWidget* picFrameImage;
  QButtonGroup* OptFrameImage;
  QCheckBox* chkFrameImageResizeCanvas;
  QWidget* picFrameColor;
  QLineEdit* txtFrameSize;
  QScrollBar* vsFrameSize;
  // 14 Mask, 15 Shadow
  QButtonGroup* OptMask;
  QSlider* sldMask;
  QLabel* lblMask;
  QCheckBox* chkMaskTransparent;
  QButtonGroup* OptShadow;
  // 16 Red-eye
  QCheckBox* chkRedEye;

  int16_t mintTaskPicture = 0;
  bool mbPickTransparentColor = false;
  // Undoes an unconfirmed preview and reloads the panel (subResetTaskPreview False); edit mode
  // sets it.
  std::function<void()> UndoPreview;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* Panel(int task) const;
  // The size of the image on the viewer's control.
  QSize ImageSize() const;
  // Whether brightness or contrast at the slider's value changes the picture: off the middle, on
  // a channel ticked or on a grey picture (whose greys change whatever is ticked).
  bool ToneChangesImage(const QSlider* slider,
                        const std::array<const QCheckBox*, 3>& channels) const;
  // Shows the typed crop bounds of the whole of an image of `image` size.
  void ShowWholeImageCrop(QSize image);
  bool LoadValues(int32_t task);
  void Changed();
  // A scale typed with a fraction becomes the whole percent used.
  void RoundScale();
  void BuildShared(QWidget* area);
  void BuildFlipRotateResize();
  void BuildAdjustments();
  void BuildCrop();
  void BuildWatermark();
  void BuildText();
  void BuildCanvasFrameMaskShadow();
  void WireMouse();
  void UndoPreviewBeforeSelecting(QCheckBox* box);
  void ChooseColourOnClick(QPushButton* button);
  void CoupleRatio(QLineEdit* changed, QLineEdit* other, bool& ownGuard, bool& otherGuard,
                   int32_t from, int32_t to);

  shell::MainWindow& w_;
  EditState& state_;
  browse::ViewerMouse& mouse_;
  std::function<void(bool)> enable_;
  bool mbSettingWidth = false;
  bool mbSettingHeight = false;
  // The image the typed crop bounds or the resize boxes were set for. A preview on the control
  // is put back before the task, so its size would not do.
  QSize panelImage_;
  // What leaving each numeric box does.
  std::vector<std::function<void()>> commits_;
};

}  // namespace edit
