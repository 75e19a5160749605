/*
 * Builds the program's windows around web views that share one profile. MainWindow hosts an
 * AppPage that stays within the page scheme and hands new-window requests to its openWindow
 * callback. PopoutWindow hosts a PopoutPage that loads only blank documents, so its opener fills
 * it. Both windows get the same page settings and fullscreen handling, and each deletes its page
 * in its destructor. Pop-outs are told apart by object names from nextPopoutLabel, which
 * closePopouts matches by prefix.
 */
#include "app/windows.h"

#include "app/page_scheme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QVBoxLayout>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <atomic>

namespace rv {

namespace {

// The only configuration carried; findWindowConfig returns nullopt for any other label.
const WindowConfig kWindowConfigs[] = {
    {QStringLiteral("main"), QStringLiteral("index.html"), QStringLiteral("Ravelle DMX Controller"), QSize(1440, 900),
     QSize(900, 600), QColor(11, 14, 19)},
};

const QColor kPopoutBackground(5, 7, 10);
const QSize kPopoutMinimumSize(320, 240);
const QString kPopoutTitle = QStringLiteral("Visualiser \u00B7 Ravelle DMX");

// Atomic, so each fetch_add hands out a distinct number even if labels are asked for from more
// than one thread.
std::atomic<unsigned> popoutCounter{0};

void setBackground(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
  // Without auto-fill the palette's Window colour is not painted behind the view.
  widget.setAutoFillBackground(true);
}

// Settings every page of the program shares.
void prepare(QWebEnginePage& page, const QColor& background) {
  page.setBackgroundColor(background);
  // Lets the page bring its pop-out to the front.
  page.settings()->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, true);
  page.settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  // Lets the page put text on the clipboard (the wizard's patch list); reading
  // it back stays with the user's own paste.
  page.settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
}

// The page's fullscreen requests (its Fullscreen button, Escape to leave)
// take the whole window with them; leaving puts it back as it was.
void followFullScreenRequests(QWebEnginePage& page, QWidget& window) {
  QObject::connect(&page, &QWebEnginePage::fullScreenRequested, &window,
                   [&window, before = Qt::WindowStates()](QWebEngineFullScreenRequest request) mutable {
                     request.accept();
                     if (request.toggleOn()) {
                       // The state is recorded only when not already fullscreen, so a second enter
                       // request cannot overwrite it: a maximised window asked to enter twice
                       // still returns to maximised when it leaves.
                       if (!window.isFullScreen()) before = window.windowState();
                       window.showFullScreen();
                     } else {
                       // Clearing the fullscreen bit keeps a remembered state from putting the
                       // window straight back into fullscreen.
                       window.setWindowState(before & ~Qt::WindowFullScreen);
                       window.show();
                     }
                   });
}

}  // namespace

std::optional<WindowConfig> findWindowConfig(const QString& label) {
  for (const WindowConfig& config : kWindowConfigs) {
    if (config.label == label) return config;
  }
  return std::nullopt;
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  // Navigations inside frames are not filtered here.
  if (!isMainFrame) return true;
  if (isPageUrl(url)) {
    emit navigationAccepted();
    return true;
  }
  const bool webLink = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
  // Only clicked http or https links go to the system browser; any other navigation away from the
  // page's files is simply refused.
  if (webLink && type == NavigationTypeLinkClicked) QDesktopServices::openUrl(url);
  return false;
}

// Without a callback set, every new-window request is refused.
QWebEnginePage* AppPage::createWindow(WebWindowType) { return openWindow ? openWindow() : nullptr; }

MainWindow::MainWindow(const WindowConfig& config, QWebEngineProfile& profile)
    : view_(new QWebEngineView(this)), page_(new AppPage(&profile, view_)) {
  setObjectName(config.label);
  setWindowTitle(config.title);
  setBackground(*this, config.background);
  prepare(*page_, config.background);
  followFullScreenRequests(*page_, *this);
  view_->setPage(page_);
  setCentralWidget(view_);
  resize(config.innerSize);
  setMinimumSize(config.minimumInnerSize);
}

// The page goes before its view, and both before the profile.
MainWindow::~MainWindow() { delete page_; }

void MainWindow::closeEvent(QCloseEvent* event) {
  // Accepting lets the window close; closed is then emitted to whoever listens.
  event->accept();
  emit closed();
}

bool PopoutPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  // Frames inside the pop-out navigate freely; only the main frame is held to a blank document.
  return !isMainFrame || url.isEmpty() || url.toString() == QLatin1String("about:blank");
}

PopoutWindow::PopoutWindow(const QString& label, QWebEngineProfile& profile)
    : view_(new QWebEngineView(this)), page_(new PopoutPage(&profile, view_)) {
  // Closing deletes the window, and with it the page through the destructor.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(label);
  setWindowTitle(kPopoutTitle);
  setMinimumSize(kPopoutMinimumSize);
  setBackground(*this, kPopoutBackground);
  prepare(*page_, kPopoutBackground);
  followFullScreenRequests(*page_, *this);
  view_->setPage(page_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // The page's own window.close() would leave an empty frame on screen.
  connect(page_, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
}

PopoutWindow::~PopoutWindow() { delete page_; }

QString nextPopoutLabel() {
  // fetch_add returns the old value, so labels run "visualiser-0", "visualiser-1", and so on.
  return QStringLiteral("%1-%2").arg(QLatin1String(kPopoutLabelPrefix)).arg(popoutCounter.fetch_add(1));
}

void closePopouts() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // Matching is by prefix alone, so any top-level widget whose object name starts with
    // "visualiser" is closed, whether or not it is a PopoutWindow.
    if (window->objectName().startsWith(QLatin1String(kPopoutLabelPrefix))) window->close();
  }
}

}  // namespace rv
