/*
 * Drives one SANE device as a TWAIN source on the GUI thread. Enable starts scanning at once or
 * from the settings dialog. Each page is read by a TPageReader whose wake call queues
 * OnReaderChanged on receiver_; that updates the progress dialog and posts MSG_XFERREADY when the
 * first page ends. NativeTransfer waits for a page and hands its DIB over, and EndTransfer decides
 * whether another page follows. Once the device stops answering, or a cancel overruns
 * kCancelLimit, lost_ makes options fail at once and transfers report the device's failure.
 */
#include "platform/scan/sane_source.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstring>

#include "platform/graphics/handles.h"
#include "platform/scan/source_manager.h"
#include "platform/scan/twain_containers.h"

namespace plat::scan {

namespace {

constexpr TW_UINT16 kUnknownPending = 0xFFFF;  // -1: more pages, how many is not known

// A page the backend has not ended this long after a cancel is taken as lost with its scanner:
// a healthy backend stops within a second or two, one whose scanner stopped answering may keep
// the read and the cancel for as long as its connection lives; the user does not wait for that.
constexpr auto kCancelLimit = std::chrono::seconds(4);

}  // namespace

std::unique_ptr<TSaneSource> TSaneSource::Open(std::shared_ptr<TSaneHelper> session,
                                               const std::string& device, const std::string& title,
                                               QObject* parent, std::string& refusal) {
  std::unique_ptr<TSaneDevice> opened = TSaneDevice::Open(std::move(session), device, refusal);
  if (!opened) return nullptr;
  return std::unique_ptr<TSaneSource>(new TSaneSource(std::move(opened), title, parent));
}

// options_ fetches the descriptors from *device_ as it is built, and capabilities_ works over
// options_, so the members must be declared, and therefore initialized, in this order.
TSaneSource::TSaneSource(std::unique_ptr<TSaneDevice> device, const std::string& title,
                         QObject* parent)
    : device_(std::move(device)),
      title_(title),
      parent_(parent),
      options_(*device_),
      capabilities_(options_),
      receiver_(std::make_unique<QObject>()) {}

TSaneSource::~TSaneSource() {
  Disable();
}

bool TSaneSource::Reading() const {
  return reader_ && reader_->Phase() != TPageReader::TPhase::kDone;
}

// Reading option 0 is a round trip that shows whether the device answers. When it does not, the
// device is marked lost, so later calls fail at once instead of waiting on it again.
bool TSaneSource::DeviceOnline() {
  if (!Lost()) {
    // A page being read is the device answering.
    if (Reading()) return true;
    std::vector<uint8_t> count(sizeof(SANE_Word));
    if (device_->GetValue(0, count) == SANE_STATUS_GOOD) return true;
    LoseDevice();
  }
  failure_ = device_->Failure();
  return false;
}

bool TSaneSource::Lost() const {
  return lost_ || device_->Lost();
}

TW_UINT16 TSaneSource::Answered(TW_UINT16 rc) {
  // A call that failed because the device was lost, at once or meanwhile, says why.
  if (rc == TWRC_FAILURE && Lost()) failure_ = device_->Failure();
  return rc;
}

// CAP_DEVICEONLINE is answered in every state. Other capabilities fail while a page is read, after
// a loss, or once a page has failed.
TW_UINT16 TSaneSource::Capability(TW_UINT16 message, TW_CAPABILITY& capability) {
  if (message == MSG_GET && capability.Cap == CAP_DEVICEONLINE)
    return ReplyOneValue(capability, TWTY_BOOL, DeviceOnline() ? 1 : 0);
  // The backend is busy with the reader's thread: its options wait for the page.
  if (Reading() || Lost() || page_failed_) return Answered(TWRC_FAILURE);
  if (message == MSG_GET) return Answered(capabilities_.Get(capability));
  if (message == MSG_SET) return Answered(capabilities_.Set(capability));
  return TWRC_FAILURE;
}

TW_UINT16 TSaneSource::Layout(TW_UINT16 message, TW_IMAGELAYOUT& layout) {
  if (Reading() || Lost() || page_failed_) return Answered(TWRC_FAILURE);
  if (message == MSG_GET) return Answered(capabilities_.GetLayout(layout));
  if (message == MSG_SET) return Answered(capabilities_.SetLayout(layout));
  return TWRC_FAILURE;
}

// A second Enable without Disable fails. With a UI, the dialog's first callback starts scanning
// and its second asks the application to close the source.
TW_UINT16 TSaneSource::Enable(const TW_USERINTERFACE& ui) {
  if (enabled_) return TWRC_FAILURE;
  enabled_ = true;
  if (!ui.ShowUI) {
    StartScanning();
    return TWRC_SUCCESS;
  }
  dialog_ = std::make_unique<TSourceDialog>(
      options_, QString::fromStdString(title_), nullptr, [this] { StartScanning(); },
      [this] { PostSourceMessage(parent_, MSG_CLOSEDSREQ); });
  if (ui.ModalUI) dialog_->setWindowModality(Qt::ApplicationModal);
  dialog_->show();
  return TWRC_SUCCESS;
}

TW_UINT16 TSaneSource::Disable() {
  dialog_.reset();
  FinishScanning();
  enabled_ = false;
  announce_ready_ = false;
  more_pages_ = false;
  return TWRC_SUCCESS;
}

TW_UINT16 TSaneSource::ProcessEvent(TW_EVENT& event) {
  auto* message = static_cast<QEvent*>(event.pEvent);
  if (!enabled_ || !message || message->type() != TSourceMessage::Type()) return TWRC_NOTDSEVENT;
  event.TWMessage = static_cast<TW_UINT16>(static_cast<TSourceMessage*>(message)->Code());
  return TWRC_DSEVENT;
}

void TSaneSource::StartScanning() {
  if (page_failed_) return;
  announce_ready_ = true;
  more_pages_ = !lost_ && capabilities_.FeederSelected();
  if (lost_ || device_->Lost()) {
    AnnounceLost();
    return;
  }
  StartPage();
}

// NativeTransfer then finds lost_ set and fails with the device's failure.
void TSaneSource::AnnounceLost() {
  LoseDevice();
  // The transfer that follows says why no page came.
  scanning_ = true;
  announce_ready_ = false;
  PostSourceMessage(parent_, MSG_XFERREADY);
}

// page_ numbers the pages, so a cancel timer left over from one page leaves the next alone. The
// wake call runs on the reader's thread and only queues OnReaderChanged; Qt drops queued calls
// once receiver_ has been destroyed.
void TSaneSource::StartPage() {
  scanning_ = true;
  ++page_;
  QObject* receiver = receiver_.get();
  reader_ = std::make_unique<TPageReader>(
      *device_, capabilities_.XDpi(), capabilities_.YDpi(), [this, receiver] {
        QMetaObject::invokeMethod(
            receiver, [this] { OnReaderChanged(); }, Qt::QueuedConnection);
      });
  if (!capabilities_.Indicators()) return;
  // A range of 0 to 0 shows a busy indicator until UpdateProgress learns the expected size. With
  // auto reset and auto close off, the dialog stays up until the page ends.
  progress_ = std::make_unique<QProgressDialog>(QStringLiteral("Scanning..."),
                                                QStringLiteral("Cancel"), 0, 0);
  progress_->setWindowTitle(QString::fromStdString(title_));
  progress_->setObjectName(QStringLiteral("scanProgress"));
  progress_->setAutoReset(false);
  progress_->setAutoClose(false);
  progress_->setMinimumDuration(0);
  QObject::connect(progress_.get(), &QProgressDialog::canceled, receiver, [this] { CancelPage(); });
  progress_->show();
}

void TSaneSource::CancelPage() {
  if (!reader_) return;
  reader_->Cancel();
  // Because receiver_ owns the timer, it fires only while the source lives.
  QTimer::singleShot(kCancelLimit, receiver_.get(),
                     [this, page = page_] { OnCancelOverdue(page); });
}

void TSaneSource::OnCancelOverdue(uint64_t page) {
  if (!reader_ || page != page_ || reader_->WaitUntilSettled(std::chrono::milliseconds(0))) return;
  GiveDeviceUp();
  progress_.reset();
  // A transfer not yet announced is announced now, so that NativeTransfer can report the loss.
  if (!announce_ready_) return;
  announce_ready_ = false;
  PostSourceMessage(parent_, MSG_XFERREADY);
}

void TSaneSource::LoseDevice() {
  // The reader's call that waits on the scanner comes back at once.
  device_->Lose();
  // Resetting the reader joins its threads, so Lose must come first or the join would wait on the
  // blocked call.
  reader_.reset();
  lost_ = true;
  more_pages_ = false;
}

void TSaneSource::GiveDeviceUp() {
  device_->GiveUp();
  LoseDevice();
}

void TSaneSource::OnReaderChanged() {
  // A change queued before LoseDevice or DropReader may arrive after the reader is gone.
  if (!reader_) return;
  UpdateProgress();
  if (reader_->Phase() != TPageReader::TPhase::kDone) return;
  progress_.reset();
  if (!announce_ready_) return;
  announce_ready_ = false;
  PostSourceMessage(parent_, MSG_XFERREADY);
}

void TSaneSource::UpdateProgress() {
  if (!progress_) return;
  int64_t held = 0, expected = 0;
  reader_->Progress(held, expected);
  if (expected <= 0) {
    progress_->setRange(0, 0);
    return;
  }
  progress_->setRange(0, 1000);
  // With 3,000,000 of 12,000,000 bytes held, the bar shows 250 of 1000. The cap covers a backend
  // that delivers more than it promised.
  progress_->setValue(static_cast<int>(std::min<int64_t>(held * 1000 / expected, 1000)));
}

// Runs a nested event loop, so the progress dialog's cancel and OnCancelOverdue may run during the
// wait.
void TSaneSource::WaitFor(const std::function<bool()>& ready) {
  // Every change of the reader posts to the receiver, so each wait ends with the change it needs.
  while (!ready()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TW_UINT16 TSaneSource::NativeTransfer(TW_HANDLE& handle) {
  // Refused until MSG_XFERREADY has been posted.
  if (!enabled_ || !scanning_ || announce_ready_) return TWRC_FAILURE;
  failure_.clear();
  // EndTransfer may already have started the next page to probe the feeder; otherwise it is
  // started here when more pages are expected.
  if (!reader_ && !lost_) {
    if (!more_pages_) return TWRC_FAILURE;
    StartPage();
  }
  // lost_ is tested first because LoseDevice resets reader_ during the wait.
  WaitFor([this] { return lost_ || reader_->Phase() == TPageReader::TPhase::kDone; });
  progress_.reset();
  if (lost_) {
    failure_ = device_->Failure();
    page_failed_ = true;
    return TWRC_FAILURE;
  }
  // Everything is read from the reader before DropReader destroys it.
  const SANE_Status status = reader_->Status();
  const std::vector<uint8_t> dib = reader_->TakeDib();
  failure_ = reader_->Failure();
  const bool gone = reader_->ScannerGone();
  DropReader();
  if (status != SANE_STATUS_GOOD) {
    // A jam, an error or an empty feeder ends the batch.
    more_pages_ = false;
    page_failed_ = true;
    gone_ = gone;
    return status == SANE_STATUS_CANCELLED ? TWRC_CANCEL : TWRC_FAILURE;
  }
  handle = NewMemoryHandle(static_cast<int64_t>(dib.size()));
  std::memcpy(MemoryOfHandle(handle)->data(), dib.data(), dib.size());
  return TWRC_XFERDONE;
}

TW_UINT16 TSaneSource::EndTransfer(TW_PENDINGXFERS& pending) {
  if (!enabled_) return TWRC_FAILURE;
  if (more_pages_ && capabilities_.HasPageSensor()) {
    more_pages_ = capabilities_.PageLoaded();
  } else if (more_pages_ && !reader_) {
    // Without a sensor only starting the next page tells whether the feeder holds one.
    StartPage();
    // Waiting only until sane_start answers leaves the reader running for NativeTransfer to
    // collect. SANE_STATUS_NO_DOCS means the feeder is empty.
    WaitFor([this] { return lost_ || reader_->Phase() != TPageReader::TPhase::kStarting; });
    if (lost_ || reader_->StartStatus() == SANE_STATUS_NO_DOCS) more_pages_ = false;
  }
  return Pending(pending, more_pages_);
}

TW_UINT16 TSaneSource::ResetTransfers(TW_PENDINGXFERS& pending) {
  more_pages_ = false;
  return Pending(pending, false);
}

// A lost device or a scanner that is gone asks the application to check the device. Other failures
// use the generic code, with failure_ as the text.
TW_UINT16 TSaneSource::Status(TW_STATUSUTF8& status) {
  return ReplyStatusText(status, lost_ || gone_ ? TWCC_CHECKDEVICEONLINE : TWCC_BUMMER, failure_);
}

TW_UINT16 TSaneSource::Pending(TW_PENDINGXFERS& pending, bool more) {
  if (!more) FinishScanning();
  pending.Count = more ? kUnknownPending : 0;
  return TWRC_SUCCESS;
}

// A reader that does not settle within kCancelLimit after the cancel costs the device, and
// LoseDevice then resets the reader instead.
void TSaneSource::DropReader() {
  if (!reader_) return;
  if (reader_->Phase() != TPageReader::TPhase::kDone) reader_->Cancel();
  if (!reader_->WaitUntilSettled(kCancelLimit)) {
    GiveDeviceUp();
    return;
  }
  reader_.reset();
}

void TSaneSource::FinishScanning() {
  progress_.reset();
  DropReader();
  // Ends the backend's scan cycle once scanning has begun; a lost device is not called.
  if (scanning_ && !lost_) device_->Cancel();
  scanning_ = false;
}

}  // namespace plat::scan
