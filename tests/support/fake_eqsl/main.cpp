// The fake eQSL service as a program: serves the scripted accounts until interrupted, and says
// how to point the program (a build with test hooks) at it.
//
//   fake_eqsl [--cty FILE] [--quiet]
//
// Tests in another process (the Windows client under Wine) steer it through a control port, a
// plain-HTTP server on 127.0.0.1 whose port it prints:
//   GET /fault?kind=...&path=...&status=...&text=...&size=...&delay_ms=...  a fault for the next
//       matching request (the fields of fault_cases.hpp)
//   GET /clear                 forgets the requests received so far and the faults not yet met
//   GET /requests?host=NAME[&path=TEXT]  how many requests reached that host (with TEXT in
//       their path)

#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "fake_eqsl.hpp"
#include "fault_cases/fault_cases.hpp"
#include "platform/files.hpp"
#include "sample_accounts.hpp"

int main(int argc, char** argv) {
  using namespace quiravel::fake;
  std::string cty_path;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cty") == 0 && i + 1 < argc) {
      cty_path = argv[++i];
    } else if (std::strcmp(argv[i], "--quiet") == 0) {
      quiet = true;
    } else {
      std::fprintf(stderr, "usage: %s [--cty FILE] [--quiet]\n", argv[0]);
      return 2;
    }
  }

  // The servers' threads inherit this mask, so only sigwait below sees the signals.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    FakeEqsl fake;
    for (auto& a : sample_accounts()) fake.add_account(std::move(a));
    if (!cty_path.empty()) {
      auto text = quiravel::read_whole_file(cty_path);
      if (!text) {
        std::fprintf(stderr, "cannot read %s\n", cty_path.c_str());
        return 1;
      }
      fake.set_country_file(std::move(*text));
    }
    if (!quiet) {
      fake.set_listener([](const Request& r) {
        std::printf("%s %s %s\n", r.method.c_str(), r.host.c_str(), r.path.c_str());
        std::fflush(stdout);
      });
    }
    httplib::Server control;
    control.Get("/fault", [&](const httplib::Request& req, httplib::Response& res) {
      const auto fault = fault_from_fields(Fields(req.params.begin(), req.params.end()));
      if (!fault) {
        res.status = 400;
        res.set_content("not a fault\n", "text/plain");
        return;
      }
      fake.push_fault(*fault);
      res.set_content("ok\n", "text/plain");
    });
    control.Get("/clear", [&](const httplib::Request&, httplib::Response& res) {
      fake.clear_requests();
      fake.clear_faults();
      res.set_content("ok\n", "text/plain");
    });
    control.Get("/requests", [&](const httplib::Request& req, httplib::Response& res) {
      const std::string path = req.get_param_value("path");
      std::size_t count = 0;
      for (const auto& r : fake.requests_to(req.get_param_value("host"))) {
        if (r.path.find(path) != std::string::npos) ++count;
      }
      res.set_content(std::to_string(count) + "\n", "text/plain");
    });
    const int control_port = control.bind_to_any_port("127.0.0.1");
    if (control_port <= 0) throw std::runtime_error("cannot bind the control port");
    std::thread control_thread([&] { control.listen_after_bind(); });
    struct StopControl {
      httplib::Server& server;
      std::thread& thread;
      ~StopControl() {
        for (int i = 0; i < 5000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server.stop();
        thread.join();
      }
    } stop_control{control, control_thread};

    std::printf("Fake eQSL service on 127.0.0.1:%d (plain-HTTP trap on %d).\n", fake.https_port(), fake.trap_port());
    std::printf("Control port (plain HTTP, this machine only): 127.0.0.1:%d\n", control_port);
    std::printf("Start the program (a build with test hooks) with:\n");
    std::printf("  QUIRAVEL_TEST_CA_FILE=%s\n", fake.ca_file().c_str());
    std::printf("  QUIRAVEL_TEST_CONNECT_TO=%s\n", fake.connect_to_text().c_str());
    std::printf("Accounts: N0CALL / segreta; IZ0ZZZ / segreta with the QTH nicknames Casa and Portatile.\n");
    std::printf("Ctrl+C stops.\n");
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop_signals, &sig);
    if (fake.trap_requests() > 0) {
      std::fprintf(stderr, "%zu plain-HTTP requests reached the trap.\n", fake.trap_requests());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fake_eqsl: %s\n", e.what());
    return 1;
  }
  return 0;
}
