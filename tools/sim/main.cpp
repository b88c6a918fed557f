// fiscora-sim: a stand-in cash-core service for trying and testing the
// configurator against a real peer on this machine.

#include <signal.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <string>

#include "sim_server.h"

int main(int argc, char** argv) {
  fiscora::sim::ServerOptions options;
  std::string error;
  bool help = false;
  if (!fiscora::sim::ParseOptions(argc, argv, options, error, help)) {
    if (help) {
      std::fputs(fiscora::sim::UsageText().c_str(), stdout);
      return 0;
    }
    std::fprintf(stderr, "fiscora-sim: %s\n%s", error.c_str(), fiscora::sim::UsageText().c_str());
    return 2;
  }

#if defined(__GLIBC__)
  // Calls are served by many worker threads but mostly one at a time; two
  // allocator arenas instead of one per worker keep the memory they leave behind
  // small.
  mallopt(M_ARENA_MAX, 2);
#endif

  // Ctrl-C and SIGTERM are taken by sigwait below; the server threads inherit
  // the blocked mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  fiscora::sim::SimServer server(options);
  if (!server.Start(error)) {
    std::fprintf(stderr, "fiscora-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("fiscora-sim: serving http://%s:%d\n", options.host.c_str(), server.http_port());
  if (server.https_port() != 0) {
    std::printf("fiscora-sim: serving https://%s:%d (self-signed certificate)\n",
                options.host.c_str(), server.https_port());
  }
  std::printf("fiscora-sim: administrator PIN %s; state %s\n", options.admin_pin.c_str(),
              options.data_file.empty() ? "in memory" : options.data_file.c_str());
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stop_signals, &sig);
  std::printf("fiscora-sim: stopping (%s)\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
  std::fflush(stdout);
  server.Stop();
  return 0;
}
