// ga_ik_lab's pictures as its commands write them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/lab_process.h"

namespace {

// Whether xmllint accepts the file as XML.
bool well_formed_xml(const std::string& path) {
  return std::system(("'" XMLLINT_PATH "' --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

TEST(LabPictures, PicturesAreWellFormedXml) {
  const std::string commands[] = {
      "runs --count 30 --seed 10",
      "trace --seed 2",
      "trace --seed 2352",  // solved in its first population
      "trace --seed 1012",  // 50,000 generations
      "compare --count 5 --seed 3",
      "runs --count 1 --seed 2352",
      "sweep --count 10 --vary mutation=1/100,5/100 --max-generations 500",  // some unsolved
      "runs --count 4 --target -3,-1 --links 2,2.5 --stop 0.1"};
  for (const std::string& command : commands) {
    const std::string svg = temp_path("picture.svg");
    std::remove(svg.c_str());
    const Outcome outcome = run_lab(command + " --svg '" + svg + "'");
    EXPECT_EQ(outcome.status, 0) << command << ": " << outcome.err;
    EXPECT_TRUE(well_formed_xml(svg)) << command;
    EXPECT_NE(slurp(svg).find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  }
}

}  // namespace
