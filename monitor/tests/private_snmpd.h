// A private snmpd on a free loopback port: the printer's objects come from a
// state file ("OID type value" lines, read again for every request) that
// the test rewrites, through a pass_persist script.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/snmp_client.h"

namespace montest {

// Runs a real snmpd as a child process and answers its requests from a text file that can change
// while it runs. WriteState replaces that file, Start writes the configuration and launches the
// agent, and the agent passes requests to a shell script that looks the object up. The directory,
// the port and the process belong to one object and end with it. Start does not wait for the agent
// to answer, so callers must allow for its start.
class PrivateSnmpd {
 public:
  using Rows = std::vector<std::vector<std::string>>;  // {OID, type, value}

  PrivateSnmpd() {
    // The process id keeps test processes apart, but two objects in one process would share the
    // directory.
    dir_ = std::filesystem::temp_directory_path() / ("monc-snmpd-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    port_ = FreeUdpPort();
  }
  ~PrivateSnmpd() {
    // The agent is stopped first because its log and script are in the directory. The error code
    // form of remove_all reports failure without throwing from a destructor.
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  PrivateSnmpd(const PrivateSnmpd&) = delete;
  PrivateSnmpd& operator=(const PrivateSnmpd&) = delete;

  unsigned port() const { return port_; }

  // The objects, with the online object set to online; sorted by OID.
  void WriteState(Rows rows, const std::string& online = "TRUE") {
    rows.push_back({SNMP_OID_ONLINE, "string", online});
    // OIDs sort by number, part by part: 1.9 comes before 1.10, which text order would reverse.
    // The script answers getnext with the first greater row, so a wrong order would skip objects.
    // Rows carry no leading dot, as stoul would throw on it; it is added when they are written.
    auto key = [](const std::string& oid) {
      std::vector<unsigned long> k;
      for (size_t p = 0; p < oid.size();) {
        k.push_back(std::stoul(oid.substr(p)));
        p = oid.find('.', p);
        if (p == std::string::npos) break;
        ++p;
      }
      return k;
    };
    std::sort(rows.begin(), rows.end(), [&](auto& a, auto& b) { return key(a[0]) < key(b[0]); });
    std::ofstream out(dir_ / "state.new");
    for (auto& r : rows) out << "." << r[0] << " " << r[1] << " " << r[2] << "\n";
    out.close();
    // The finished file is renamed over the old one in the same directory, so a request reads
    // either the old state or the new one, not half of each.
    std::filesystem::rename(dir_ / "state.new", dir_ / "state");
  }

  void Start() {
    WriteConfig();
    const std::string conf = (dir_ / "snmpd.conf").string(), log = (dir_ / "snmpd.log").string();
    const std::string addr = "udp:127.0.0.1:" + std::to_string(port_);
    const std::string persist = (dir_ / "persist").string();
    pid_ = fork();
    if (pid_ == 0) {
      // A test that dies without its destructor takes the agent with it, and
      // the agent holds none of the test's output open for the runner.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      setenv("SNMP_PERSISTENT_DIR", persist.c_str(), 1);
      setenv("MIBS", "", 1);
      // With -f the agent stays in the foreground, so pid_ is the agent itself and Stop can signal
      // it and wait for it.
      execl("/usr/sbin/snmpd", "snmpd", "-f", "-C", "-c", conf.c_str(), "-Lf", log.c_str(), "-r",
            addr.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit ends the child without running the test's own exit
      // handlers.
      _exit(127);
    }
  }

  void Stop() {
    // Covers an agent not started, already stopped or not forked. Passing -1 to kill would signal
    // every process it may reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static unsigned FreeUdpPort() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port is left at 0, which makes bind pick a free one; getsockname then tells which.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }

  void WriteConfig() {
    // The script's comparison starts at index 2 because the leading dot makes the first part
    // empty. The value begins after two fields and two spaces: for ".1.2 string a b" that is 4 + 6
    // + 3 = 13, so spaces inside the value survive.
    const std::string pass = (dir_ / "pass.sh").string();
    std::ofstream(pass)
        << "#!/bin/sh\n"
        << "while read cmd; do\n"
        << "  case \"$cmd\" in\n"
        << "    PING) echo PONG ;;\n"
        << "    get|getnext) read oid; awk -v mode=\"$cmd\" -v want=\"$oid\" '\n"
        << "function cmp(a, b,  x, y, n, m, i) { n = split(a, x, \".\"); m = split(b, y, \".\");\n"
        << "  for (i = 2; i <= n && i <= m; i++) { if (x[i] + 0 < y[i] + 0) return -1;\n"
        << "    if (x[i] + 0 > y[i] + 0) return 1 } return n < m ? -1 : (n > m ? 1 : 0) }\n"
        << "{ v = substr($0, length($1) + length($2) + 3)\n"
        << "  if ((mode == \"get\" && cmp($1, want) == 0) || (mode == \"getnext\" && cmp($1, want) > 0)) {\n"
        << "    print $1; print $2; print v; found = 1; exit } }\n"
        << "END { if (!found) print \"NONE\" }' " << (dir_ / "state").string() << " ;;\n"
        << "    *) exit 0 ;;\n"
        << "  esac\n"
        << "done\n";
    std::filesystem::permissions(pass, std::filesystem::perms::owner_all);
    std::ofstream(dir_ / "snmpd.conf") << "rocommunity public 127.0.0.1\n"
                                       << "pass_persist .1.3.6.1.4.1.32473 " << pass << "\n"
                                       << "pass_persist .1.3.6.1.4.1.11.2.3.9.1.1.7 " << pass << "\n";
  }

  std::filesystem::path dir_;
  unsigned port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace montest
