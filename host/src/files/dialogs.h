#pragma once
// The system's folder picker and save dialog, asked from a worker command.
// The commands see only this interface, so tests answer the dialogs
// themselves; the program uses NativeDialogs.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <optional>

namespace rv {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Both block the calling thread until the user answers; nothing when the
  // dialog was cancelled (or could not be shown).

  // A folder, opening at start when it is not empty.
  virtual std::optional<QString> pickFolder(const QString& start) = 0;

  // A file path to save to, the dialog opening with the suggested name;
  // filter is a Qt name filter such as "JSON (*.json)", or empty for none.
  virtual std::optional<QString> saveFile(const QString& suggestedName, const QString& filter) = 0;
};

// The system's own dialogs, shown on the window thread (where every window
// lives) on behalf of a worker thread, in front of the main window.
class NativeDialogs : public QObject, public Dialogs {
  Q_OBJECT
 public:
  using QObject::QObject;

  void setParentWindow(QWidget* window) { parent_ = window; }

  // From then on every dialog, shown or asked for, answers "cancelled", so no
  // worker stays blocked while the program ends.
  void shutDown();

  std::optional<QString> pickFolder(const QString& start) override;
  std::optional<QString> saveFile(const QString& suggestedName, const QString& filter) override;

 private:
  template <typename Fn>
  std::optional<QString> onWindowThread(Fn&& show);

  QPointer<QWidget> parent_;
  std::atomic<bool> stopping_{false};
};

}  // namespace rv
