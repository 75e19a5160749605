#include "files/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTimer>

namespace rv {

namespace {

const QString kPickFolderTitle = QStringLiteral("Choose a folder");
const QString kSaveTitle = QStringLiteral("Save as");

std::optional<QString> chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(path);
}

}  // namespace

void NativeDialogs::pickFolder(const QString& start, DialogAnswer done) {
  QTimer::singleShot(0, this, [this, start, done = std::move(done)] {
    done(chosen(QFileDialog::getExistingDirectory(parent_, kPickFolderTitle, start)));
  });
}

void NativeDialogs::saveFile(const QString& suggestedName, const QString& filter, DialogAnswer done) {
  QTimer::singleShot(0, this, [this, suggestedName, filter, done = std::move(done)] {
    // Without a folder the dialog would open wherever the program was
    // started; the Documents folder is where people look first.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString start = documents.isEmpty() ? suggestedName : QDir(documents).filePath(suggestedName);
    done(chosen(QFileDialog::getSaveFileName(parent_, kSaveTitle, start, filter)));
  });
}

}  // namespace rv
