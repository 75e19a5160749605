#pragma once
// The command layer: the table of host commands the page may call, the checks
// every call passes before a command's body runs, and where the body runs
// (at once on the calling thread, or on the worker pool answering later).
//
// Each area registers its own commands from its own file, e.g.
//   void registerClockCommands(CommandTable& table, Clock& clock);
// with add() for commands taking named JSON arguments and addRaw() for the
// ones taking a raw byte body plus one named header.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

class QThreadPool;

namespace rv {

// What a command answers: a JSON value (null for "nothing") or an error text.
struct CommandOutcome {
  static CommandOutcome ok(QJsonValue value = QJsonValue::Null) { return {true, std::move(value), {}}; }
  static CommandOutcome fail(QString error) { return {false, QJsonValue::Null, std::move(error)}; }

  bool isOk;
  QJsonValue value;
  QString error;
};

enum class ArgType { Boolean, Integer, Number, Text, TextOrNull };

struct ArgSpec {
  QString name;
  ArgType type;
};

// At once: runs to completion on the thread that received the call, in the
// order calls arrive. Worker: handed to the worker pool, answers when done.
enum class RunOn { AtOnce, Worker };

// The header a raw-body command needs, and the command's own text for a call
// that lacks it (e.g. "missing x-port header").
struct RawHeader {
  QString name;
  QString missingError;
};

// Who made a call: the label of the window whose page made it, and the
// call's number in the order calls arrived (0 when not known).
struct Caller {
  QString window;
  std::uint64_t arrived = 0;
};

// Numbers calls as they arrive from the pages, from 1. Something that must be
// ordered against calls (a page being replaced) takes a number too: a call
// numbered lower arrived before it.
std::uint64_t nextCallNumber();

// One call as it arrived from a page: JSON arguments or a raw byte body, the
// request headers (names in lower case), and who made it.
struct CommandCall {
  QString name;
  std::variant<QJsonValue, QByteArray> body = QJsonValue(QJsonObject());
  QHash<QString, QString> headers;
  Caller caller = {};
};

using JsonCommand = std::function<CommandOutcome(const QJsonObject& args)>;
// For commands whose effect belongs to the calling page (a port it opened).
using CallerJsonCommand = std::function<CommandOutcome(const QJsonObject& args, const Caller& caller)>;
using RawCommand = std::function<CommandOutcome(const QByteArray& body, const QString& header)>;
using CommandReply = std::function<void(const CommandOutcome&)>;
// For commands that wait on the user (a dialog), which must hold no thread
// while they wait: the body starts on the thread that received the call and
// answers through reply, exactly once, whenever it is done.
using AsyncJsonCommand = std::function<void(const QJsonObject& args, CommandReply reply)>;
using AsyncRawCommand = std::function<void(const QByteArray& body, const QString& header, CommandReply reply)>;

class CommandTable {
 public:
  explicit CommandTable(QThreadPool& workers);
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;

  // The body runs only after every listed argument is present with its type;
  // extra members are ignored.
  void add(const QString& name, RunOn runOn, QList<ArgSpec> args, JsonCommand body);
  void addWithCaller(const QString& name, RunOn runOn, QList<ArgSpec> args, CallerJsonCommand body);
  void addRaw(const QString& name, RunOn runOn, RawHeader header, RawCommand body);
  void addAsync(const QString& name, QList<ArgSpec> args, AsyncJsonCommand body);
  void addRawAsync(const QString& name, RawHeader header, AsyncRawCommand body);

  // Runs work on the worker pool: for the part of an asynchronous command
  // that waits on a disk rather than on the user.
  void runOnWorker(std::function<void()> work) const;

  bool contains(const QString& name) const { return commands_.contains(name); }

  // Answers through reply exactly once: before returning for refused calls
  // and at-once commands, later and from a worker thread for worker commands.
  void call(const CommandCall& call, CommandReply reply) const;

 private:
  struct Entry {
    RunOn runOn;
    QList<ArgSpec> args;
    std::optional<RawHeader> rawHeader;
    CallerJsonCommand jsonBody;
    RawCommand rawBody;
    AsyncJsonCommand asyncJsonBody;
    AsyncRawCommand asyncRawBody;
  };

  void insert(const QString& name, Entry entry);

  QThreadPool& workers_;
  QHash<QString, Entry> commands_;
};

// Checks JSON arguments against a command's list; the layer's own error text,
// or an empty string when they fit.
QString checkArguments(const QString& command, const QJsonValue& args, const QList<ArgSpec>& specs);

}  // namespace rv
