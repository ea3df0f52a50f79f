// The tessaline executable: everything happens in app_lib::run.
#include "app/shell/startup.h"

int main(int argc, char** argv) { return app_lib::run(argc, argv); }
