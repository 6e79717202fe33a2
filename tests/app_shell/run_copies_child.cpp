// Another run of the program, as far as its copies go: it takes its folder of copies, says
// where it is on standard output, and ends its run when standard input closes. Killed before
// that, it leaves its folder behind as a killed program does. With "--return", it removes its
// page copies as a new basket does and returns from main without ending its run, as the program
// does when its window could not be made.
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
  if (argc > 1 && std::string(argv[1]) == "--return") {
    shell::DeleteRunPageCopies();
    return 0;
  }
  shell::EndRun();
  return 0;
}
