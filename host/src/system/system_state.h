#pragma once
// SystemState: the host's settings folder (which may be missing) and the
// system settings, under one lock, shared by the window thread's commands
// and window events. Also reads and writes the main window's placement file
// in that folder.

#include "app/result.h"
#include "system/settings_files.h"

#include <QString>

#include <mutex>
#include <optional>

namespace rv {

class SystemState {
 public:
  // Takes the folder (none: nothing is ever saved) and reads system.json
  // from it; a missing or bad file gives the defaults.
  void load(std::optional<QString> folder);

  std::optional<QString> folder() const;
  SystemSettings settings() const;

  // Saves the setting, then takes it in memory; a failed save changes
  // nothing. The answer is the settings as saved.
  Result<SystemSettings> setMinimizeToTray(bool on);

  // The saved placement, when window.json holds a valid one.
  std::optional<Placement> savedPlacement() const;

  // Writes window.json; false when there is no folder, the placement is out
  // of range, or the write failed (which is not reported further).
  bool savePlacement(const Placement& placement) const;

 private:
  // Writes one settings file through its temporary file; the error text.
  QString writeSettingsFile(const QString& folder, const QString& fileName, const QByteArray& json) const;

  mutable std::mutex mutex_;
  std::optional<QString> folder_;
  SystemSettings settings_;
};

}  // namespace rv
