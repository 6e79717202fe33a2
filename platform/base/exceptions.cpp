#include "platform/base/exceptions.h"
// The classes are header-only; this unit keeps their type information in the shared library so
// an exception thrown in one module is caught by type in another.

namespace plat {

std::string WithReason(const std::string& message, const std::string& reason) {
  if (reason.empty()) return message;
  const bool sentence = !message.empty() && (message.back() == '.' || message.back() == '!');
  if (!sentence) return message + " (" + reason + ")";
  const bool ended = reason.back() == '.' || reason.back() == '!';
  return message + " " + reason + (ended ? "" : ".");
}

}  // namespace plat
