#include "app/shell/written_files.h"

#include <QObject>
#include <QPointer>
#include <utility>
#include <vector>

namespace shell {

namespace {

struct Listener {
  QPointer<QObject> owner;
  std::function<void(const QString&)> told;
};

std::vector<Listener>& Listeners() {
  static std::vector<Listener> listeners;
  return listeners;
}

}  // namespace

void AnnounceFileWritten(const QString& path) {
  std::erase_if(Listeners(), [](const Listener& listener) { return listener.owner.isNull(); });
  // A listener may add another while it is told.
  const std::vector<Listener> listeners = Listeners();
  for (const Listener& listener : listeners)
    if (listener.owner) listener.told(path);
}

void OnFileWritten(QObject* owner, std::function<void(const QString& path)> listener) {
  Listeners().push_back({owner, std::move(listener)});
}

}  // namespace shell
