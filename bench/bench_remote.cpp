// Remote fan-out benchmark: the host's remote server with 100 signed-in
// phones on loopback while the page publishes its state four times a
// second. Prints figures only.
//
//   bench_remote [--clients N] [--seconds N] [--idle-seconds N]
//   bench_remote --flood N
//
// The flood mode runs the server with the program's limits on connections
// while a thread opens N connections that never send a byte, from 127.0.0.1
// and 100 more loopback addresses, and one signed-in phone goes on sending
// commands: each one's round trip (command -> the page's remote-cmd -> the
// state the page publishes back -> the phone) is timed, before and during
// the flood, and the connections the server held and turned away are
// counted from the flood's side.
//
// The server side (this process) runs exactly as in the program: remote_start
// and remote_state go through the command table on a worker pool, and the
// server runs on its own thread. The phones are Qt WebSocket clients in a
// child process of this same program (--phones), so the CPU this process
// uses is the host's alone. Each published state carries the moment it was
// handed to remote_state (the monotonic clock, shared by both processes);
// each phone notes when it holds it.

#include "app/commands.h"
#include "app/json_text.h"
#include "remote/remote_commands.h"
#include "remote/remote_slot.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <set>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <future>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const QString kPin = QStringLiteral("2468");
constexpr auto kPublishPeriod = 250ms;

long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::clamp(p * (values.size() - 1) + 0.5, 0.0, values.size() - 1.0));
  return values[at];
}

// A published state the size of an event's: 6 sections, 48 scenes, a scene
// playing, with `seq`, `sentNs` and `last` to be filled in.
QString stateTemplate() {
  QJsonArray sections, scenes;
  for (int s = 0; s < 6; ++s) {
    sections.append(QJsonObject{{"id", QStringLiteral("section-%1").arg(s)}, {"name", QStringLiteral("Section %1").arg(s)}});
  }
  for (int i = 0; i < 48; ++i) {
    scenes.append(QJsonObject{{"id", QStringLiteral("scene-%1").arg(i)},
                              {"name", QStringLiteral("Scene number %1").arg(i)},
                              {"section", QStringLiteral("section-%1").arg(i % 6)}});
  }
  const QJsonObject state{
      {"version", "0.3.6"}, {"connected", true}, {"uiMode", "show"}, {"master", 255},
      {"flashing", false}, {"hazers", 1}, {"hazing", false}, {"foggers", 1}, {"fogging", false},
      {"playing", QJsonObject{{"id", "scene-3"}, {"name", "Scene number 3"}, {"cue", 2}, {"cues", 5}, {"label", ""}}},
      {"sections", sections}, {"scenes", scenes}, {"seq", "SEQ"}, {"sentNs", "SENT"}, {"last", "LAST"},
  };
  return QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
}

// The state for one publish, made in microseconds from the template, so the
// time stamp it carries is the moment it goes to remote_state. `seq`
// numbers it; `sentNs` is that moment.
QString stateText(const QString& templ, int seq, long long sentNs, bool last) {
  QString text = templ;
  text.replace(QLatin1String(R"("SEQ")"), QString::number(seq));
  text.replace(QLatin1String(R"("SENT")"), QStringLiteral("\"%1\"").arg(sentNs));
  text.replace(QLatin1String(R"("LAST")"), last ? QLatin1String("true") : QLatin1String("false"));
  return text;
}

// --- The phones (child process) -----------------------------------------

int runPhones(int count, quint16 port) {
  std::vector<std::unique_ptr<QWebSocket>> phones;
  int signedIn = 0;
  int finished = 0;
  // seq -> delivery latencies (ms), one per phone that held it.
  std::map<int, std::vector<double>> deliveries;
  const QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port));

  for (int i = 0; i < count; ++i) {
    auto socket = std::make_unique<QWebSocket>();
    QWebSocket* s = socket.get();
    QObject::connect(s, &QWebSocket::connected, s, [s] {
      s->sendTextMessage(QStringLiteral(R"({"type":"auth","pin":"%1"})").arg(kPin));
    });
    QObject::connect(s, &QWebSocket::textMessageReceived, s, [&](const QString& text) {
      const long long received = nowNs();
      // The phones share one thread here, so each reads only the numbers it
      // needs rather than parsing the whole state: a real phone parses its
      // own on its own processor.
      if (text.startsWith(QLatin1String(R"({"token")"))) {
        if (++signedIn == count) std::printf("ready\n"), std::fflush(stdout);
        return;
      }
      const auto number = [&](QLatin1String key) {
        const qsizetype at = text.indexOf(key);
        if (at < 0) return QStringView();
        const qsizetype from = at + key.size();
        qsizetype to = from;
        while (to < text.size() && text[to].isDigit()) ++to;
        return QStringView(text).sliced(from, to - from);
      };
      const QStringView seq = number(QLatin1String(R"("seq":)"));
      if (seq.isEmpty()) return;
      const long long sent = number(QLatin1String(R"("sentNs":")")).toLongLong();
      deliveries[seq.toInt()].push_back((received - sent) / 1e6);
      if (text.contains(QLatin1String(R"("last":true)")) && ++finished == count) QCoreApplication::quit();
    });
    s->open(url);
    phones.push_back(std::move(socket));
  }
  QCoreApplication::exec();

  // One line per published state: the phones that held it and each latency.
  for (const auto& [seq, latencies] : deliveries) {
    std::printf("%d", seq);
    for (double ms : latencies) std::printf(" %.3f", ms);
    std::printf("\n");
  }
  std::fflush(stdout);
  return 0;
}

// --- The host (this process) ---------------------------------------------

struct Options {
  int clients = 100;
  int seconds = 30;
  int idleSeconds = 5;
};

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

rv::CommandOutcome invoke(rv::CommandTable& table, const QString& name, const QJsonObject& args) {
  std::promise<rv::CommandOutcome> answer;
  auto future = answer.get_future();
  table.call({name, args, {}, {QStringLiteral("main"), rv::nextCallNumber()}},
             [&](const rv::CommandOutcome& outcome) { answer.set_value(outcome); });
  return future.get();
}

int runHost(const Options& options, const char* self) {
  QThreadPool workers;
  rv::CommandTable table(workers);
  rv::RemoteOptions remoteOptions;
  remoteOptions.address = QHostAddress::LocalHost;
  // The fan-out is measured past the program's limits on clients: every
  // phone here signs in from 127.0.0.1 at once.
  remoteOptions.limits = {options.clients, options.clients, options.clients};
  rv::RemoteSlot slot([](const QString&, const QJsonValue&) {}, remoteOptions);
  rv::registerRemoteCommands(table, slot);

  const quint16 port = freePort();
  const auto started = invoke(table, "remote_start", {{"port", port}, {"pin", kPin}});
  if (!started.isOk) {
    std::fprintf(stderr, "remote_start: %s\n", qPrintable(started.error));
    return 1;
  }

  QProcess phones;
  phones.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  phones.start(QString::fromLocal8Bit(self),
               {"--phones", QString::number(options.clients), "--port", QString::number(port)});
  if (!phones.waitForStarted(5000)) {
    std::fprintf(stderr, "could not start the phones\n");
    return 1;
  }
  while (!phones.canReadLine()) {
    if (!phones.waitForReadyRead(30000)) {
      std::fprintf(stderr, "the phones did not all sign in\n");
      return 1;
    }
  }
  phones.readLine();

  std::printf("Remote fan-out: %d phones signed in on loopback, state published every %lld ms\n", options.clients,
              static_cast<long long>(kPublishPeriod.count()));
  const QString templ = stateTemplate();
  std::printf("state: %d bytes of JSON\n\n", static_cast<int>(stateText(templ, 0, nowNs(), false).toUtf8().size()));

  // Idle: pings only.
  double cpu0 = cpuSeconds();
  auto wall0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
  const double idleCpu = (cpuSeconds() - cpu0) / std::chrono::duration<double>(Clock::now() - wall0).count();

  // Publishing at 4 Hz, on the page's schedule.
  const int states = options.seconds * 1000 / static_cast<int>(kPublishPeriod.count());
  cpu0 = cpuSeconds();
  wall0 = Clock::now();
  auto next = Clock::now();
  for (int seq = 1; seq <= states; ++seq) {
    std::this_thread::sleep_until(next);
    next += kPublishPeriod;
    const QString text = stateText(templ, seq, nowNs(), seq == states);
    invoke(table, "remote_state", {{"json", text}});
  }
  // The last state's fan-out is part of the work.
  if (!phones.waitForFinished(30000)) {
    std::fprintf(stderr, "the phones did not get every state\n");
    return 1;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  const double busyCpu = (cpuSeconds() - cpu0) / wall;

  std::vector<double> all, slowest, fastest;
  int complete = 0;
  const QList<QByteArray> lines = phones.readAllStandardOutput().split('\n');
  for (const QByteArray& line : lines) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 2) continue;
    std::vector<double> latencies;
    for (qsizetype i = 1; i < fields.size(); ++i) latencies.push_back(fields[i].toDouble());
    all.insert(all.end(), latencies.begin(), latencies.end());
    if (static_cast<int>(latencies.size()) == options.clients) {
      ++complete;
      slowest.push_back(*std::max_element(latencies.begin(), latencies.end()));
      fastest.push_back(*std::min_element(latencies.begin(), latencies.end()));
    }
  }

  std::printf("%-56s %10s %10s %10s\n", "", "p50", "p99", "max");
  std::printf("%-56s %8.2f ms %7.2f ms %7.2f ms\n", "remote_state -> every phone holding it (per state)",
              percentile(slowest, 0.5), percentile(slowest, 0.99), percentile(slowest, 1.0));
  std::printf("%-56s %8.2f ms %7.2f ms %7.2f ms\n", "remote_state -> the first phone holding it (per state)",
              percentile(fastest, 0.5), percentile(fastest, 0.99), percentile(fastest, 1.0));
  std::printf("%-56s %8.2f ms %7.2f ms %7.2f ms\n", "remote_state -> one phone holding it (per delivery)",
              percentile(all, 0.5), percentile(all, 0.99), percentile(all, 1.0));
  std::printf("\nstates published %d, held by every phone %d, deliveries %zu of %d\n", states, complete, all.size(),
              states * options.clients);
  std::printf("host CPU (this process: command pool + server thread), %% of one core:\n");
  std::printf("  idle, pings only        %6.2f %%\n", idleCpu * 100);
  std::printf("  publishing at 4 Hz      %6.2f %%\n", busyCpu * 100);

  invoke(table, "remote_stop", {});
  return 0;
}

// --- The flood ------------------------------------------------------------

// Linux: the local port is chosen at connect, not at bind.
constexpr int kBindAddressNoPort = 24;

struct FloodFigures {
  int attempts = 0;
  int established = 0;
  int turnedAway = 0;
  int held = 0;
  int heldMostFromOne = 0;
  double seconds = 0;
};

// Connections the server has closed (anything to read, an error or a hang-up:
// none of them sent anything it could answer) are closed here too.
void reap(std::vector<std::pair<int, int>>& open, int timeoutMs, FloodFigures& figures) {
  std::vector<pollfd> fds;
  for (const auto& [fd, source] : open) fds.push_back({fd, POLLIN, 0});
  if (fds.empty() || ::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
  std::vector<std::pair<int, int>> kept;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents != 0) {
      ::close(open[i].first);
      ++figures.turnedAway;
    } else {
      kept.push_back(open[i]);
    }
  }
  open.swap(kept);
}

bool isEstablished(int fd) {
  sockaddr_in peer{};
  socklen_t size = sizeof(peer);
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
}

FloodFigures runFlood(quint16 port, int attempts, const std::atomic<bool>& stop) {
  FloodFigures figures;
  figures.attempts = attempts;
  std::vector<std::pair<int, int>> open;  // fd, source (last byte of 127.0.0.x)
  std::vector<int> sources{1};
  for (int i = 20; i < 120; ++i) sources.push_back(i);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(port);
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto started = Clock::now();
  for (int i = 0; i < attempts && !stop; ++i) {
    const int source = sources[static_cast<std::size_t>(i) % sources.size()];
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      reap(open, 50, figures);
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_IP, kBindAddressNoPort, &on, sizeof(on));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl((127u << 24) | static_cast<unsigned>(source));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof(server)) != 0 && errno != EINPROGRESS)) {
      ::close(fd);
      continue;
    }
    open.emplace_back(fd, source);
    if (i % 250 == 249) reap(open, 0, figures);
  }
  figures.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  // Connections still waiting for the server's accept are given up; the
  // others send a byte, so one the system completed with a SYN cookie while
  // the queue was full reaches the server, which holds it or turns it away.
  std::this_thread::sleep_for(300ms);
  std::vector<std::pair<int, int>> connected;
  for (const auto& entry : open) {
    if (isEstablished(entry.first)) {
      ++figures.established;
      (void)::send(entry.first, "G", 1, MSG_NOSIGNAL);
      connected.push_back(entry);
    } else {
      ::close(entry.first);
    }
  }
  open.swap(connected);
  for (std::size_t before = open.size() + 1; before != open.size();) {
    before = open.size();
    reap(open, 1000, figures);
  }
  std::map<int, int> bySource;
  for (const auto& [fd, source] : open) ++bySource[source];
  figures.held = static_cast<int>(open.size());
  for (const auto& [source, count] : bySource) figures.heldMostFromOne = std::max(figures.heldMostFromOne, count);
  for (const auto& [fd, source] : open) ::close(fd);
  return figures;
}

// One signed-in phone on this thread: commands out, the state back.
class RoundTrips {
 public:
  explicit RoundTrips(quint16 port) {
    QObject::connect(&socket_, &QWebSocket::connected, &socket_, [this] {
      socket_.sendTextMessage(QStringLiteral(R"({"type":"auth","pin":"%1"})").arg(kPin));
    });
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_, [this](const QString& text) {
      if (text.contains(QLatin1String(R"("type":"authed")"))) signedIn_ = true;
      if (text.contains(QStringLiteral(R"("master":%1)").arg(waitingFor_))) answered_ = true;
    });
    socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
  }

  bool waitSignedIn() { return pumpUntil([this] { return signedIn_; }, 5s); }

  // Milliseconds from the command to the state it led to; nothing when it
  // never came. Sent at most every 60 ms, as the phone page sends the master
  // (the server passes at most 20 messages a second).
  std::optional<double> once() {
    std::this_thread::sleep_until(nextSend_);
    nextSend_ = Clock::now() + 60ms;
    waitingFor_ = ++value_ % 256;
    answered_ = false;
    const auto sent = Clock::now();
    socket_.sendTextMessage(QStringLiteral(R"({"cmd":"master","value":%1})").arg(waitingFor_));
    if (!pumpUntil([this] { return answered_; }, 5s)) return std::nullopt;
    return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  }

 private:
  template <typename Done>
  static bool pumpUntil(Done done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }

  QWebSocket socket_;
  bool signedIn_ = false;
  bool answered_ = false;
  int value_ = 0;
  int waitingFor_ = -1;
  Clock::time_point nextSend_ = Clock::now();
};

int runFloodBench(int attempts) {
  rv::RemoteOptions remoteOptions;
  remoteOptions.address = QHostAddress::LocalHost;
  // The page's part: each command is answered with the state it leads to.
  std::atomic<rv::RemoteSlot*> slotForPage{nullptr};
  rv::RemoteSlot slot(
      [&slotForPage](const QString& name, const QJsonValue& payload) {
        if (name != QLatin1String("remote-cmd")) return;
        const int value = payload.toObject().value(QLatin1String("value")).toInt();
        if (rv::RemoteSlot* s = slotForPage.load()) s->publish(QStringLiteral(R"({"master":%1})").arg(value));
      },
      remoteOptions);
  slotForPage = &slot;
  const auto started = slot.start(freePort(), kPin);
  if (!started.isOk()) {
    std::fprintf(stderr, "remote start: %s\n", qPrintable(started.error()));
    return 1;
  }
  const auto port = static_cast<quint16>(started.value().value(QLatin1String("port")).toInt());

  RoundTrips phone(port);
  if (!phone.waitSignedIn()) {
    std::fprintf(stderr, "the phone did not sign in\n");
    return 1;
  }
  std::vector<double> idle, flooded;
  int lost = 0;
  for (int i = 0; i < 50; ++i) {
    if (auto ms = phone.once()) idle.push_back(*ms);
    else ++lost;
  }

  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  FloodFigures figures;
  std::thread flood([&] {
    figures = runFlood(port, attempts, stop);
    done = true;
  });
  while (!done) {
    if (auto ms = phone.once()) flooded.push_back(*ms);
    else ++lost;
  }
  flood.join();
  slotForPage = nullptr;
  slot.stop();

  std::printf("Remote flood: %d connection attempts from 101 loopback addresses that never send a byte;\n"
              "the program's limits: %d signing in per address, %d signing in, %d signed in\n\n",
              figures.attempts, rv::kSigningInPerAddress, rv::kSigningInTotal, rv::kSignedInMost);
  std::printf("flood opened in %.2f s; completed by the system %d (the others were still queued and given up)\n",
              figures.seconds, figures.established + figures.turnedAway);
  std::printf("turned away by the server %d; held at the end %d, at most %d from one address\n\n",
              figures.turnedAway, figures.held, figures.heldMostFromOne);
  std::printf("%-52s %8s %10s %10s %10s\n", "phone round trip (command -> page -> state back)", "n", "p50", "p99", "max");
  std::printf("%-52s %8zu %7.2f ms %7.2f ms %7.2f ms\n", "  before the flood", idle.size(), percentile(idle, 0.5),
              percentile(idle, 0.99), percentile(idle, 1.0));
  std::printf("%-52s %8zu %7.2f ms %7.2f ms %7.2f ms\n", "  during the flood", flooded.size(), percentile(flooded, 0.5),
              percentile(flooded, 0.99), percentile(flooded, 1.0));
  std::printf("round trips that never came back: %d\n", lost);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Options options;
  std::optional<int> phones;
  std::optional<int> floodAttempts;
  quint16 port = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--clients") options.clients = value;
    else if (flag == "--seconds") options.seconds = value;
    else if (flag == "--idle-seconds") options.idleSeconds = value;
    else if (flag == "--phones") phones = value;
    else if (flag == "--port") port = static_cast<quint16>(value);
    else if (flag == "--flood") floodAttempts = value;
    else {
      std::fprintf(stderr, "usage: bench_remote [--clients N] [--seconds N] [--idle-seconds N] | --flood N\n");
      return 2;
    }
  }
  if (phones) return runPhones(*phones, port);
  if (floodAttempts) return runFloodBench(*floodAttempts);
  return runHost(options, argv[0]);
}
