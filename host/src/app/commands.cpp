/*
 * Keeps a table of host commands by name and answers each call to one of them. call looks the name
 * up, then checks the body kind: raw-header entries need a byte body and their header, and all
 * others need JSON arguments that pass checkArguments. It then runs the body at once, on the
 * worker pool, or as an async start that answers later. Every body runs inside guarded, so a
 * thrown exception becomes a failed outcome instead of escaping. Async bodies get a reply wrapper
 * that lets only the first answer through. Call numbers come from one process-wide atomic counter.
 */
#include "app/commands.h"

#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>

namespace rv {

namespace {

// Integers cross from the page as JSON numbers; only whole numbers a double
// holds exactly count as integers.
bool isInteger(const QJsonValue& v) {
  // JSON numbers always arrive as doubles, so anything else is never an integer.
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  // For example, 3.0 passes, 3.5 fails the trunc test, NaN and infinity fail isfinite, and 2^53 +
  // 2 fails the bound: past 2^53 not every whole number is representable.
  return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0;
}

// Number takes any double, fractions included. TextOrNull takes an explicit null, but a missing
// member is reported earlier, by checkArguments.
bool fits(const QJsonValue& v, ArgType type) {
  switch (type) {
    case ArgType::Boolean: return v.isBool();
    case ArgType::Integer: return isInteger(v);
    case ArgType::Number: return v.isDouble();
    case ArgType::Text: return v.isString();
    case ArgType::TextOrNull: return v.isString() || v.isNull();
  }
  // Reached only for a value outside the enumerators; such a type fits nothing.
  return false;
}

QString typeName(ArgType type) {
  switch (type) {
    case ArgType::Boolean: return QStringLiteral("a boolean");
    case ArgType::Integer: return QStringLiteral("an integer");
    case ArgType::Number: return QStringLiteral("a number");
    case ArgType::Text: return QStringLiteral("a text");
    case ArgType::TextOrNull: return QStringLiteral("a text or null");
  }
  return {};
}

// A body must never take the process down: anything thrown becomes the
// command's error.
template <typename Fn>
CommandOutcome guarded(const QString& name, Fn&& body) {
  // The what() text is read in the local 8-bit encoding and put after the command name, e.g. "save
  // failed: disk full".
  try {
    return body();
  } catch (const std::exception& e) {
    return CommandOutcome::fail(QStringLiteral("%1 failed: %2").arg(name, QString::fromLocal8Bit(e.what())));
  } catch (...) {
    return CommandOutcome::fail(QStringLiteral("%1 failed").arg(name));
  }
}

// Starts an asynchronous body; whatever happens, the call is answered once.
void startAsync(const QString& name, const std::function<void(CommandReply)>& start, const CommandReply& reply) {
  // The flag is shared by every copy of once, and exchange lets exactly one caller through even
  // when answers race from different threads.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  CommandReply once = [answered, reply](const CommandOutcome& outcome) {
    if (!answered->exchange(true)) reply(outcome);
  };
  // If start throws, guarded turns that into a failure sent through once; if start had already
  // answered, once drops that failure.
  const CommandOutcome started = guarded(name, [&] {
    start(once);
    return CommandOutcome::ok();
  });
  if (!started.isOk) once(started);
}

}  // namespace

std::uint64_t nextCallNumber() {
  // Pre-incremented from 0, so the first number handed out is 1, on whichever thread asks.
  static std::atomic<std::uint64_t> count{0};
  return ++count;
}

QString checkArguments(const QString& command, const QJsonValue& args, const QList<ArgSpec>& specs) {
  // No arguments at all (undefined or null on the page) reads as an empty set.
  if (!args.isObject() && !args.isNull() && !args.isUndefined()) {
    return QStringLiteral("%1: the arguments must be a JSON object").arg(command);
  }
  // toObject of null or undefined gives an empty object, so any listed argument is then reported
  // missing.
  const QJsonObject obj = args.toObject();
  // Specs are checked in their listed order and only the first problem is returned, e.g. {"on":1}
  // against on:Boolean gives: clock_run: argument "on" must be a boolean.
  for (const ArgSpec& arg : specs) {
    const auto it = obj.constFind(arg.name);
    if (it == obj.constEnd()) {
      return QStringLiteral("%1: missing argument \"%2\"").arg(command, arg.name);
    }
    if (!fits(*it, arg.type)) {
      return QStringLiteral("%1: argument \"%2\" must be %3").arg(command, arg.name, typeName(arg.type));
    }
  }
  return {};
}

CommandTable::CommandTable(QThreadPool& workers) : workers_(workers) {}

void CommandTable::add(const QString& name, RunOn runOn, QList<ArgSpec> args, JsonCommand body) {
  // The wrapper ignores the caller, so every JSON command is stored in the one jsonBody slot.
  addWithCaller(name, runOn, std::move(args),
                [body = std::move(body)](const QJsonObject& obj, const Caller&) { return body(obj); });
}

void CommandTable::addWithCaller(const QString& name, RunOn runOn, QList<ArgSpec> args, CallerJsonCommand body) {
  insert(name, Entry{runOn, std::move(args), std::nullopt, std::move(body), {}, {}, {}});
}

void CommandTable::addRaw(const QString& name, RunOn runOn, RawHeader header, RawCommand body) {
  // Lower-cased to match the request headers, whose names arrive in lower case.
  header.name = header.name.toLower();
  insert(name, Entry{runOn, {}, std::move(header), {}, std::move(body), {}, {}});
}

void CommandTable::addAsync(const QString& name, QList<ArgSpec> args, AsyncJsonCommand body) {
  // Recorded as AtOnce, though call returns through startAsync before runOn is read.
  insert(name, Entry{RunOn::AtOnce, std::move(args), std::nullopt, {}, {}, std::move(body), {}});
}

void CommandTable::addRawAsync(const QString& name, RawHeader header, AsyncRawCommand body) {
  header.name = header.name.toLower();
  insert(name, Entry{RunOn::AtOnce, {}, std::move(header), {}, {}, {}, std::move(body)});
}

void CommandTable::runOnWorker(std::function<void()> work) const { workers_.start(std::move(work)); }

void CommandTable::insert(const QString& name, Entry entry) {
  // A second entry under the same name aborts the process instead of replacing the first.
  if (commands_.contains(name)) qFatal("host command %s registered twice", qPrintable(name));
  commands_.insert(name, std::move(entry));
}

void CommandTable::call(const CommandCall& call, CommandReply reply) const {
  const auto found = commands_.constFind(call.name);
  if (found == commands_.constEnd()) {
    reply(CommandOutcome::fail(QStringLiteral("unknown command \"%1\"").arg(call.name)));
    return;
  }
  const Entry& entry = *found;
  const QString& name = call.name;

  std::function<CommandOutcome()> run;
  // A raw header marks a raw entry; raw calls pass no argument check.
  if (entry.rawHeader) {
    const auto* bytes = std::get_if<QByteArray>(&call.body);
    if (!bytes) {
      reply(CommandOutcome::fail(QStringLiteral("expected raw bytes")));
      return;
    }
    const auto header = call.headers.constFind(entry.rawHeader->name);
    if (header == call.headers.constEnd()) {
      reply(CommandOutcome::fail(entry.rawHeader->missingError));
      return;
    }
    if (entry.asyncRawBody) {
      // startAsync calls this start function before returning, so the by-reference captures are
      // used while call is still running.
      startAsync(name, [&](CommandReply once) { entry.asyncRawBody(*bytes, *header, std::move(once)); }, reply);
      return;
    }
    // Copies of the bytes, header value and name are taken because a worker may run this after
    // call has returned.
    run = [body = entry.rawBody, data = *bytes, value = *header, name] {
      return guarded(name, [&] { return body(data, value); });
    };
  } else {
    const auto* args = std::get_if<QJsonValue>(&call.body);
    if (!args) {
      reply(CommandOutcome::fail(QStringLiteral("%1: expected JSON arguments, not raw bytes").arg(name)));
      return;
    }
    const QString problem = checkArguments(name, *args, entry.args);
    if (!problem.isEmpty()) {
      reply(CommandOutcome::fail(problem));
      return;
    }
    if (entry.asyncJsonBody) {
      startAsync(name, [&](CommandReply once) { entry.asyncJsonBody(args->toObject(), std::move(once)); }, reply);
      return;
    }
    run = [body = entry.jsonBody, obj = args->toObject(), caller = call.caller, name] {
      return guarded(name, [&] { return body(obj, caller); });
    };
  }

  // At-once commands answer before call returns; worker commands move run and reply into a pool
  // task and answer from that thread.
  if (entry.runOn == RunOn::AtOnce) {
    reply(run());
    return;
  }
  workers_.start([run = std::move(run), reply = std::move(reply)] { reply(run()); });
}

}  // namespace rv
