/*
 * Registers the page's file commands on a command table. Commands that reach the disk by folder
 * and name run on the worker and pass their arguments to the named-file functions, turning a
 * Result or an error text into an outcome. The two commands that ask the user go through Dialogs
 * and reply later. files_pick_folder answers with the chosen folder or null. save_file takes a raw
 * body and an x-name header, shows the save dialog, and writes the body on the worker once a path
 * is chosen.
 */
#include "files/files_commands.h"

#include "app/commands.h"
#include "files/dialogs.h"
#include "files/named_files.h"
#include "platform/app_dirs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace rv {

namespace {

// Empty error text means success.
CommandOutcome done(const QString& error) { return error.isEmpty() ? CommandOutcome::ok() : CommandOutcome::fail(error); }

// A request header carries plain visible ASCII only; anything else is taken
// for no header at all.
bool isPlainAscii(const QString& text) {
  // Space through tilde only; tab and DEL fail.
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

// The name the header carries: as it stands, or, for a name outside ASCII,
// decoded from a MIME encoded word (=?UTF-8?B?<base64 of its UTF-8>?=), a
// form no file name takes since "?" is not allowed in one. Nothing when the
// header is not plain ASCII or the encoded word does not decode to text.
std::optional<QString> nameInHeader(const QString& header) {
  if (!isPlainAscii(header)) return std::nullopt;
  // Anchored, so the whole header must be a single encoded word; case-insensitive, so
  // "=?utf-8?b?...?=" matches too.
  static const QRegularExpression encodedWord(QStringLiteral("^=\\?UTF-8\\?B\\?([A-Za-z0-9+/]*={0,2})\\?=$"),
                                              QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch word = encodedWord.match(header);
  // Any other plain ASCII header is taken literally as the name.
  if (!word.hasMatch()) return header;
  const auto bytes =
      QByteArray::fromBase64Encoding(word.captured(1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // With AbortOnBase64DecodingErrors, malformed base64 yields no value.
  if (!bytes) return std::nullopt;
  const QString name = QString::fromUtf8(*bytes);
  // fromUtf8 replaces invalid sequences, so bytes that are not valid UTF-8 come back different
  // after re-encoding and are refused.
  if (name.toUtf8() != *bytes) return std::nullopt;
  return name;
}

// The suggested name without anything that would make it a path.
QString suggestedFileName(QString name) {
  // Separators and drive colons are dropped so the suggestion stays a bare name: "../rigs/a.json"
  // becomes "..rigsa.json".
  name.remove(QLatin1Char('/'));
  name.remove(QLatin1Char(':'));
  name.remove(QLatin1Char('\\'));
  name.remove(QChar(0));
  return name;
}

// One filter for the name's extension, "JSON (*.json)"; none without one.
QString filterFor(const QString& name) {
  const QString extension = QFileInfo(name).suffix();
  if (extension.isEmpty()) return {};
  // For example, "show.json" gives "JSON (*.json)".
  return QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension);
}

}  // namespace

void registerFilesCommands(CommandTable& table, Dialogs& dialogs) {
  const QString dir = QStringLiteral("dir");
  const QString name = QStringLiteral("name");

  table.add(QStringLiteral("files_default_dirs"), RunOn::AtOnce, {}, [](const QJsonObject&) {
    const auto documents = platform::documentsDir();
    if (!documents.isOk()) return CommandOutcome::fail(documents.error());
    // The defaults are "Ravelle DMX/Rigs" and "Ravelle DMX/Scenes" under Documents; only the paths
    // are returned, and nothing is created here.
    const QDir base(QDir(documents.value()).filePath(QStringLiteral("Ravelle DMX")));
    return CommandOutcome::ok(
        QJsonObject{{QStringLiteral("rigs"), QDir::toNativeSeparators(base.filePath(QStringLiteral("Rigs")))},
                    {QStringLiteral("scenes"), QDir::toNativeSeparators(base.filePath(QStringLiteral("Scenes")))}});
  });

  table.addAsync(QStringLiteral("files_pick_folder"), {{QStringLiteral("start"), ArgType::TextOrNull}},
                 [&dialogs](const QJsonObject& args, CommandReply reply) {
                   dialogs.pickFolder(args.value(QStringLiteral("start")).toString(),
                                      [reply = std::move(reply)](std::optional<QString> chosen) {
                                        // A cancelled dialog answers null rather than failing.
                                        reply(CommandOutcome::ok(chosen ? QJsonValue(*chosen)
                                                                        : QJsonValue(QJsonValue::Null)));
                                      });
                 });

  // dir and name are captured by value because these lambdas outlive this function's locals.
  table.add(QStringLiteral("files_list"), RunOn::Worker, {{dir, ArgType::Text}}, [dir](const QJsonObject& args) {
    const auto listed = listNamedFiles(args.value(dir).toString());
    return listed.isOk() ? CommandOutcome::ok(toJson(listed.value())) : CommandOutcome::fail(listed.error());
  });

  table.add(QStringLiteral("files_read"), RunOn::Worker, {{dir, ArgType::Text}, {name, ArgType::Text}},
            [dir, name](const QJsonObject& args) {
              const auto text = readNamedFile(args.value(dir).toString(), args.value(name).toString());
              return text.isOk() ? CommandOutcome::ok(text.value()) : CommandOutcome::fail(text.error());
            });

  table.add(QStringLiteral("files_write"), RunOn::Worker,
            {{dir, ArgType::Text}, {name, ArgType::Text}, {QStringLiteral("data"), ArgType::Text}},
            [dir, name](const QJsonObject& args) {
              return done(writeNamedFile(args.value(dir).toString(), args.value(name).toString(),
                                         args.value(QStringLiteral("data")).toString()));
            });

  table.add(QStringLiteral("files_rename"), RunOn::Worker,
            {{dir, ArgType::Text}, {QStringLiteral("from"), ArgType::Text}, {QStringLiteral("to"), ArgType::Text}},
            [dir](const QJsonObject& args) {
              return done(renameNamedFile(args.value(dir).toString(), args.value(QStringLiteral("from")).toString(),
                                          args.value(QStringLiteral("to")).toString()));
            });

  const QString missingName = QStringLiteral("missing x-name header");
  table.addRawAsync(
      QStringLiteral("save_file"), {QStringLiteral("x-name"), missingName},
      [&dialogs, &table, missingName](const QByteArray& body, const QString& header, CommandReply reply) {
        const auto name = nameInHeader(header);
        if (!name) {
          // A missing header and one that cannot be decoded give the same error.
          reply(CommandOutcome::fail(missingName));
          return;
        }
        const QString suggested = suggestedFileName(*name);
        dialogs.saveFile(suggested, filterFor(suggested),
                         [&table, body, reply = std::move(reply)](std::optional<QString> path) {
                           if (!path) {
                             // Cancelling counts as success with no value, so the page can tell it
                             // apart from a failed write.
                             reply(CommandOutcome::ok());
                             return;
                           }
                           // The disk may take a moment; not on the window thread.
                           table.runOnWorker([body, path = *path, reply] {
                             const QString error = writeChosenFile(path, body);
                             // On success the reply carries the path that was written.
                             reply(error.isEmpty() ? CommandOutcome::ok(path) : CommandOutcome::fail(error));
                           });
                         });
      });
}

}  // namespace rv
