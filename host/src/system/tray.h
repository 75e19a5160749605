#pragma once
// The tray icon: shown only while the main window is hidden in the tray.
// A left click asks for the window back; the menu (right click) has Show and
// Quit.

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace rv {

class Tray : public QObject {
  Q_OBJECT
 public:
  explicit Tray(QObject* parent = nullptr);
  ~Tray() override;

  // Puts the icon in the tray (or makes it visible again); false when the
  // system has no tray to put it in.
  bool show();

  // Takes the icon out of the tray; safe from the icon's own signals.
  void remove();

 signals:
  void showRequested();
  void quitRequested();

 private:
  std::unique_ptr<QMenu> menu_;
  QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace rv
