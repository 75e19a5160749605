#pragma once
// The system's folder picker and save dialog for the commands that ask the
// user. The commands see only this interface, so tests answer the dialogs
// themselves; the program uses NativeDialogs.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace rv {

// The user's answer: a path, or nothing when the dialog was cancelled.
using DialogAnswer = std::function<void(std::optional<QString>)>;

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Both return at once and answer through done, exactly once, when the
  // user has answered.

  // A folder, the dialog opening at start when it is not empty.
  virtual void pickFolder(const QString& start, DialogAnswer done) = 0;

  // A file path to save to, the dialog opening with the suggested name;
  // filter is a Qt name filter such as "JSON (*.json)", or empty for none.
  virtual void saveFile(const QString& suggestedName, const QString& filter, DialogAnswer done) = 0;
};

// The system's own dialogs, in front of the main window. Asked on the window
// thread; each is shown from the event loop once the call that asked for it
// has returned, and holds no thread while the user takes their time.
class NativeDialogs : public QObject, public Dialogs {
  Q_OBJECT
 public:
  using QObject::QObject;

  void setParentWindow(QWidget* window) { parent_ = window; }

  void pickFolder(const QString& start, DialogAnswer done) override;
  void saveFile(const QString& suggestedName, const QString& filter, DialogAnswer done) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace rv
