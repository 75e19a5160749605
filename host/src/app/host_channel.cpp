/*
 * Connects one page's web channel to the command table and the event bus. invoke decodes the wire
 * form into a CommandCall stamped with the window label and an arrival number, dispatches it, and
 * routes the answer back to the window thread as the reply signal. attachPageInterface gives each
 * page its own channel carrying a HostChannel, an UpdateChannel when there is an updater, and the
 * script that runs at document creation. installPageInterfaceNow runs that script in a document
 * that already exists.
 */
#include "app/host_channel.h"

#include "app/commands.h"
#include "app/events.h"
#include "app/json_text.h"
#include "app/page_interface_script.h"
#include "platform/package_installer.h"
#include "update/update_channel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace rv {

namespace {

// Latin-1 is the wire form of a raw body; a char above U+00FF means the body
// was not bytes at all.
std::optional<QByteArray> bytesOf(const QString& latin1) {
  for (const QChar c : latin1) {
    if (c.unicode() > 0xFF) return std::nullopt;
  }
  // Only reached when every char is at most 0xFF, so toLatin1 maps char code n to byte n with
  // nothing lost.
  return latin1.toLatin1();
}

}  // namespace

HostChannel::HostChannel(const CommandTable& commands, EventBus& events, QString windowLabel, QObject* parent)
    : QObject(parent), commands_(commands), windowLabel_(std::move(windowLabel)) {
  // Each bus event is forwarded as this object's event signal, which the web channel carries to
  // the page.
  connect(&events, &EventBus::delivered, this, &HostChannel::event);
}

void HostChannel::invoke(const QString& id, const QString& name, bool raw, const QString& body,
                         const QJsonObject& headers) {
  CommandCall call;
  call.name = name;
  // The number is taken before the body is decoded, so calls refused below still use one.
  call.caller = {windowLabel_, nextCallNumber()};
  for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
    // Header values that are not strings are dropped; names are lower-cased to match the names raw
    // entries look up.
    if (it->isString()) call.headers.insert(it.key().toLower(), it->toString());
  }
  if (raw) {
    const auto bytes = bytesOf(body);
    if (!bytes) {
      emit reply(id, false, QStringLiteral("%1: the raw body is not a byte string").arg(name));
      return;
    }
    call.body = *bytes;
  } else {
    // Any JSON value is accepted here; a scalar or an array is then refused by checkArguments'
    // object test.
    const auto args = fromJsonText(body);
    if (!args) {
      emit reply(id, false, QStringLiteral("%1: the arguments are not JSON").arg(name));
      return;
    }
    call.body = *args;
  }

  // Worker commands answer from a pool thread; the answer is carried to the
  // window thread, and dropped there if this page's channel has gone.
  QPointer<HostChannel> self(this);
  commands_.call(call, [self, id](const CommandOutcome& outcome) {
    // The outcome becomes plain text on the answering thread, so only strings and a bool cross to
    // the window thread.
    const QString text = outcome.isOk ? toJsonText(outcome.value) : outcome.error;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, id, ok = outcome.isOk, text] {
          if (self) emit self->reply(id, ok, text);
        },
        Qt::QueuedConnection);
  });
}

void attachPageInterface(QWebEnginePage& page, const QString& windowLabel, const CommandTable& commands,
                         EventBus& events, Updater* updater) {
  // The channel is a child of the page and HostChannel a child of the channel, so both go when the
  // page is deleted.
  auto* channel = new QWebChannel(&page);
  channel->registerObject(QStringLiteral("host"), new HostChannel(commands, events, windowLabel, channel));
  if (updater) channel->registerObject(QStringLiteral("updater"), new UpdateChannel(*updater, channel));
  page.setWebChannel(channel);

  QWebEngineScript script;
  script.setName(QStringLiteral("ravelle-page-interface"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  // The package check runs only when an updater is given.
  const bool systemPackage = updater && platform::isSystemPackage(QCoreApplication::applicationDirPath());
  script.setSourceCode(pageInterfaceScript(windowLabel, updater != nullptr, systemPackage));
  page.scripts().insert(script);
}

void installPageInterfaceNow(QWebEnginePage& page, const QString& windowLabel) {
  // Only the label is passed, so the other script parameters take their declared defaults; the
  // script's own __rvHost test makes a repeat run do nothing.
  page.runJavaScript(pageInterfaceScript(windowLabel), QWebEngineScript::MainWorld);
}

}  // namespace rv
