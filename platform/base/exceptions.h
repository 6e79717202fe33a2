#pragma once
// The exception classes of the platform. Every message is part of the behaviour: callers across
// the COM boundary see it verbatim, so keep the texts exact.
#include <stdexcept>
#include <string>

namespace plat {

// The general exception class; every library error derives from it.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

#define VELMORA_EXCEPTION(Name, Base)                            \
  class Name : public Base {                                     \
   public:                                                       \
    explicit Name(const std::string& message) : Base(message) {} \
  }

// Marks an error the program foresaw, as against a fault: what was asked cannot be done with this
// data or in this place (a limit of the target format, text it cannot hold, a full disk, a file
// the system will not create). Its message says why; it is told to the user as it stands, where
// a fault goes to the error report.
class ERefusal {
 public:
  virtual ~ERefusal() = default;
};

#define VELMORA_REFUSAL(Name, Base)                              \
  class Name : public Base, public plat::ERefusal {              \
   public:                                                       \
    explicit Name(const std::string& message) : Base(message) {} \
  }

inline bool IsRefusal(const std::exception& e) {
  return dynamic_cast<const ERefusal*>(&e) != nullptr;
}

VELMORA_EXCEPTION(EStreamError, Exception);
VELMORA_EXCEPTION(EReadError, EStreamError);
VELMORA_EXCEPTION(EWriteError, EStreamError);
VELMORA_EXCEPTION(EFOpenError, EStreamError);
VELMORA_REFUSAL(EFCreateError, EStreamError);
// A write the disk had no room for.
VELMORA_REFUSAL(EDiskFull, EWriteError);
VELMORA_EXCEPTION(EInvalidGraphic, Exception);
VELMORA_EXCEPTION(EInvalidGraphicOperation, Exception);
VELMORA_EXCEPTION(EConvertError, Exception);
VELMORA_EXCEPTION(EOutOfMemory, Exception);
VELMORA_EXCEPTION(EListError, Exception);

// A message followed by why it came about (the system's error text, the server's answer, the
// limit reached): "Message. Reason." after a full sentence, "Message (Reason)" otherwise, so
// callers that match the message's start still find it. An empty reason leaves the message.
std::string WithReason(const std::string& message, const std::string& reason);

}  // namespace plat
