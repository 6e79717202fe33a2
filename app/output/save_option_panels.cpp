/*
 * Builds the option form that the save dialog shows under its file list. There is one panel per
 * image format, all stacked at the same place; the dialog hides them all and shows the one for the
 * chosen type. Each control writes its choice into shell::gSetup.SaveFormatOptions as soon as the
 * user changes it. subSetup fills the controls from those settings once, then runs the dependent
 * click handlers so the visible controls match. The two number trios keep a slider, a box and spin
 * arrows in step, and CommitTypedNumbers hands both trios to CommitTrioText when the save is
 * accepted.
 */
#include "app/output/save_option_panels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <algorithm>
#include <functional>

#include "app/output/number_trio.h"
#include "app/shell/dialogs.h"
#include "app/shell/image_fit.h"
#include "app/shell/settings.h"
#include "app/shell/text_entry.h"

namespace output {

namespace {

// subSetup places every format panel at x = 8, y = 0 in a 400 x 70 area; the titled option frames
// inside are 66 high.
constexpr int kPanelLeft = 8;
constexpr int kPanelWidth = 400;
constexpr int kPanelHeight = 70;
constexpr int kFrameHeight = 66;
constexpr QSize kColourButton{57, 17};
constexpr QSize kNumberBox{30, 20};
constexpr QSize kSpin{17, 20};

// The button's colour as an OLE colour, which may name a system colour.
constexpr char kOleColour[] = "oleColour";

// Returns a reference into the global settings, so every handler below writes the live settings
// record.
auto& Formats() {
  return shell::gSetup.SaveFormatOptions.Formats;
}

// Panels are created without geometry; subSetup sets it for the top-level ones.
QFrame* Panel(QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setFrameShape(QFrame::NoFrame);
  return panel;
}

// Moves the widget without resizing it, for labels that keep their own size. It returns the widget
// so that creating and placing fit in one expression.
template <typename T>
T* Placed(T* widget, int left, int top) {
  widget->move(left, top);
  return widget;
}

template <typename T>
T* Placed(T* widget, int left, int top, QSize size) {
  widget->setGeometry(QRect(QPoint(left, top), size));
  return widget;
}

// A titled frame with two options one above the other; a click reports the option's index.
std::array<QRadioButton*, 2> OptionPair(QWidget* panel, const QString& title, int left, int width,
                                        const QString& first, const QString& second,
                                        std::function<void(int)> clicked) {
  // The frame starts at the top of the panel; the QButtonGroup is its child and goes with it.
  auto* frame = Placed(new QGroupBox(title, panel), left, 0, QSize(width, kFrameHeight));
  auto* group = new QButtonGroup(frame);
  std::array<QRadioButton*, 2> options{};
  const QString captions[] = {first, second};
  // The options sit 18 and 40 pixels down, each 20 high and 12 narrower than the frame. Their ids
  // in the group are 0 and 1, which idClicked passes on to clicked.
  for (int index = 0; index < 2; ++index) {
    options[static_cast<size_t>(index)] =
        Placed(new QRadioButton(captions[index], frame), 8, 18 + 22 * index, QSize(width - 12, 20));
    group->addButton(options[static_cast<size_t>(index)], index);
  }
  // idClicked fires only on clicks, not on setChecked, so Check in subSetup does not write the
  // settings.
  QObject::connect(group, &QButtonGroup::idClicked, frame, std::move(clicked));
  return options;
}

// The trio of a number of the settings record: every change of the slider is stored at once, and
// an emptied box shows the stored number again.
NumberTrio FieldTrio(QSlider* slider, QLineEdit* box, QScrollBar* spin, int16_t& field, int minimum,
                     int maximum) {
  // The text source reads field by reference at each call, so it always shows the stored number as
  // of that moment. The field must outlive the trio; here it lives in the global settings.
  const NumberTrio trio{slider,  box,     spin,
                        minimum, maximum, [&field] { return QString::number(field); }};
  ConnectNumberTrio(trio);
  // The box is the connection's context, so storing stops when the box goes. The value is narrowed
  // to int16_t, which the ranges used here (1 to 100 and 1 to 25) fit.
  QObject::connect(slider, &QSlider::valueChanged, box,
                   [&field](int value) { field = static_cast<int16_t>(value); });
  return trio;
}

// Any stored index other than 1 checks the first option: 0, 2 or -1 all select option 0.
void Check(const std::array<QRadioButton*, 2>& options, int index) {
  options.at(static_cast<size_t>(index == 1 ? 1 : 0))->setChecked(true);
}

// Gives the settings record its 1/0 flag.
uint8_t Ticked(const QCheckBox* box) {
  return box->isChecked() ? 1 : 0;
}

// The property keeps the OLE value that ChooseButtonColour returns later. Both colour roles are
// set, with auto-fill, so the button's face shows the colour.
void ShowButtonColour(QPushButton* button, int32_t oleColour) {
  button->setProperty(kOleColour, oleColour);
  QPalette palette = button->palette();
  palette.setColor(QPalette::Button, shell::OleColourToQColor(oleColour));
  palette.setColor(QPalette::Window, shell::OleColourToQColor(oleColour));
  button->setPalette(palette);
  button->setAutoFillBackground(true);
}

}  // namespace

// Every panel must exist before subSetup, which lays out, hides and fills all of them.
frmSaveDialogExtensionAllFormats::frmSaveDialogExtensionAllFormats(QWidget* parent)
    : QWidget(parent) {
  setFixedSize(kWidth, kHeight);
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  BuildGifPanel();
  BuildPngPanel();
  BuildJpegPanel();
  BuildJpeg2000Panel();
  BuildTiffPanel();
  subSetup();
}

frmSaveDialogExtensionAllFormats::~frmSaveDialogExtensionAllFormats() = default;

void frmSaveDialogExtensionAllFormats::BuildGifPanel() {
  picFrameGIF = Panel(this);
  // Index 0 (None) or 1 (LZW) goes into Gif.Compression.
  optGIFCompression =
      OptionPair(picFrameGIF, QStringLiteral("Compression"), 72, 120, QStringLiteral("None"),
                 QStringLiteral("LZW"), [this](int index) { optGIFCompression_Click(index); });
  chkGIFTransparent =
      Placed(new QCheckBox(QStringLiteral("Transparent"), picFrameGIF), 224, 8, QSize(110, 17));
  // The colour button sits under the check box, indented by 16 pixels; chkGIFTransparent_Click
  // shows it only while the box is ticked.
  cmdGIFTransparentColor = Placed(new QPushButton(picFrameGIF), 240, 24, kColourButton);
  // clicked fires only when the user ticks the box, not on setChecked, which is why subSetup calls
  // the handler itself.
  connect(chkGIFTransparent, &QCheckBox::clicked, this, [this] { chkGIFTransparent_Click(); });
  connect(cmdGIFTransparentColor, &QPushButton::clicked, this,
          [this] { cmdGIFTransparentColor_Click(); });
}

void frmSaveDialogExtensionAllFormats::BuildPngPanel() {
  picFramePNG = Panel(this);
  // Index 0 is 24 bit and 1 is 8 bit, as stored in Png.ColorDepth.
  optPNGColorDepth =
      OptionPair(picFramePNG, QStringLiteral("Color Depth"), 88, 104, QStringLiteral("24 bit"),
                 QStringLiteral("8bit"), [this](int index) { optPNGColorDepth_Click(index); });
  chkPNGTransparent =
      Placed(new QCheckBox(QStringLiteral("Transparent"), picFramePNG), 200, 8, QSize(110, 17));
  cmdPNGtransprentColor = Placed(new QPushButton(picFramePNG), 216, 24, kColourButton);
  connect(chkPNGTransparent, &QCheckBox::clicked, this, [this] { chkPNGTransparent_Click(); });
  connect(cmdPNGtransprentColor, &QPushButton::clicked, this,
          [this] { cmdPNGtransprentColor_Click(); });
}

void frmSaveDialogExtensionAllFormats::BuildJpegPanel() {
  picFrameJPG = Panel(this);
  Placed(new QLabel(QStringLiteral("Quality:"), picFrameJPG), 0, 4);
  sldJPGQuality = Placed(new QSlider(Qt::Horizontal, picFrameJPG), 64, 0, QSize(129, 37));
  sldJPGQuality->setTickPosition(QSlider::TicksBelow);
  sldJPGQuality->setTickInterval(10);
  sldJPGQuality->setPageStep(10);
  // Below the slider's ticks, the arrows against the box.
  txtJPGQuality = Placed(new QLineEdit(picFrameJPG), 130, 37, kNumberBox);
  // Three characters allow the largest quality, 100.
  txtJPGQuality->setMaxLength(3);
  txtJPGQualityD = Placed(new QScrollBar(Qt::Vertical, picFrameJPG), 160, 37, kSpin);
  // Bound to Jpeg.Quality with a range of 1 to 100.
  quality_ =
      FieldTrio(sldJPGQuality, txtJPGQuality, txtJPGQualityD, Formats().Jpeg.Quality, 1, 100);
  // Index 0 is Standard and 1 is Progressive, as stored in Jpeg.Encoding.
  optJPGEncoding =
      OptionPair(picFrameJPG, QStringLiteral("Encoding"), 200, 100, QStringLiteral("Standard"),
                 QStringLiteral("Progressive"), [this](int index) { optJPGEncoding_Click(index); });
  optJPGColorDepth =
      OptionPair(picFrameJPG, QStringLiteral("Color Depth"), 304, 92, QStringLiteral("24 bit"),
                 QStringLiteral("8bit"), [this](int index) { optJPGColorDepth_Click(index); });
}

void frmSaveDialogExtensionAllFormats::BuildJpeg2000Panel() {
  picFrameJPG2000 = Panel(this);
  // Index 1 (Lossy) also shows the rate controls through optJPG2000Compression_Click.
  optJPG2000Compression = OptionPair(picFrameJPG2000, QStringLiteral("Compression"), 72, 120,
                                     QStringLiteral("Loseless"), QStringLiteral("Lossy"),
                                     [this](int index) { optJPG2000Compression_Click(index); });
  // The rate controls sit to the right of the frame and are hidden unless Lossy is chosen.
  picFrameJPG2000Lossy = Placed(Panel(picFrameJPG2000), 200, 0, QSize(200, kPanelHeight));
  sldJPEG2000Compression =
      Placed(new QSlider(Qt::Horizontal, picFrameJPG2000Lossy), 0, 0, QSize(153, 37));
  sldJPEG2000Compression->setTickPosition(QSlider::TicksBelow);
  sldJPEG2000Compression->setPageStep(2);
  txtJPG2000Compression =
      Placed(new QLineEdit(picFrameJPG2000Lossy), 96, 37, QSize(24, kNumberBox.height()));
  // Two characters allow the largest rate, 25.
  txtJPG2000Compression->setMaxLength(2);
  txtJPG2000CompressionD =
      Placed(new QScrollBar(Qt::Vertical, picFrameJPG2000Lossy), 120, 37, kSpin);
  // Bound to Jpeg2000.Rate with a range of 1 to 25.
  rate_ = FieldTrio(sldJPEG2000Compression, txtJPG2000Compression, txtJPG2000CompressionD,
                    Formats().Jpeg2000.Rate, 1, 25);
}

void frmSaveDialogExtensionAllFormats::BuildTiffPanel() {
  picFrameTiff = Panel(this);
  // The compression row is the top 26 pixels of the TIFF panel. For PDF, ShowPanelOfPattern shows
  // picFrameTiff without this row, leaving only the append row below it.
  picFrameTiffOnly = Placed(Panel(picFrameTiff), 0, 0, QSize(kPanelWidth, 26));
  auto* label = Placed(new QLabel(QStringLiteral("Compression:"), picFrameTiffOnly), 0, 4);
  // The list sits at 72 pixels; a substitute font wider than the original pushes it right.
  const int listLeft = std::max(72, label->sizeHint().width() + 4);
  cboTIFFCompression = Placed(new QComboBox(picFrameTiffOnly), listLeft, 0, QSize(160, 22));
  // activated fires only on a user choice, not on the setCurrentIndex in subSetup.
  connect(cboTIFFCompression, &QComboBox::activated, this, [this] { cboTIFFCompression_Click(); });
  // Placed below the compression row; fncShowSaveDialogEx shows it only when singlePage is false.
  picAppendMode = Placed(Panel(picFrameTiff), 0, 26, QSize(kPanelWidth, 44));
  // Shown only where pages are added to an existing file; no save of a single image reads them.
  cboAppendMode = Placed(new QComboBox(picAppendMode), 72, 0, QSize(160, 22));
  cboOutputMode = Placed(new QComboBox(picAppendMode), 240, 0, QSize(120, 22));
}

void frmSaveDialogExtensionAllFormats::CommitTypedNumbers() {
  // This passes typed but unconfirmed text of both numbers to CommitTrioText before the dialog
  // closes.
  CommitTrioText(quality_);
  CommitTrioText(rate_);
}

void frmSaveDialogExtensionAllFormats::subSetup() {
  // All five panels get the same geometry, so they overlap and only the one left visible is seen.
  // picFrameTiffOnly keeps its own place inside picFrameTiff.
  for (QFrame* panel : {picFrameGIF, picFramePNG, picFrameJPG, picFrameJPG2000, picFrameTiff}) {
    panel->setGeometry(kPanelLeft, 0, kPanelWidth, kPanelHeight);
    panel->setFrameShape(QFrame::NoFrame);
  }
  // Everything starts hidden until the dialog picks a type.
  subSetVisibility();

  const auto& options = shell::gSetup.SaveFormatOptions;
  // Clearing first means a second call does not duplicate the items.
  cboTIFFCompression->clear();
  // The order gives the stored index: for example, Tiff.Compression 4 selects LZW.
  cboTIFFCompression->addItems({QStringLiteral("None"), QStringLiteral("Packbits"),
                                QStringLiteral("CCITT Group 4 Fax"),
                                QStringLiteral("CCITT Group 3 Fax"), QStringLiteral("LZW"),
                                QStringLiteral("JPEG"), QStringLiteral("Deflate")});
  cboAppendMode->clear();
  cboAppendMode->addItems({QStringLiteral("Beginning of file"), QStringLiteral("End of file")});
  // Index 0 is the beginning of the file and 1 is the end.
  cboAppendMode->setCurrentIndex(options.AppendMode);
  cboOutputMode->clear();
  cboOutputMode->addItems({QStringLiteral("Overwrite"), QStringLiteral("New File")});
  cboOutputMode->setCurrentIndex(options.OutputMode);

  const auto& formats = options.Formats;
  // setChecked sends no idClicked, so loading the values writes nothing back.
  Check(optGIFCompression, formats.Gif.Compression);
  chkGIFTransparent->setChecked(formats.Gif.Transparent != 0);
  ShowButtonColour(cmdGIFTransparentColor, formats.Gif.TransparentColor);
  Check(optPNGColorDepth, formats.Png.ColorDepth);
  chkPNGTransparent->setChecked(formats.Png.Transparent != 0);
  ShowButtonColour(cmdPNGtransprentColor, formats.Png.TransparentColor);
  SetTrioValue(quality_, formats.Jpeg.Quality);
  Check(optJPGEncoding, formats.Jpeg.Encoding);
  Check(optJPGColorDepth, formats.Jpeg.ColorDepth);
  Check(optJPG2000Compression, formats.Jpeg2000.Compression);
  SetTrioValue(rate_, formats.Jpeg2000.Rate);
  cboTIFFCompression->setCurrentIndex(formats.Tiff.Compression);

  // Running the handlers makes the colour buttons and the lossy panel match the loaded settings.
  // It also rewrites the settings: a stored flag of 2 becomes 1, and a stored JPEG 2000 index of
  // 2, shown as option 0, is rewritten as 0.
  chkGIFTransparent_Click();
  chkPNGTransparent_Click();
  optJPG2000Compression_Click(optJPG2000Compression[1]->isChecked() ? 1 : 0);
}

void frmSaveDialogExtensionAllFormats::subSetVisibility() {
  // picFrameTiffOnly is hidden too, because ShowPanelOfPattern shows it separately for TIFF only.
  for (QFrame* panel :
       {picFrameGIF, picFramePNG, picFrameJPG, picFrameJPG2000, picFrameTiff, picFrameTiffOnly})
    panel->setVisible(false);
}

void frmSaveDialogExtensionAllFormats::optGIFCompression_Click(int index) {
  Formats().Gif.Compression = static_cast<uint8_t>(index);
}

void frmSaveDialogExtensionAllFormats::chkGIFTransparent_Click() {
  // The colour button is visible only while the box is ticked.
  cmdGIFTransparentColor->setVisible(chkGIFTransparent->isChecked());
  Formats().Gif.Transparent = Ticked(chkGIFTransparent);
}

void frmSaveDialogExtensionAllFormats::cmdGIFTransparentColor_Click() {
  // When the colour dialog is cancelled, the button's old value is returned, so the setting is
  // rewritten unchanged.
  Formats().Gif.TransparentColor = ChooseButtonColour(cmdGIFTransparentColor);
}

void frmSaveDialogExtensionAllFormats::optPNGColorDepth_Click(int index) {
  Formats().Png.ColorDepth = index;
}

void frmSaveDialogExtensionAllFormats::chkPNGTransparent_Click() {
  cmdPNGtransprentColor->setVisible(chkPNGTransparent->isChecked());
  Formats().Png.Transparent = Ticked(chkPNGTransparent);
}

void frmSaveDialogExtensionAllFormats::cmdPNGtransprentColor_Click() {
  Formats().Png.TransparentColor = ChooseButtonColour(cmdPNGtransprentColor);
}

void frmSaveDialogExtensionAllFormats::optJPGEncoding_Click(int index) {
  Formats().Jpeg.Encoding = static_cast<uint8_t>(index);
}

void frmSaveDialogExtensionAllFormats::optJPGColorDepth_Click(int index) {
  Formats().Jpeg.ColorDepth = index;
}

void frmSaveDialogExtensionAllFormats::optJPG2000Compression_Click(int index) {
  Formats().Jpeg2000.Compression = static_cast<uint8_t>(index);
  // The rate controls appear only for index 1, Lossy.
  picFrameJPG2000Lossy->setVisible(index == 1);
}

void frmSaveDialogExtensionAllFormats::cboTIFFCompression_Click() {
  // The index maps through the item order set in subSetup.
  Formats().Tiff.Compression = static_cast<int16_t>(cboTIFFCompression->currentIndex());
}

int32_t frmSaveDialogExtensionAllFormats::ChooseButtonColour(QPushButton* button) {
  // After a confirmed choice, the colour is read back from the button's Button role and stored
  // again as an OLE value in its property.
  if (shell::fncShowColorDialog(this, button))
    ShowButtonColour(button, shell::QColorToOleColour(button->palette().color(QPalette::Button)));
  return button->property(kOleColour).toInt();
}

}  // namespace output
