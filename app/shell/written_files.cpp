/*
 * Keeps two process-wide listener lists: one for files this program wrote, one for files found
 * changed by another program. Each announcement walks its own list in the order the listeners were
 * added. Every listener is tied to a QObject through a QPointer, so one whose owner was destroyed
 * is never called again.
 */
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

std::vector<Listener>& WrittenListeners() {
  static std::vector<Listener> listeners;
  return listeners;
}

std::vector<Listener>& ChangedListeners() {
  static std::vector<Listener> listeners;
  return listeners;
}

void Tell(std::vector<Listener>& all, const QString& path) {
  // Destroyed owners are pruned only here. Registering never prunes, so a list keeps dead entries
  // until its next announcement.
  std::erase_if(all, [](const Listener& listener) { return listener.owner.isNull(); });
  // A listener may add another while it is told.
  const std::vector<Listener> listeners = all;
  // The owner is checked again for each call, because an earlier listener may destroy a later
  // listener's owner.
  for (const Listener& listener : listeners)
    if (listener.owner) listener.told(path);
}

}  // namespace

void AnnounceFileWritten(const QString& path) {
  Tell(WrittenListeners(), path);
}

void OnFileWritten(QObject* owner, std::function<void(const QString& path)> listener) {
  WrittenListeners().push_back({owner, std::move(listener)});
}

void AnnounceFileChangedElsewhere(const QString& path) {
  Tell(ChangedListeners(), path);
}

void OnFileChangedElsewhere(QObject* owner, std::function<void(const QString& path)> listener) {
  ChangedListeners().push_back({owner, std::move(listener)});
}

}  // namespace shell
