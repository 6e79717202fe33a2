#pragma once
// The printer object: the installed printers, the selected one with its settings record, and one
// print job at a time drawn through a QPainter.
//
// Printers are the CUPS destinations in the order QPrinterInfo lists them. Each printer has a
// settings record (paper code in the Windows paper numbering, print quality in dots per inch, and
// which of the two are set) that starts at the printer's defaults and lives as long as this object.
//
// Every question to the print service is given a few seconds, the caller's events going on
// meanwhile (all but user input, unless the program set a TPrintWait): a service that takes the
// connection and stops working answers as a stopped one, with no printer listed, or raises
// EPrinter naming where it was looked for; an address where nothing takes the connection is said
// to have no print service running.
//
// A job is printed only when the service took it: it is written into a file of its own, checked
// to be whole, and handed over to the queue by this object, which reads the service's answer. A
// job file cut short (a full disk) raises EPrinter naming its folder, and nothing is queued. A job
// the service refused or aborted raises EPrinter saying what the service said; one given up on (the
// service stopped taking it or answering, or the user cancelled) is cancelled at the service, so
// that it neither prints later nor stays queued, unless the service said it printed it. A
// hand-over has no bound in all: while the document is written it is given up only once the
// service took none of its bytes for a few seconds; once it is written whole, a silent connection
// is no proof that the service is gone, and the service is asked about the job on a connection of
// its own: a job it says is still arriving is waited for, one it says it has (completed, or waiting
// or at work with its whole document) is printed. A job given up on once its whole document was
// sent, or cancelled by the user, that the service does not say it cancelled before printing it
// raises EPrinter saying it may have been printed.
#include <QPainter>
#include <QPrinter>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/exceptions.h"

namespace plat {

VELMORA_EXCEPTION(EPrinter, Exception);
// The user gave up on a wait for the print service.
VELMORA_EXCEPTION(EPrintCancelled, EPrinter);

// What the program does while the print service is waited for; set for as long as it prints.
class TPrintWait {
 public:
  virtual ~TPrintWait() = default;
  // Called every few milliseconds while an answer is slow to come: lets the program's events go
  // on. False gives the wait up (EPrintCancelled).
  virtual bool KeepWaiting() = 0;
  // The wait KeepWaiting was called for is over.
  virtual void WaitOver() {}
};

// Sets the process's print wait (null: none); answers the one it replaces.
TPrintWait* SetPrintWait(TPrintWait* wait);

// Bits of TDeviceMode::dmFields.
constexpr uint32_t DM_PAPERSIZE = 0x0002;
constexpr uint32_t DM_PRINTQUALITY = 0x0400;

struct TDeviceMode {
  uint32_t dmFields = 0;
  int dmPaperSize = 0;
  int dmPrintQuality = 0;
};

enum class TPrinterOrientation { poPortrait, poLandscape };

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Names of the installed printers, as the spooler shows them; none when it does not answer.
  std::vector<std::string> Printers() const;
  // The selected printer's place in Printers(); -1 when no printer is installed.
  int PrinterIndex() const;
  // -1 selects the default printer (the first one when none is the default). An index outside
  // the list raises EPrinter; with no printer listed, it says why none is (NoPrinterReason).
  void SetPrinterIndex(int index);

  TPrinterOrientation Orientation() const { return orientation_; }
  void SetOrientation(TPrinterOrientation orientation) { orientation_ = orientation; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  int Copies() const { return copies_; }
  void SetCopies(int copies) { copies_ = copies; }

  // The settings record of the selected printer; null when no printer is installed. This and the
  // other settings of the selected printer raise EPrinter when the service does not answer.
  TDeviceMode* DeviceMode();
  // Puts the selected printer's record back to the printer's defaults.
  void ResetDeviceMode();
  // The resolutions the selected printer supports, in dots per inch (empty without a printer).
  std::vector<int> SupportedResolutions() const;
  // Width of the whole sheet in millimetres in the current orientation; 0 without a printer.
  double PhysicalPageWidthMm() const;

  // The printable area in dots at the record's resolution, in the current orientation; its
  // origin is the printable origin of the sheet. 0 without a printer.
  int PageWidth() const;
  int PageHeight() const;

  // Writes the job into this PDF file instead of the selected printer's queue; empty goes back
  // to the queue.
  void SetOutputFileName(const std::string& path) { output_file_ = path; }

  // Starts a job with the current title, copies, orientation and record; raises EPrinter when
  // there is no printer or the job cannot start.
  void BeginDoc();
  // Sends the job; raises EPrinter when it could not be completed or the service did not take it,
  // EPrintCancelled when the user gave up on it and the service cancelled it before printing it
  // (a job the service says it printed before the cancel reached it is printed).
  void EndDoc();
  void NewPage();
  bool Printing() const { return painter_ != nullptr; }
  // The drawing surface of the page being printed; raises EPrinter outside a job.
  QPainter& Canvas();

 private:
  // Index into the printer list of the selected printer, with -1 resolved.
  int ResolvedIndex(const std::vector<std::string>& printers) const;
  // The selected printer's name; empty when no printer is set up. EPrinter when the service did
  // not answer.
  std::string SelectedName() const;
  // A QPrinter for the selected printer set up from the record and the job fields; EPrinter
  // when the print service does not answer.
  std::unique_ptr<QPrinter> ConfiguredPrinter() const;
  QRect PageRectInDots() const;
  // Hands the job written into job_file_ over to the selected queue, with these options; raises
  // EPrinter saying why when the service did not take it.
  void HandOverJob(std::vector<std::pair<std::string, std::string>> options);
  void DropJobFile();

  int index_ = -1;
  TPrinterOrientation orientation_ = TPrinterOrientation::poPortrait;
  std::string title_;
  int copies_ = 1;
  std::string output_file_;
  std::map<std::string, TDeviceMode> records_;
  std::unique_ptr<QPrinter> job_;
  std::unique_ptr<QPainter> painter_;
  // The running job's file and queue, when it goes to a queue.
  std::string job_file_;
  std::string job_printer_;
};

// The process's printer object.
TPrinter& Printer();

// Why no printer is listed, as the user is told: "No printer is set up" when the print service
// answered, so it has no queue; "No print service is running at <where it was looked for>" when
// nothing takes the connection there (refused); "The print service does not answer (<where>)"
// when it could not be reached or gave no answer in a few seconds (stopped working).
std::string NoPrinterReason();

}  // namespace plat
