// The web engine's own floor for bench/footprint: one QtWebEngine window of
// the main window's size showing a blank page, and nothing else.

#include <QApplication>
#include <QWebEngineView>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineView view;
  view.setWindowTitle(QStringLiteral("Bare web engine"));
  view.resize(1440, 900);
  view.setHtml(QString());
  view.show();
  return QApplication::exec();
}
