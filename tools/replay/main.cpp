// fiscora-replay: replays a session recorded by the configurator against a cash
// core and compares every answer with the recorded one.

#include <iostream>
#include <string>
#include <vector>

#include "replay.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return fiscora::replay::Run(args, std::cout, std::cerr);
}
