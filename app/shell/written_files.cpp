#include "app/shell/written_files.h"

namespace shell {

namespace {

std::function<void(const QString&)>& Listener() {
  static std::function<void(const QString&)> listener;
  return listener;
}

}  // namespace

void AnnounceFileWritten(const QString& path) {
  if (Listener()) Listener()(path);
}

void OnFileWritten(std::function<void(const QString& path)> listener) {
  Listener() = std::move(listener);
}

}  // namespace shell
