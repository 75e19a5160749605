#pragma once
// The virtual bridge: a pseudo-terminal that behaves as the bridge board on
// a USB serial port, registered in the virtual-port folder and driven through
// its control socket. Everything runs on one thread around poll(): the
// serial line, the boot timer, the line-rate schedule, the control
// connections and the signals, so no state is ever shared between threads.

#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_firmware.h"
#include "control_server.h"
#include "mono_time.h"
#include "pty_port.h"
#include "registration_file.h"
#include "result.h"
#include "unique_fd.h"
#include "wire_pacer.h"

namespace rv::sim {

struct SimOptions {
  int maxChannel = kChannels;
  std::string name = "Virtual bridge";
  int vendorId = 9025;
  int productId = 67;
  std::string portsDir;     // empty: the default folder
  std::string controlPath;  // empty: beside the ports folder
  int bootMs = 300;
  bool registerPort = true;
};

class Simulator {
 public:
  // The board's receive buffer (its USB serial chip). Once this much is
  // waiting the host's writes are held (they block) until half of it has
  // gone down the line; a stalled board stops a writer within about this much.
  static constexpr size_t kReceiveBuffer = 1024;
  // The pseudo-terminal itself buffers about 20 KB, so the sim empties it
  // eagerly and the hold above is what limits a writer. A writer can still
  // slip a few writes in before the hold takes effect; past this the sim
  // stops reading and leaves them to the kernel.
  static constexpr size_t kMaxBacklog = 64 * 1024;
  // Replies the host has not read yet; past this the board's replies are lost.
  static constexpr size_t kMaxPendingReplies = 16 * 1024;

  // Blocks SIGTERM, SIGINT and SIGHUP (they end run()), creates the control
  // socket, the pseudo-terminal and the registration.
  static Result<std::unique_ptr<Simulator>> create(const SimOptions& options);

  // Removes the registration file, then closes the port and the socket.
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // The JSON line that tells the caller where everything is.
  std::string startupLine() const;

  // Runs until a signal or the `quit` command.
  void run();

  explicit Simulator(const SimOptions& options);

 private:
  Result<bool> setUp();
  Result<bool> plug();
  void unplug();

  void handleOpenEvents(MonoTime now);
  void hostOpened(MonoTime now);
  void startBoot(MonoTime now);
  void finishBoot();
  void takeDueBytes(MonoTime now);
  void fillReceiveBuffer(MonoTime now);
  void sendLine(std::string_view line);
  void writeReplies();
  void schedulePacing();
  void armTimer(int fd, std::optional<MonoTime> at);
  void publish(const AppliedCommand& applied);

  std::string handleCommand(ControlServer::ClientId client, std::string_view line);
  std::string setFraction(double& target, std::string_view argument);
  std::string setSwitch(bool& target, std::string_view argument);
  void setStalled(bool stalled);

  SimOptions options_;
  BridgeFirmware firmware_;
  UniqueFd signals_;
  UniqueFd inotify_;
  UniqueFd paceTimer_;
  UniqueFd bootTimer_;
  std::unique_ptr<ControlServer> control_;
  std::unique_ptr<RegistrationFile> registration_;
  std::unique_ptr<PtyPort> port_;

  std::optional<MonoTime> bootEnds_;
  std::deque<uint8_t> received_;
  WirePacer pacer_;
  std::string replies_;
  int hostOpens_ = 0;
  bool stalled_ = false;
  bool silent_ = false;
  double drop_ = 0;
  double corrupt_ = 0;
  uint64_t bytes_ = 0;
  uint64_t opens_ = 0;
  bool quit_ = false;
  // Events raised while control commands run wait until their replies are
  // queued, so a watching connection gets its reply first.
  bool inCommands_ = false;
  std::vector<std::string> heldEvents_;
  std::mt19937_64 random_;
};

}  // namespace rv::sim
