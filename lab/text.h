// Numbers as the lab's tables, files and pictures write them.
#pragma once

#include <cstdio>
#include <string>

// value as std::printf writes it with pattern, which converts one double:
// "%g" unless given.
inline std::string number(double value, const char* pattern = "%g") {
  char text[64];
  const int length = std::snprintf(text, sizeof text, pattern, value);
  if (length < 0) return {};
  if (static_cast<std::size_t>(length) < sizeof text) return text;
  std::string long_text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(long_text.data(), long_text.size(), pattern, value);
  long_text.pop_back();
  return long_text;
}
