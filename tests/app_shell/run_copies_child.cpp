// Another run of the program, as far as its copies go: it takes its folder of copies, says
// where it is on standard output, and ends its run when standard input closes. Killed before
// that, it leaves its folder behind as a killed program does.
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/shell/run_copies.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString folder = shell::RunFolder();
  if (folder.isEmpty()) return 1;
  std::cout << folder.toStdString() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  shell::EndRun();
  return 0;
}
