#pragma once
// Word from the system that serial devices may have come or gone, so that the
// port watcher lists the ports at once instead of at its next turn, and learns
// which names went away even when they are back by the time it lists. One
// implementation file per OS.

#include "platform/timing.h"
#include "app/result.h"

#include <QString>

#include <memory>
#include <vector>

namespace rv::platform {

struct PortChangeReport {
  bool changed = false;          // something came, went or was rewritten
  bool systemPorts = false;      // and it was where the system's own ports live
  std::vector<QString> removed;  // full paths of the names that went away, oldest first
};

class PortChanges {
 public:
  virtual ~PortChanges() = default;

  // Waits until a change is seen, wake() is called, or the deadline passes,
  // and reports what was seen meanwhile (nothing after a wake or a timeout).
  virtual PortChangeReport waitUntil(MonoClock::time_point deadline) = 0;

  // Cuts the wait in progress short, or the next one when none is; safe
  // from any thread.
  virtual void wake() = 0;

  // Whether the system reports its devices coming and going (not only
  // files appearing in folders), so that a periodic list is only a safety net.
  virtual bool hearsDevices() const { return false; }
};

struct WatchedFolder {
  QString path;
  // Also a file closed after writing counts as a change (a registration
  // written in place). Not for device folders, where every write to a
  // terminal or to /dev/null would count.
  bool fileWrites = false;
  // The system's own ports live here: a change means the system's list must
  // be taken again (not only the registrations read).
  bool systemPorts = false;
};

// The system's device folders, its device events where it gives them, and
// the virtual-port folder `virtualFolder`. Pseudo-terminals are watched for
// the registrations that name them; they are never among the system's own
// ports.
Result<std::unique_ptr<PortChanges>> watchPortChanges(const QString& virtualFolder);

// Exactly `folders`, and with `deviceEvents` the system's device events too.
// A folder that does not exist yet is waited for: it is watched from when it
// appears, which itself counts as a change.
Result<std::unique_ptr<PortChanges>> watchFolders(const std::vector<WatchedFolder>& folders,
                                                  bool deviceEvents = false);

}  // namespace rv::platform
