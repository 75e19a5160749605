/*
 * Builds the JavaScript that installs window.__rvHost: Qt's web channel client, then constants for
 * the label, withUpdater and systemPackage, then the interface body, all inside one strict
 * function. The interface holds calls on a promise that resolves once the channel connects, and it
 * matches each reply to its call by an id made of a random per-document prefix and a counter. Host
 * events go to the handlers registered under their name. Updater calls use their own pending map
 * with ids from the same counter, and they also receive progress events.
 */
#include "app/page_interface_script.h"

#include "app/json_text.h"

#include <QFile>

namespace rv {

namespace {

QString webChannelClient() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  // Without the client no page could reach the host, so the process aborts.
  if (!file.open(QIODevice::ReadOnly)) qFatal("Qt's web channel client is missing from the program");
  return QString::fromUtf8(file.readAll());
}

// Stays as plain JavaScript so it reads like the page's own code. The page
// interface waits for the web channel, which connects asynchronously; calls
// made before that are held until it is up.
constexpr char kInterface[] = R"JS(
  const transport = window.qt && window.qt.webChannelTransport;
  const idPrefix = Math.random().toString(36).slice(2) + ':';
  let nextId = 0;
  const pending = new Map();
  const listeners = new Map();

  const deliver = (name, payloadJson) => {
    const handlers = listeners.get(name);
    if (!handlers || handlers.size === 0) return;
    const payload = JSON.parse(payloadJson);
    for (const handler of [...handlers]) {
      try { handler({ event: name, payload }); } catch (err) { console.error(err); }
    }
  };

  const updaterPending = new Map();
  let resolveUpdater;
  const updaterObject = new Promise((resolve) => { resolveUpdater = resolve; });

  const connectUpdater = (object) => {
    if (!object) return null;
    object.answered.connect((id, ok, text) => {
      const call = updaterPending.get(id);
      if (!call) return;
      updaterPending.delete(id);
      if (ok) call.resolve(JSON.parse(text)); else call.reject(text);
    });
    object.progress.connect((id, eventJson) => {
      const call = updaterPending.get(id);
      if (!call || !call.onEvent) return;
      try { call.onEvent(JSON.parse(eventJson)); } catch (err) { console.error(err); }
    });
    return object;
  };

  const host = new Promise((resolve, reject) => {
    if (!transport) {
      resolveUpdater(null);
      reject('the desktop host cannot be reached');
      return;
    }
    new QWebChannel(transport, (channel) => {
      resolveUpdater(connectUpdater(channel.objects.updater));
      const object = channel.objects.host;
      object.reply.connect((id, ok, text) => {
        const call = pending.get(id);
        if (!call) return;
        pending.delete(id);
        if (ok) call.resolve(JSON.parse(text)); else call.reject(text);
      });
      object.event.connect(deliver);
      resolve(object);
    });
  });
  host.catch(() => {});

  const isBytes = (v) => ArrayBuffer.isView(v) || Object.prototype.toString.call(v) === '[object ArrayBuffer]';

  const latin1 = (v) => {
    const bytes = ArrayBuffer.isView(v) ? new Uint8Array(v.buffer, v.byteOffset, v.byteLength) : new Uint8Array(v);
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return text;
  };

  const headersOf = (options) => {
    const out = {};
    const given = options && options.headers;
    if (given && typeof given === 'object') {
      for (const [key, value] of Object.entries(given)) out[String(key).toLowerCase()] = String(value);
    }
    return out;
  };

  const invoke = (name, argsOrBytes, options) => {
    let raw;
    let body;
    let headers;
    try {
      raw = isBytes(argsOrBytes);
      body = raw ? latin1(argsOrBytes) : JSON.stringify(argsOrBytes === undefined ? {} : argsOrBytes);
      headers = headersOf(options);
    } catch (err) {
      return Promise.reject(String(err && err.message || err));
    }
    return host.then((object) => new Promise((resolve, reject) => {
      const id = idPrefix + (++nextId);
      pending.set(id, { resolve, reject });
      object.invoke(id, String(name), raw, body, headers);
    }));
  };

  const listen = (name, handler) => {
    const key = String(name);
    if (!listeners.has(key)) listeners.set(key, new Set());
    const entry = (event) => handler(event);
    listeners.get(key).add(entry);
    const unlisten = () => { listeners.get(key).delete(entry); };
    return host.then(() => unlisten, (err) => { unlisten(); throw err; });
  };

  const updaterCall = (method, args, onEvent) => updaterObject.then((object) => new Promise((resolve, reject) => {
    if (!object) { reject('the updater cannot be reached'); return; }
    const id = idPrefix + (++nextId);
    updaterPending.set(id, { resolve, reject, onEvent });
    object[method](id, ...args);
  }));

  // The update found by check() installs through its own downloadAndInstall,
  // which names that version to the host.
  const updater = Object.freeze({
    systemPackage,
    check: () => updaterCall('check', []).then((found) => found && Object.freeze({
      version: found.version,
      body: found.body,
      date: found.date,
      downloadAndInstall: (onEvent) => updaterCall('install', [found.version], onEvent).then(() => {}),
    })),
  });

  Object.defineProperty(window, '__rvHost', {
    value: Object.freeze(withUpdater ? { windowLabel, invoke, listen, updater } : { windowLabel, invoke, listen }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
)JS";

}  // namespace

// The interface body uses windowLabel, withUpdater, systemPackage and QWebChannel as free names,
// so the concatenation order here must put them before it in the same function. invoke serialises
// its arguments before waiting on the channel, so bad arguments reject at once. listen registers
// its handler at once, so no event is missed while connecting, and it removes the handler again if
// the host cannot be reached.
QString pageInterfaceScript(const QString& windowLabel, bool withUpdater, bool systemPackage) {
  // Read from the resource once, on first use, and reused for every page.
  static const QString client = webChannelClient();
  // The JSON text of the label is a quoted, escaped JavaScript string literal. The early return
  // keeps a second run from redefining the non-configurable __rvHost, which would throw.
  return QStringLiteral("(function () {\n'use strict';\nif (window.__rvHost) return;\n") + client +
         QStringLiteral("\nconst windowLabel = ") + toJsonText(windowLabel) +
         QStringLiteral(";\nconst withUpdater = ") + (withUpdater ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral(";\nconst systemPackage = ") + (systemPackage ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral(";\n") +
         QString::fromUtf8(kInterface) + QStringLiteral("})();\n");
}

}  // namespace rv
