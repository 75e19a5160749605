/*
 * Owns the menu for its whole life but creates the tray icon only in show and drops it in remove.
 * The menu's Show and Quit, and a plain click on the icon, come out as the showRequested and
 * quitRequested signals.
 */
#include "system/tray.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace rv {

Tray::Tray(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()) {
  QAction* show = menu_->addAction(QStringLiteral("Show"));
  show->setObjectName(QStringLiteral("tray-show"));
  connect(show, &QAction::triggered, this, &Tray::showRequested);
  QAction* quit = menu_->addAction(QStringLiteral("Quit"));
  quit->setObjectName(QStringLiteral("tray-quit"));
  connect(quit, &QAction::triggered, this, &Tray::quitRequested);
}

Tray::~Tray() { delete icon_; }

bool Tray::show() {
  // This is checked on every call, so a tray that appears later still gets the icon.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  if (!icon_) {
    icon_ = new QSystemTrayIcon(QApplication::windowIcon());
    icon_->setObjectName(QStringLiteral("main-tray"));
    icon_->setToolTip(QStringLiteral("Ravelle DMX Controller"));
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger) emit showRequested();
    });
  }
  icon_->show();
  // The answer is whether the icon really became visible, not just whether it was asked to.
  return icon_->isVisible();
}

void Tray::remove() {
  if (!icon_) return;
  icon_->hide();
  // The click that asked for this may still be on its way out of the icon.
  icon_->deleteLater();
  // Cleared at once, so a later show builds a fresh icon and the destructor does not delete the
  // one already scheduled for deletion.
  icon_ = nullptr;
}

}  // namespace rv
