#pragma once
// The host's own settings files, system.json and window.json: what they hold
// and how they are read and written. Reading forgives anything (a missing,
// partial or foreign file gives the defaults or nothing); writing gives JSON
// with two-space indentation in a fixed member order.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <optional>

namespace rv {

inline constexpr char kSystemFileName[] = "system.json";
inline constexpr char kWindowFileName[] = "window.json";

struct SystemSettings {
  bool minimizeToTray = false;

  bool operator==(const SystemSettings&) const = default;
};

// The main window's normal (restored) rectangle and whether it is, or will
// be restored, maximised.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;

  QRect rect() const { return {x, y, width, height}; }
  bool operator==(const Placement&) const = default;
};

// x and y within ±100000, width 200-100000, height 150-100000.
bool isValidPlacement(const Placement& placement);

SystemSettings readSystemSettings(const QByteArray& json);
QByteArray systemSettingsJson(const SystemSettings& settings);

// Nothing when a member is missing, of the wrong type or out of range.
std::optional<Placement> readPlacement(const QByteArray& json);
QByteArray placementJson(const Placement& placement);

// The temporary name a settings file is written under: its extension
// replaced by "json.tmp" (system.json.tmp).
QString temporaryNameForSettings(const QString& fileName);

}  // namespace rv
