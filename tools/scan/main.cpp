/*
 * Runs the code reader on the arguments after the program name.
 */
#include <iostream>
#include <string>
#include <vector>

#include "scan_cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return fiscora::scan_cli::Run(args, std::cout, std::cerr);
}
