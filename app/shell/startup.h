// The program's spine from the process entry to the running event loop.
//
// run() builds the configuration on a thread of its own (8 MiB stack), the
// command router with its three executors, and the shell with its handlers:
// the setup step (command-line files, logging), the second launch and the
// desktop's open requests; then it runs the event loop.
//
//   int main(int argc, char** argv) { return app_lib::run(argc, argv); }
#pragma once

namespace app_lib {

// Runs the application; answers the process's exit status. Fatal start-up
// failures end the process: a configuration that cannot be built exits 101.
int run(int argc, char** argv);

}  // namespace app_lib
