#pragma once
// SANE's calls as the scanning code makes them, each answered by a helper process within a
// bound (see sane_helper.h), in whose session the device is open. A call the helper does not answer
// in time, or that its backend crashed in, fails with SANE_STATUS_IO_ERROR, and the device is lost:
// nothing reaches its scanner any more, and later calls fail at once. Calls may come from two
// threads (the window's and a page reader's); they take turns, and Interrupt goes beside a call
// that waits.
#include <sane/sane.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/scan/sane_helper.h"
#include "platform/scan/sane_wire.h"

namespace plat::scan {

// The text ending in a full stop.
std::string Sentence(const std::string& text);
// The scanner's own reason for a status other than SANE_STATUS_GOOD, as a sentence.
std::string ScannerFailure(SANE_Status status);

struct TDeviceRecord {
  std::string name, vendor, model, type;
};

// The devices SANE lists, asked in the helper's session. False with failure saying why when no
// list came within the listing's bound (the helper is lost then).
bool ListDevices(TSaneHelper& helper, std::vector<TDeviceRecord>& devices, std::string& failure);

class TSaneDevice {
 public:
  // Opens the device in the helper's session; nullptr with refusal saying why.
  static std::unique_ptr<TSaneDevice> Open(std::shared_ptr<TSaneHelper> helper,
                                           const std::string& name, std::string& refusal);
  // Closes the device without waiting for the helper to say so.
  ~TSaneDevice();
  TSaneDevice(const TSaneDevice&) = delete;
  TSaneDevice& operator=(const TSaneDevice&) = delete;

  bool Lost() const { return helper_->Lost(); }
  // Why the device was lost (see TSaneHelper::Failure).
  std::string Failure() const { return helper_->Failure(); }
  // Gives the device up now: a call waiting on its scanner comes back at once.
  void Lose() { helper_->Lose(); }
  // The same, for a scanner that kept a call waiting too long: it is taken as stopped.
  void GiveUp() { helper_->GiveUp(); }

  // The options' descriptors; an empty list once lost.
  TOptionDescriptors Descriptors();
  // Reads or writes an option's value; value's size is the option's.
  SANE_Status GetValue(int index, std::vector<uint8_t>& value);
  SANE_Status SetValue(int index, std::vector<uint8_t>& value);

  SANE_Status Start();
  SANE_Status Parameters(SANE_Parameters& parameters);
  // Up to `most` bytes of the page into bytes; ended tells that the page's connection has ended
  // on the scanner's side (a read came back empty and never will bring more).
  SANE_Status Read(std::vector<uint8_t>& bytes, int most, bool& ended);
  // Ends the page between two reads.
  SANE_Status Cancel();
  // Ends the page now, while a read or a start may still be waiting on the scanner.
  void Interrupt();

 private:
  explicit TSaneDevice(std::shared_ptr<TSaneHelper> helper) : helper_(std::move(helper)) {}
  // The answer to request within the bound, read by read; SANE_STATUS_IO_ERROR when none came.
  template <typename ReadAnswer>
  SANE_Status Ask(TWireWriter& request, std::chrono::milliseconds bound, ReadAnswer read);

  std::shared_ptr<TSaneHelper> helper_;
};

}  // namespace plat::scan
