// Helpers for the tests that run ga_ik_lab in a child process, as a user
// does. REQUIRES: GA_IK_LAB_PATH names the program, as the build defines
// it for these tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/run_process.h"

// ga_ik_lab with the arguments and no standard input.
inline Outcome run_lab(const std::string& arguments) {
  return run_process(GA_IK_LAB_PATH, arguments, "</dev/null");
}

inline bool exists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file) std::fclose(file);
  return file != nullptr;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The fields of one CSV line as RFC 4180 reads them: a field in double
// quotes may hold commas, and a quote doubled in it stands for one. Written
// apart from report's own reader on purpose: the tests read the lab's
// files with it to check what that reader and the writers do.
inline std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The fields of a per-run CSV by column name, one map per row.
inline std::vector<std::map<std::string, std::string>> csv_rows(const std::string& csv) {
  const std::vector<std::string> lines = lines_of(csv);
  std::vector<std::map<std::string, std::string>> rows;
  if (lines.empty()) return rows;
  const std::vector<std::string> names = csv_fields(lines[0]);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = csv_fields(lines[i]);
    std::map<std::string, std::string> row;
    for (std::size_t k = 0; k < names.size() && k < fields.size(); ++k) row[names[k]] = fields[k];
    rows.push_back(row);
  }
  return rows;
}

// A fresh, empty directory for one test.
inline std::string fresh_directory(const std::string& name) {
  const std::string directory = temp_path(name);
  std::system(("rm -rf '" + directory + "' && mkdir -p '" + directory + "'").c_str());
  return directory;
}

// The names in a directory, hidden ones included, one per line.
inline std::string listing(const std::string& directory) {
  const std::string list = directory + ".list";
  std::system(("ls -A '" + directory + "' >'" + list + "'").c_str());
  const std::string names = slurp(list);
  std::remove(list.c_str());
  return names;
}

// The text without the lines that hold wall times, which differ run to run.
inline std::string without_times(const std::string& text) {
  std::string kept;
  for (const std::string& line : lines_of(text))
    if (line.find("time per run") == std::string::npos) kept += line + "\n";
  return kept;
}

// A per-run CSV without its seconds column.
inline std::string without_seconds(const std::string& csv) {
  const std::vector<std::string> lines = lines_of(csv);
  if (lines.empty()) return "";
  std::size_t column = 0;
  {
    std::istringstream header(lines[0]);
    for (std::string name; std::getline(header, name, ','); ++column)
      if (name == "seconds") break;
  }
  std::string kept;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::size_t i = 0;
    for (std::string field; std::getline(fields, field, ','); ++i)
      if (i != column) kept += field + ",";
    kept += "\n";
  }
  return kept;
}
