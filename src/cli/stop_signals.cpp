#include "cli/stop_signals.h"

#include <csignal>

#ifndef _WIN32
#include <signal.h>
#endif

namespace morvane::cli {
namespace {

volatile std::sig_atomic_t stop_signal = 0;

#ifdef _WIN32
void OnStop(int signal) {
  if (stop_signal == 0) stop_signal = signal == SIGBREAK ? SIGTERM : signal;
  std::signal(signal, OnStop);  // the runtime resets it to the default on each signal
}
#else
void OnStop(int signal) {
  if (stop_signal == 0) stop_signal = signal;  // the first one decides the exit status
}
#endif

}  // namespace

void CatchStopSignals() {
#ifdef _WIN32
  std::signal(SIGINT, OnStop);
  std::signal(SIGTERM, OnStop);
  std::signal(SIGBREAK, OnStop);
#else
  struct sigaction action = {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a read or write under way goes on
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

int StopSignal() { return stop_signal; }

}  // namespace morvane::cli
