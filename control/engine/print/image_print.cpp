#include "control/engine/print/image_print.h"

#include <algorithm>

#include "control/engine/print/icprinters.h"
#include "control/engine/print/print_preview.h"
#include "platform/base/rounding.h"
#include "platform/graphics/resolution.h"

namespace pictavo {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kCmPerInch = 2.54;
constexpr int kDpiOfNoResolution = 100;

// Printer dots for a length of image pixels at a printed scale.
int PrinterDots(int pixels, double dots_per_pixel, double scale_percent) {
  return static_cast<int>(plat::TruncHalfUp(pixels * dots_per_pixel * scale_percent / 100));
}

int CmToDots(double cm, int resolution) {
  return static_cast<int>(plat::TruncHalfUp(cm / kCmPerInch * resolution));
}

}  // namespace

int EffectiveDpi(int32_t pels_per_metre) {
  return plat::GivesPhysicalSize(pels_per_metre) ? plat::DpiOfPelsPerMetre(pels_per_metre)
                                                 : kDpiOfNoResolution;
}

void TImagePrint::SetPrintScale(double percent) {
  if (percent > 0) scale_ = percent;
}

void TImagePrint::SetPrintCopies(int copies) {
  if (copies > 0) copies_ = copies;
}

void TImagePrint::SetPrintPaperSize(int code) {
  if (code > 0) paper_ = code;
}

int TImagePrint::PrinterCount() const {
  return static_cast<int>(plat::Printer().Printers().size());
}

std::string TImagePrint::PrinterName(int index) const {
  const std::vector<std::string> printers = plat::Printer().Printers();
  if (index < 0 || index >= static_cast<int>(printers.size())) return {};
  return printers[index];
}

bool TImagePrint::SelectPrinterByName(const std::string& name) {
  return SelectPrinterByName(plat::Printer().Printers(), name);
}

bool TImagePrint::SelectPrinterByName(const std::vector<std::string>& printers,
                                      const std::string& name) {
  bool found = false;
  for (size_t i = 0; i < printers.size(); ++i) {
    if (printers[i] != name) continue;
    PrinterIndex = static_cast<int>(i);
    found = true;
  }
  return found;
}

void TImagePrint::RequireAPrinter() const {
  if (PrinterCount() == 0) throw plat::EPrinter(plat::NoPrinterReason());
}

int TImagePrint::Print(const TicBitmap& image) {
  try {
    return PrintOnPage(image);
  } catch (const plat::EPrintCancelled&) {
    // The user gave up on an answer of the print service; a job was cancelled there.
    return prCancelled;
  }
}

int TImagePrint::PrintOnPage(const TicBitmap& image) {
  // Said before the preview, which would show an empty page and no printer to choose, and the
  // print then fail on the missing device. A print service that is down lists no printer either:
  // the user is told which it is, as queues set up are not lost when it stops.
  RequireAPrinter();
  const int x_dpi = EffectiveDpi(image.GetXPelsPerMeter());
  const int y_dpi = EffectiveDpi(image.GetYPelsPerMeter());
  const double image_w_mm = image.Width() * kMmPerInch / x_dpi;
  const double image_h_mm = image.Height() * kMmPerInch / y_dpi;
  if (UsePrintDialog) {
    if (!AskSettings(image, image_w_mm, image_h_mm)) return prCancelled;
    // The service or the queues may have gone while the preview was open.
    RequireAPrinter();
  }

  const int resolution = PreparePrinter();
  plat::TPrinter& printer = plat::Printer();
  if (PrintFit || PrintCentre) {
    const double page_w_mm = printer.PageWidth() * kMmPerInch / resolution;
    const double page_h_mm = printer.PageHeight() * kMmPerInch / resolution;
    if (PrintFit) FitToPage(image_w_mm, image_h_mm, page_w_mm, page_h_mm);
    if (PrintCentre) CentreOnPage(image_w_mm, image_h_mm, page_w_mm, page_h_mm);
  }

  const double fx = static_cast<double>(resolution) / x_dpi;
  const double fy = static_cast<double>(resolution) / y_dpi;
  printer.BeginDoc();
  PrintBitmap(printer.Canvas(), CmToDots(left_cm_, resolution), CmToDots(top_cm_, resolution),
              PrinterDots(image.Width(), fx, scale_), PrinterDots(image.Height(), fy, scale_),
              image);
  printer.EndDoc();
  return prPrinted;
}

bool TImagePrint::AskSettings(const TicBitmap& image, double image_w_mm, double image_h_mm) {
  TPrintSettings settings{.orientation = PrintOrientation,
                          .printer_index = PrinterIndex,
                          .left_cm = left_cm_,
                          .top_cm = top_cm_,
                          .copies = copies_,
                          .scale = scale_,
                          .fit = PrintFit,
                          .centre = PrintCentre,
                          .paper_code = paper_};
  if (!ShowPrintPreview(settings, image, image_w_mm, image_h_mm, PrintUnits == 0 ? 0 : 1))
    return false;
  PrinterIndex = settings.printer_index;
  PrintOrientation = settings.orientation;
  left_cm_ = settings.left_cm;
  top_cm_ = settings.top_cm;
  SetPrintCopies(settings.copies);
  // A scale typed as 0 or less would print nothing: the previous one stays.
  SetPrintScale(settings.scale);
  PrintFit = settings.fit;
  PrintCentre = settings.centre;
  paper_ = settings.paper_code;
  return true;
}

int TImagePrint::PreparePrinter() {
  plat::TPrinter& printer = plat::Printer();
  // Selected first so that the record put back to the defaults is the one that prints (records
  // live per printer; the preview may have changed them).
  printer.SetPrinterIndex(PrinterIndex);
  ResetPrinterMode(printer);
  printer.SetTitle(PrintTitle);
  printer.SetOrientation(PrintOrientation == 0 ? plat::TPrinterOrientation::poPortrait
                                               : plat::TPrinterOrientation::poLandscape);
  resolution_ = GetResolution(printer);
  // Without a resolution every size would be 0 dots: an empty page reported as printed. A printer
  // that went away with its service since it was selected has none either: that is the cause.
  if (resolution_ <= 0) {
    RequireAPrinter();
    throw plat::EPrinter("Operation not supported on selected printer");
  }
  printer.SetCopies(copies_);
  SetPaperSize(printer, paper_);
  return resolution_;
}

void TImagePrint::FitToPage(double image_w_mm, double image_h_mm, double page_w_mm,
                            double page_h_mm) {
  scale_ = image_h_mm / page_h_mm >= image_w_mm / page_w_mm ? page_h_mm * 100 / image_h_mm
                                                            : page_w_mm * 100 / image_w_mm;
  left_cm_ = 0;
  top_cm_ = 0;
}

void TImagePrint::CentreOnPage(double image_w_mm, double image_h_mm, double page_w_mm,
                               double page_h_mm) {
  // Half the free room, from millimetres to centimetres; an image larger than the page stays at
  // the origin.
  left_cm_ = std::max(0.0, (page_w_mm - image_w_mm * scale_ / 100) / 20);
  top_cm_ = std::max(0.0, (page_h_mm - image_h_mm * scale_ / 100) / 20);
}

}  // namespace pictavo
