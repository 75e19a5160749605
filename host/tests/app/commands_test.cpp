// The command layer: every call is checked before a command's body runs, raw
// bodies and JSON arguments are told apart, and worker commands answer later
// from the pool.

#include "app/commands.h"

#include <QJsonArray>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>

namespace rv {
namespace {

// Calls a command and returns its answer, which must come before call()
// returns (refusals and at-once commands).
CommandOutcome callNow(const CommandTable& table, const CommandCall& call) {
  // The optional stays empty when the answer is deferred, as it is for worker and asynchronous
  // commands.
  std::optional<CommandOutcome> answer;
  table.call(call, [&](const CommandOutcome& outcome) { answer = outcome; });
  EXPECT_TRUE(answer.has_value()) << "no answer before call() returned";
  // The fallback lets the test go on after the failed expectation instead of throwing from
  // value().
  return answer.value_or(CommandOutcome::fail("no answer"));
}

// The headers are left empty for JSON calls.
CommandCall jsonCall(const QString& name, const QJsonValue& args) { return {name, args, {}}; }

// A byte array in the second place makes this a raw call, as opposed to the JSON values jsonCall
// passes.
CommandCall rawCall(const QString& name, const QByteArray& body, QHash<QString, QString> headers) {
  return {name, body, std::move(headers)};
}

// Each test gets its own pool and table. bodyRuns_ counts how often a body ran, to prove that
// refused calls never reach it.
class CommandTableTest : public ::testing::Test {
 protected:
  // pool_ must be declared before table_, because members are built in declaration order and
  // table_ is built from pool_.
  QThreadPool pool_;
  CommandTable table_{pool_};
  int bodyRuns_ = 0;
};

TEST_F(CommandTableTest, UnknownCommandFailsWithTheLayersError) {
  const CommandOutcome outcome = callNow(table_, jsonCall("serial_frobnicate", QJsonObject()));
  EXPECT_FALSE(outcome.isOk);
  EXPECT_EQ(outcome.error, "unknown command \"serial_frobnicate\"");
}

TEST_F(CommandTableTest, ArgumentsAreCheckedBeforeTheBodyRuns) {
  // One argument of each type, so every type rule is exercised by a row below.
  table_.add("probe", RunOn::AtOnce,
             {{"on", ArgType::Boolean}, {"baud", ArgType::Integer}, {"path", ArgType::Text}, {"start", ArgType::TextOrNull}},
             [this](const QJsonObject&) {
               ++bodyRuns_;
               return CommandOutcome::ok();
             });
  // These arguments pass every check; each row below changes exactly one thing.
  const QJsonObject good{{"on", true}, {"baud", 115200}, {"path", "/dev/pts/3"}, {"start", QJsonValue::Null}};
  auto with = [&](const QString& key, const QJsonValue& value) {
    QJsonObject args = good;
    args.insert(key, value);
    return args;
  };
  auto without = [&](const QString& key) {
    QJsonObject args = good;
    args.remove(key);
    return args;
  };

  struct Row {
    const char* what;
    QJsonValue args;
    QString error;
  };
  // The expected errors carry the command name as a prefix. Null arguments are treated as an empty
  // object, so they report the first missing argument rather than a non-object.
  const Row rows[] = {
      {"missing boolean", without("on"), "probe: missing argument \"on\""},
      {"missing text or null", without("start"), "probe: missing argument \"start\""},
      {"boolean given as number", with("on", 1), "probe: argument \"on\" must be a boolean"},
      {"boolean given as text", with("on", "true"), "probe: argument \"on\" must be a boolean"},
      {"integer with a fraction", with("baud", 115200.5), "probe: argument \"baud\" must be an integer"},
      {"integer given as text", with("baud", "115200"), "probe: argument \"baud\" must be an integer"},
      {"text given as null", with("path", QJsonValue::Null), "probe: argument \"path\" must be a text"},
      {"text or null given as number", with("start", 3), "probe: argument \"start\" must be a text or null"},
      {"arguments not an object", QJsonArray{true, 115200}, "probe: the arguments must be a JSON object"},
      {"arguments a bare text", QJsonValue("on"), "probe: the arguments must be a JSON object"},
      {"no arguments at all", QJsonValue::Null, "probe: missing argument \"on\""},
  };
  for (const Row& row : rows) {
    const CommandOutcome outcome = callNow(table_, jsonCall("probe", row.args));
    EXPECT_FALSE(outcome.isOk) << row.what;
    EXPECT_EQ(outcome.error, row.error) << row.what;
  }
  // Counting body runs proves that every check ran before the body.
  EXPECT_EQ(bodyRuns_, 0) << "a refused call reached the body";

  // Extra members are ignored; a whole number written with a fraction part
  // of zero is an integer.
  QJsonObject extra = with("baud", 9600.0);
  extra.insert("extra", "ignored");
  // 9600.0 passes as an integer, and the unknown member does not cause a refusal.
  EXPECT_TRUE(callNow(table_, jsonCall("probe", extra)).isOk);
  EXPECT_EQ(bodyRuns_, 1);
}

TEST_F(CommandTableTest, ACommandWithoutArgumentsAcceptsNoneOrAnEmptyObject) {
  // An empty argument list: any object is accepted, and so is null.
  table_.add("popout_close", RunOn::AtOnce, {}, [this](const QJsonObject&) {
    ++bodyRuns_;
    return CommandOutcome::ok();
  });
  const CommandOutcome none = callNow(table_, jsonCall("popout_close", QJsonValue::Null));
  const CommandOutcome empty = callNow(table_, jsonCall("popout_close", QJsonObject()));
  EXPECT_TRUE(none.isOk);
  EXPECT_TRUE(empty.isOk);
  // ok() without a value answers with null.
  EXPECT_TRUE(empty.value.isNull());
  EXPECT_EQ(bodyRuns_, 2);
}

TEST_F(CommandTableTest, RawBodiesAndJsonArgumentsAreToldApart) {
  QByteArray seenBody;
  QString seenPort;
  // The header name and its error text are fixed at registration. The error comes back exactly as
  // given, without the command-name prefix used for argument errors.
  table_.addRaw("serial_lines", RunOn::AtOnce, {"X-Port", "missing x-port header"},
                [&](const QByteArray& body, const QString& port) {
                  ++bodyRuns_;
                  seenBody = body;
                  seenPort = port;
                  return CommandOutcome::ok();
                });
  table_.add("clock_run", RunOn::AtOnce, {{"on", ArgType::Boolean}}, [this](const QJsonObject&) {
    ++bodyRuns_;
    return CommandOutcome::ok();
  });

  struct Row {
    const char* what;
    CommandCall call;
    QString error;
  };
  // A raw command given JSON reports "expected raw bytes" even when its header is present, so the
  // kind of call is checked before the header.
  const Row rows[] = {
      {"raw command given JSON", jsonCall("serial_lines", QJsonObject{{"path", "/dev/pts/3"}}), "expected raw bytes"},
      {"raw command given JSON with its header",
       {"serial_lines", QJsonValue(QJsonObject()), {{"x-port", "/dev/pts/3"}}},
       "expected raw bytes"},
      {"raw command without its header", rawCall("serial_lines", "B1:255\n", {}), "missing x-port header"},
      {"raw command with another header", rawCall("serial_lines", "B1:255\n", {{"x-name", "a"}}),
       "missing x-port header"},
      {"JSON command given raw bytes", rawCall("clock_run", "{\"on\":true}", {}),
       "clock_run: expected JSON arguments, not raw bytes"},
  };
  for (const Row& row : rows) {
    const CommandOutcome outcome = callNow(table_, row.call);
    EXPECT_FALSE(outcome.isOk) << row.what;
    EXPECT_EQ(outcome.error, row.error) << row.what;
  }
  EXPECT_EQ(bodyRuns_, 0);

  // Every byte value reaches the body untouched, and the header name is
  // matched without regard to case (registered as X-Port).
  QByteArray allBytes;
  // All 256 byte values, including zero and line breaks, to show nothing is decoded or trimmed.
  for (int b = 0; b < 256; ++b) allBytes.append(static_cast<char>(b));
  // A lowercase "x-port" matches the "X-Port" registered above.
  EXPECT_TRUE(callNow(table_, rawCall("serial_lines", allBytes, {{"x-port", "/dev/pts/3"}})).isOk);
  EXPECT_EQ(seenBody, allBytes);
  EXPECT_EQ(seenPort, "/dev/pts/3");
}

TEST_F(CommandTableTest, AtOnceCommandsRunOnTheCallingThread) {
  Qt::HANDLE bodyThread = nullptr;
  table_.add("here", RunOn::AtOnce, {}, [&](const QJsonObject&) {
    bodyThread = QThread::currentThreadId();
    // The value 42 is read back from the outcome to show an at-once body's result is passed
    // through.
    return CommandOutcome::ok(42);
  });
  const CommandOutcome outcome = callNow(table_, jsonCall("here", QJsonObject()));
  EXPECT_EQ(bodyThread, QThread::currentThreadId());
  EXPECT_EQ(outcome.value.toInt(), 42);
}

TEST_F(CommandTableTest, AWorkerCommandAnswersLaterFromThePool) {
  // The promise holds the body on its pool thread until released, so the test can see call()
  // return first.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<Qt::HANDLE> bodyThread{nullptr};
  // released is a shared_future taken by value, so the body waits on its own copy.
  table_.add("slow", RunOn::Worker, {{"path", ArgType::Text}}, [&, released](const QJsonObject& args) {
    bodyThread = QThread::currentThreadId();
    released.wait();
    return CommandOutcome::ok(args.value("path"));
  });

  std::promise<CommandOutcome> answered;
  std::future<CommandOutcome> answer = answered.get_future();
  std::atomic<Qt::HANDLE> replyThread{nullptr};
  table_.call(jsonCall("slow", QJsonObject{{"path", "/dev/pts/9"}}), [&](const CommandOutcome& outcome) {
    replyThread = QThread::currentThreadId();
    answered.set_value(outcome);
  });

  // call() returned while the body is still held.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Releasing the body lets it return and the reply arrive.
  release.set_value();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const CommandOutcome outcome = answer.get();
  EXPECT_TRUE(outcome.isOk);
  EXPECT_EQ(outcome.value.toString(), "/dev/pts/9");
  // The body ran off the test thread, and the reply is called on that same pool thread rather than
  // sent back to the caller's thread.
  EXPECT_NE(bodyThread.load(), QThread::currentThreadId());
  EXPECT_EQ(replyThread.load(), bodyThread.load());
}

// Bad arguments are refused on the calling thread. waitForDone then makes sure no body ran later
// on the pool.
TEST_F(CommandTableTest, AWorkerCommandWithBadArgumentsIsRefusedAtOnce) {
  table_.add("slow", RunOn::Worker, {{"path", ArgType::Text}}, [this](const QJsonObject&) {
    ++bodyRuns_;
    return CommandOutcome::ok();
  });
  const CommandOutcome outcome = callNow(table_, jsonCall("slow", QJsonObject{{"path", 7}}));
  EXPECT_EQ(outcome.error, "slow: argument \"path\" must be a text");
  pool_.waitForDone();
  EXPECT_EQ(bodyRuns_, 0);
}

TEST_F(CommandTableTest, AnExceptionInABodyBecomesTheCommandsError) {
  // The exception's message is wrapped as "<name> failed: <message>".
  table_.add("throws", RunOn::AtOnce, {}, [](const QJsonObject&) -> CommandOutcome {
    throw std::runtime_error("disk on fire");
  });
  const CommandOutcome outcome = callNow(table_, jsonCall("throws", QJsonObject()));
  EXPECT_FALSE(outcome.isOk);
  EXPECT_EQ(outcome.error, "throws failed: disk on fire");
}

TEST_F(CommandTableTest, AnAsynchronousCommandHoldsNoThreadAndIsAnsweredOnce) {
  // Holds the reply so the test can answer after the body has returned.
  CommandReply later;
  table_.addAsync("ask", {{"start", ArgType::TextOrNull}}, [&](const QJsonObject& args, CommandReply reply) {
    ++bodyRuns_;
    EXPECT_TRUE(args.value("start").isNull());
    // The body keeps the reply and returns without answering, as if waiting for the user.
    later = std::move(reply);
  });
  table_.addRawAsync("save", {"X-Name", "missing x-name header"}, [](const QByteArray&, const QString&, CommandReply) {
    throw std::runtime_error("no dialog");
  });

  QList<CommandOutcome> answers;
  table_.call(jsonCall("ask", QJsonObject{{"start", QJsonValue::Null}}),
              [&](const CommandOutcome& outcome) { answers.append(outcome); });
  EXPECT_EQ(bodyRuns_, 1);
  EXPECT_TRUE(answers.isEmpty()) << "answered before the user did";
  // No pool thread is busy while the reply is outstanding.
  EXPECT_EQ(pool_.activeThreadCount(), 0) << "a thread is held while the user answers";
  later(CommandOutcome::ok("/chosen"));
  // A second answer is dropped; the caller sees only the first.
  later(CommandOutcome::ok("/twice"));
  ASSERT_EQ(answers.size(), 1);
  EXPECT_EQ(answers.front().value.toString(), "/chosen");

  // The layer's checks come first; a body that throws is answered with it.
  EXPECT_EQ(callNow(table_, jsonCall("ask", QJsonObject())).error, "ask: missing argument \"start\"");
  // The asynchronous raw command checks its header before the body runs, just as the synchronous
  // one does.
  EXPECT_EQ(callNow(table_, rawCall("save", "x", {})).error, "missing x-name header");
  EXPECT_EQ(callNow(table_, jsonCall("save", QJsonObject())).error, "expected raw bytes");
  // The body is reached and throws, so the caller is answered with the wrapped error. bodyRuns_
  // stays 1 because this body does not count runs.
  EXPECT_EQ(callNow(table_, rawCall("save", "x", {{"x-name", "a.json"}})).error, "save failed: no dialog");
  EXPECT_EQ(bodyRuns_, 1);
}

}  // namespace
}  // namespace rv
