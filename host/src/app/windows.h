#pragma once
// The program's windows: the configuration they are built from, the main
// window, and the visualiser pop-out windows the page opens.

#include <QColor>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>
#include <optional>

class QWebEngineProfile;
class QWebEngineView;

namespace rv {

struct WindowConfig {
  QString label;
  QString entry;  // the page file, from the program's own files
  QString title;
  QSize innerSize;
  QSize minimumInnerSize;
  QColor background;
};

// The window configuration the program carries, looked up by label.
std::optional<WindowConfig> findWindowConfig(const QString& label);

// The page of the main window: it stays on the program's own files, so the
// page interface is never offered to anything else. Links to web sites that
// the user clicks open in the system's browser.
class AppPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using QWebEnginePage::QWebEnginePage;

  // Serves the page's requests for a new window; returns the new window's
  // page, or null to refuse.
  std::function<QWebEnginePage*()> openWindow;

 signals:
  // A navigation of the page itself was let through (a reload included): the
  // document that made it is on its way out. A refused one changes nothing.
  void navigationAccepted();

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(const WindowConfig& config, QWebEngineProfile& profile);
  ~MainWindow() override;

  AppPage& page() { return *page_; }

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWebEngineView* view_;
  AppPage* page_;
};

// A pop-out's page. Its content is whatever the opener writes into it; the
// address asked for when it was opened is never loaded.
class PopoutPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

class PopoutWindow : public QWidget {
  Q_OBJECT
 public:
  PopoutWindow(const QString& label, QWebEngineProfile& profile);
  ~PopoutWindow() override;

  QWebEnginePage& page() { return *page_; }

 private:
  QWebEngineView* view_;
  PopoutPage* page_;
};

inline constexpr char kPopoutLabelPrefix[] = "visualiser";

// The next pop-out label, "visualiser-N", from a process-wide counter that
// starts at 0.
QString nextPopoutLabel();

// Closes every open window whose label begins with "visualiser". Having none
// is not an error.
void closePopouts();

}  // namespace rv
