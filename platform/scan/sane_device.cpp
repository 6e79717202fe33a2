#include "platform/scan/sane_device.h"

#include <algorithm>

namespace plat::scan {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The bounds of the calls. A healthy scanner answers an option within a second; a listing with
// every backend of a distribution takes a few; a scanner may warm its lamp up for a minute before
// a page starts, and pauses between two parts of a page while its head moves back.
constexpr milliseconds kAnswerLimit = seconds(15);
constexpr milliseconds kListingLimit = seconds(15);
constexpr milliseconds kStartLimit = seconds(60);
constexpr milliseconds kReadLimit = seconds(30);

}  // namespace

std::string Sentence(const std::string& text) {
  return text.empty() || text.back() == '.' ? text : text + ".";
}

std::string ScannerFailure(SANE_Status status) {
  return Sentence(std::string("The scanner reported an error: ") + sane_strstatus(status));
}

bool ListDevices(TSaneHelper& helper, std::vector<TDeviceRecord>& devices, std::string& failure) {
  TWireWriter request(TRequest::kList);
  const auto answer = helper.Ask(request, AnswerBound(kListingLimit));
  if (answer) {
    try {
      TWireReader reader(*answer);
      std::vector<TDeviceRecord> listed;
      if (reader.Status() == SANE_STATUS_GOOD) {
        for (uint32_t i = 0, count = reader.Count(16); i < count; ++i) {
          TDeviceRecord& d = listed.emplace_back();
          d.name = reader.Text();
          d.vendor = reader.Text();
          d.model = reader.Text();
          d.type = reader.Text();
        }
      }
      devices = std::move(listed);
      return true;
    } catch (const TWireError&) {
      helper.Lose();
    }
  }
  failure = helper.Failure();
  return false;
}

std::unique_ptr<TSaneDevice> TSaneDevice::Open(std::shared_ptr<TSaneHelper> helper,
                                               const std::string& name, std::string& refusal) {
  std::unique_ptr<TSaneDevice> device(new TSaneDevice(std::move(helper)));
  TWireWriter request(TRequest::kOpen);
  request.Text(name.c_str());
  SANE_Status status = device->Ask(request, AnswerBound(kAnswerLimit),
                                   [](TWireReader& reader) { return reader.Status(); });
  if (status == SANE_STATUS_GOOD) return device;
  refusal = device->Lost() ? device->Failure() : ScannerFailure(status);
  return nullptr;
}

TSaneDevice::~TSaneDevice() {
  // Nothing waits for the close: a scanner that stopped answering would hold whoever is being
  // taken down, a control's end among them. The helper closes its devices in order, so a device
  // opened next in it waits for this close within the opening's bound; a helper let go closes it
  // by itself before it ends.
  TWireWriter request(TRequest::kClose);
  helper_->Tell(request);
}

template <typename ReadAnswer>
SANE_Status TSaneDevice::Ask(TWireWriter& request, milliseconds bound, ReadAnswer read) {
  const auto answer = helper_->Ask(request, bound);
  if (!answer) return SANE_STATUS_IO_ERROR;
  try {
    TWireReader reader(*answer);
    return read(reader);
  } catch (const TWireError&) {
    helper_->Lose();
    return SANE_STATUS_IO_ERROR;
  }
}

TOptionDescriptors TSaneDevice::Descriptors() {
  TOptionDescriptors descriptors;
  TWireWriter request(TRequest::kDescriptors);
  Ask(request, AnswerBound(kAnswerLimit), [&](TWireReader& reader) {
    descriptors.Read(reader);
    return SANE_STATUS_GOOD;
  });
  return descriptors;
}

SANE_Status TSaneDevice::GetValue(int index, std::vector<uint8_t>& value) {
  TWireWriter request(TRequest::kGetValue);
  request.Number(index).Number(static_cast<int32_t>(value.size()));
  return Ask(request, AnswerBound(kAnswerLimit), [&](TWireReader& reader) {
    const SANE_Status status = reader.Status();
    const std::vector<uint8_t> got = reader.Bytes();
    std::copy_n(got.begin(), std::min(got.size(), value.size()), value.begin());
    return status;
  });
}

SANE_Status TSaneDevice::SetValue(int index, std::vector<uint8_t>& value) {
  TWireWriter request(TRequest::kSetValue);
  request.Number(index).Bytes(value);
  return Ask(request, AnswerBound(kAnswerLimit), [&](TWireReader& reader) {
    const SANE_Status status = reader.Status();
    reader.Number();  // the backend's info: every write is followed by a fresh descriptor list
    const std::vector<uint8_t> left = reader.Bytes();
    std::copy_n(left.begin(), std::min(left.size(), value.size()), value.begin());
    return status;
  });
}

SANE_Status TSaneDevice::Start() {
  TWireWriter request(TRequest::kStart);
  return Ask(request, AnswerBound(kStartLimit),
             [](TWireReader& reader) { return reader.Status(); });
}

SANE_Status TSaneDevice::Parameters(SANE_Parameters& p) {
  TWireWriter request(TRequest::kParameters);
  return Ask(request, AnswerBound(kAnswerLimit), [&](TWireReader& reader) {
    const SANE_Status status = reader.Status();
    p.format = static_cast<SANE_Frame>(reader.Number());
    p.last_frame = reader.Number();
    p.bytes_per_line = reader.Number();
    p.pixels_per_line = reader.Number();
    p.lines = reader.Number();
    p.depth = reader.Number();
    return status;
  });
}

SANE_Status TSaneDevice::Read(std::vector<uint8_t>& bytes, int most, bool& ended) {
  TWireWriter request(TRequest::kRead);
  request.Number(most);
  ended = false;
  return Ask(request, AnswerBound(kReadLimit), [&](TWireReader& reader) {
    const SANE_Status status = reader.Status();
    ended = reader.Byte() != 0;
    bytes = reader.Bytes();
    if (bytes.size() > static_cast<size_t>(most)) throw TWireError{};
    return status;
  });
}

SANE_Status TSaneDevice::Cancel() {
  TWireWriter request(TRequest::kCancel);
  return Ask(request, AnswerBound(kAnswerLimit),
             [](TWireReader& reader) { return reader.Status(); });
}

void TSaneDevice::Interrupt() {
  TWireWriter request(TRequest::kInterrupt);
  helper_->Tell(request);
}

}  // namespace plat::scan
