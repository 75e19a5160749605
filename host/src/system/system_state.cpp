/*
 * Holds the settings folder and the system settings behind one mutex. load reads system.json
 * before taking the lock, then swaps in the folder and settings together. setMinimizeToTray writes
 * the file first and updates memory only after the write succeeded. The placement methods copy the
 * folder under the lock, then read or write window.json without touching the in-memory settings.
 * Every write goes through a temporary file that replaces the target.
 */
#include "system/system_state.h"

#include "platform/durable_files.h"

#include <QDir>

namespace rv {

namespace {

QString pathIn(const QString& folder, const char* fileName) { return QDir(folder).filePath(QLatin1String(fileName)); }

// The settings file is a few lines; anything near this size is not it.
constexpr std::int64_t kMaxSettingsBytes = 1024 * 1024;

QByteArray readOrEmpty(const QString& path) {
  // Any read failure, including a file over 1 MiB, yields empty bytes, which objectOf rejects, so
  // callers fall back to defaults or no placement.
  auto bytes = platform::readWholeFile(path, kMaxSettingsBytes);
  return bytes.isOk() ? bytes.value() : QByteArray();
}

}  // namespace

void SystemState::load(std::optional<QString> folder) {
  SystemSettings settings;
  // The disk read happens before the lock is taken, so it never holds up other callers.
  if (folder) settings = readSystemSettings(readOrEmpty(pathIn(*folder, kSystemFileName)));
  const std::lock_guard lock(mutex_);
  folder_ = std::move(folder);
  settings_ = settings;
}

std::optional<QString> SystemState::folder() const {
  const std::lock_guard lock(mutex_);
  return folder_;
}

SystemSettings SystemState::settings() const {
  const std::lock_guard lock(mutex_);
  return settings_;
}

Result<SystemSettings> SystemState::setMinimizeToTray(bool on) {
  // Held throughout, so two changes never cross between file and memory.
  const std::lock_guard lock(mutex_);
  if (!folder_) return Result<SystemSettings>::fail(QStringLiteral("no settings folder"));
  const QString made = platform::makeFolders(*folder_);
  // The folder is made again on every change, so a folder removed after load is recreated.
  if (!made.isEmpty()) return Result<SystemSettings>::fail(QStringLiteral("could not create %1: %2").arg(*folder_, made));
  SystemSettings wanted = settings_;
  wanted.minimizeToTray = on;
  const QString error = writeSettingsFile(*folder_, QLatin1String(kSystemFileName), systemSettingsJson(wanted));
  if (!error.isEmpty()) return Result<SystemSettings>::fail(error);
  settings_ = wanted;
  return Result<SystemSettings>::ok(wanted);
}

std::optional<Placement> SystemState::savedPlacement() const {
  const auto where = folder();
  if (!where) return std::nullopt;
  return readPlacement(readOrEmpty(pathIn(*where, kWindowFileName)));
}

bool SystemState::savePlacement(const Placement& placement) const {
  const auto where = folder();
  if (!where || !isValidPlacement(placement)) return false;
  if (!platform::makeFolders(*where).isEmpty()) return false;
  return writeSettingsFile(*where, QLatin1String(kWindowFileName), placementJson(placement)).isEmpty();
}

QString SystemState::writeSettingsFile(const QString& folder, const QString& fileName, const QByteArray& json) const {
  // Example: writing "system.json" in a folder goes through "system.json.tmp" in that same folder.
  const QString failed = platform::replaceFile(folder, temporaryNameForSettings(fileName), fileName, json);
  if (failed.isEmpty()) return {};
  return QStringLiteral("could not write %1: %2").arg(QDir(folder).filePath(fileName), failed);
}

}  // namespace rv
