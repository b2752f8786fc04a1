#include "lab/text/text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ga_ik::lab {

namespace {

// What print(buffer, size) writes, print being one snprintf call with a
// literal format that the compiler checks against its arguments.
template <class Print>
std::string printed(Print print) {
  char text[64];
  const int length = print(text, sizeof text);
  if (length < 0) return {};
  if (static_cast<std::size_t>(length) < sizeof text) return text;
  std::string long_text(static_cast<std::size_t>(length) + 1, '\0');
  print(long_text.data(), long_text.size());
  long_text.pop_back();
  return long_text;
}

}  // namespace

std::string fixed(double value, int digits) {
  return printed(
      [&](char* out, std::size_t size) { return std::snprintf(out, size, "%.*f", digits, value); });
}

std::string general(double value, int precision) {
  return printed([&](char* out, std::size_t size) {
    return std::snprintf(out, size, "%.*g", precision, value);
  });
}

std::string rounded(double value, int digits) {
  if (value == 0 || !std::isfinite(value)) return general(value);
  const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(value))));
  const int decimals = std::max(0, digits - 1 - magnitude);
  const double unit = std::pow(10.0, magnitude + 1 - digits);
  return fixed(decimals > 0 ? value : std::round(value / unit) * unit, decimals);
}

std::string wrapped(std::string_view head, std::string_view text,
                    std::optional<std::size_t> indent) {
  constexpr std::size_t kWidth = 79;
  const std::size_t margin = indent.value_or(head.size());
  std::string out(head), line;
  std::size_t taken = head.size();  // the columns before the line being filled
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    if (!line.empty() && taken + line.size() + 1 + word.size() > kWidth) {
      out += line + "\n" + std::string(margin, ' ');
      line.clear();
      taken = margin;
    }
    if (!line.empty()) line += ' ';
    line += word;
    start = end + 1;
  }
  return out + line + "\n";
}

std::string stable(double value, double error) {
  if (value == 0 || !std::isfinite(value) || !(error > 0)) return rounded(value, 3);
  // The last digit's unit at or below the error, so that rounding never
  // moves the value further than another set of resamples would.
  const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(value))));
  const double unit = std::floor(std::log10(error));
  const double digits = std::isfinite(unit) ? magnitude - unit + 1 : 1;
  return rounded(value, static_cast<int>(std::clamp(digits, 1.0, 3.0)));
}

// std::to_chars without a format gives the shortest text that reads back
// as the same value, fixed or scientific, whichever is shorter.
std::string exact(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string exact(float value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string grouped(double value) {
  const std::string digits = fixed(std::abs(value), 0);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (value < 0 && digits != "0" ? "-" : "") + out;
}

std::string whole(unsigned long long value) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  static_cast<void>(error);  // 24 characters hold any 64-bit number
  return std::string(digits, end);
}

std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // A long text is cut where a character starts, so that a message stays
  // a line a person reads.
  std::size_t shown = text.size();
  if (shown > kLongestQuoted) {
    shown = kLongestQuoted;
    while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xc0) == 0x80) --shown;
  }
  std::string out = "'";
  for (const char c : text.substr(0, shown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  if (shown < text.size()) return out + "...' (" + whole(text.size()) + " bytes)";
  return out + "'";
}

std::string json_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return "0";
  return ga_ik::lab::whole((200 * part + whole) / (2 * whole));
}

bool read_whole(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

bool read_real(std::string_view text, double& value) {
  if (text.empty()) return false;
#if defined(__cpp_lib_to_chars)
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
#else
  // A standard library without from_chars for double (libc++ 14, the
  // browser's): the C library's strtod, on the text from_chars would take
  // whole. Its characters rule out what strtod alone reads (blanks, a
  // leading '+', hexadecimal, "inf", "nan"), and the "C" locale's point is
  // the only one a browser build has.
  if (text.front() == '+' || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
    return false;
  const std::string whole_text(text);
  char* end = nullptr;
  errno = 0;
  value = std::strtod(whole_text.c_str(), &end);
  // strtod says ERANGE for a subnormal result too, which from_chars takes;
  // only one that underflows to zero or overflows is out of range for both.
  const bool in_range = errno == 0 || (errno == ERANGE && value != 0);
  return in_range && end == whole_text.c_str() + whole_text.size() && std::isfinite(value);
#endif
}

}  // namespace ga_ik::lab
