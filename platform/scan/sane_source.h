#pragma once
// One open SANE device acting as a TWAIN data source: its capabilities, its dialog, the pages
// read on a worker thread, and the native transfers that hand them over. Runs on the thread of
// the application's parent window; only the page reader's thread starts and reads pages. The
// device is open in the session's helper process, every call of it bounded: a device lost (its
// scanner stopped answering, or its backend crashed) is asked nothing more, says so as the
// reason of the scan's failure, and answers CAP_DEVICEONLINE with false.
#include <QObject>
#include <QProgressDialog>
#include <functional>
#include <memory>
#include <string>

#include "platform/scan/sane_capabilities.h"
#include "platform/scan/sane_dialogs.h"
#include "platform/scan/sane_options.h"
#include "platform/scan/sane_page_reader.h"

namespace plat::scan {

class TSaneSource {
 public:
  // Opens the device in the session's helper; nullptr when SANE refuses or the helper does not
  // answer, with refusal saying why. parent receives the source's messages.
  static std::unique_ptr<TSaneSource> Open(std::shared_ptr<TSaneHelper> session,
                                           const std::string& device, const std::string& title,
                                           QObject* parent, std::string& refusal);
  // Cancels a page still being read and closes the device, each within a bound.
  ~TSaneSource();
  TSaneSource(const TSaneSource&) = delete;
  TSaneSource& operator=(const TSaneSource&) = delete;

  TW_UINT16 Capability(TW_UINT16 message, TW_CAPABILITY& capability);
  TW_UINT16 Layout(TW_UINT16 message, TW_IMAGELAYOUT& layout);
  TW_UINT16 Enable(const TW_USERINTERFACE& ui);
  TW_UINT16 Disable();
  TW_UINT16 ProcessEvent(TW_EVENT& event);
  TW_UINT16 NativeTransfer(TW_HANDLE& handle);
  TW_UINT16 EndTransfer(TW_PENDINGXFERS& pending);
  TW_UINT16 ResetTransfers(TW_PENDINGXFERS& pending);
  // Why the last transfer brought no image (empty after an image or the user's cancel), or why
  // a call failed on a device that was lost.
  TW_UINT16 Status(TW_STATUSUTF8& status);

 private:
  // A page is being read: the backend belongs to the reader's thread meanwhile.
  bool Reading() const;
  TSaneSource(std::unique_ptr<TSaneDevice> device, const std::string& title, QObject* parent);
  // Whether the device still answers; one that does not is lost.
  bool DeviceOnline();
  // The device was lost: its helper was ended, by this source or by a call of its own.
  bool Lost() const;
  // rc, with the device's reason kept for Status when the call failed on a device lost.
  TW_UINT16 Answered(TW_UINT16 rc);

  void StartScanning();
  void StartPage();
  void OnReaderChanged();
  void UpdateProgress();
  void WaitFor(const std::function<bool()>& ready);
  // The user's cancel: it never waits on the scanner, and a page that has not ended a while
  // later is given up with its device.
  void CancelPage();
  void OnCancelOverdue(uint64_t page);
  // Ends the page reader, cancelling a page still being read; a page that does not end within a
  // bounded wait is given up with the device.
  void DropReader();
  // The device stopped answering: its helper is ended, and the source makes no call of the
  // device any more.
  void LoseDevice();
  // The same for a page that did not end in time: its scanner is taken as stopped.
  void GiveDeviceUp();
  // The scan that was to start cannot: its transfer tells why.
  void AnnounceLost();
  // Ends the scan: cancels a page still being read, joins its thread, and lets the backend
  // know the batch is over.
  void FinishScanning();
  TW_UINT16 Pending(TW_PENDINGXFERS& pending, bool more);

  // First, so that it goes last: everything below may still call it while it goes.
  std::unique_ptr<TSaneDevice> device_;
  std::string title_;
  QObject* parent_;
  TSaneOptions options_;
  TSaneCapabilities capabilities_;
  // Lives on the parent's thread: the reader's changes arrive through it.
  std::unique_ptr<QObject> receiver_;
  std::unique_ptr<TSourceDialog> dialog_;
  std::unique_ptr<QProgressDialog> progress_;
  std::unique_ptr<TPageReader> reader_;
  bool enabled_ = false;
  bool scanning_ = false;        // a scan was started since the last cancel
  bool announce_ready_ = false;  // the first page of the scan is not announced yet
  bool more_pages_ = false;      // the feeder may hold another page
  bool lost_ = false;            // the device stopped answering and its helper was ended
  // A page ended without its image: the backend is asked nothing more but to cancel and close,
  // since one whose connection broke may keep no options (the network backend then crashes when
  // asked for one). The acquisition ends there and the source is closed.
  bool page_failed_ = false;
  bool gone_ = false;    // the last page ended because the scanner's connection did
  uint64_t page_ = 0;    // counts the pages started, so a late timer knows its own
  std::string failure_;  // why the last transfer brought no image
};

}  // namespace plat::scan
