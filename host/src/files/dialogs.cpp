#include "files/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QThread>

#include <chrono>
#include <future>
#include <memory>

namespace rv {

namespace {

const QString kPickFolderTitle = QStringLiteral("Choose a folder");
const QString kSaveTitle = QStringLiteral("Save as");

}  // namespace

void NativeDialogs::shutDown() { stopping_ = true; }

template <typename Fn>
std::optional<QString> NativeDialogs::onWindowThread(Fn&& show) {
  if (stopping_) return std::nullopt;
  if (QThread::currentThread() == thread()) return show();

  auto answer = std::make_shared<std::promise<std::optional<QString>>>();
  std::future<std::optional<QString>> answered = answer->get_future();
  QMetaObject::invokeMethod(
      this, [this, answer, show = std::forward<Fn>(show)] { answer->set_value(stopping_ ? std::nullopt : show()); },
      Qt::QueuedConnection);
  // The user may take as long as they like; only the program's end stops
  // the wait.
  while (answered.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (stopping_) return std::nullopt;
  }
  return answered.get();
}

std::optional<QString> NativeDialogs::pickFolder(const QString& start) {
  return onWindowThread([this, start]() -> std::optional<QString> {
    const QString chosen = QFileDialog::getExistingDirectory(parent_, kPickFolderTitle, start);
    if (chosen.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(chosen);
  });
}

std::optional<QString> NativeDialogs::saveFile(const QString& suggestedName, const QString& filter) {
  return onWindowThread([this, suggestedName, filter]() -> std::optional<QString> {
    // Without a folder the dialog would open wherever the program was
    // started; the Documents folder is where people look first.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString start = documents.isEmpty() ? suggestedName : QDir(documents).filePath(suggestedName);
    const QString chosen = QFileDialog::getSaveFileName(parent_, kSaveTitle, start, filter);
    if (chosen.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(chosen);
  });
}

}  // namespace rv
