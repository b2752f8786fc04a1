// Numbers and quoted text as the lab's tables, files, messages and pictures
// write them. Every format is fixed here, so the compiler checks each one
// against its argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ga_ik::lab {

// value with digits decimals, as printf's "%.*f" writes it: fixed(2.5, 3)
// is "2.500".
std::string fixed(double value, int digits);

// value to precision significant digits without trailing zeros, as printf's
// "%.*g" writes it: general(0.05) is "0.05", general(1e6) is "1e+06".
std::string general(double value, int precision = 6);

// value rounded to digits significant digits and written without an
// exponent: rounded(12802.6, 3) is "12800", rounded(0.35217, 3) "0.352".
std::string rounded(double value, int digits);

// text in lines of at most 79 columns, words never split: the first line
// after head, the others after indent blanks (head's width when none is
// given).
std::string wrapped(std::string_view head, std::string_view text,
                    std::optional<std::size_t> indent = std::nullopt);

// A resampled value with the significant digits its resampling error
// leaves, at most three and at least one: the last digit's unit is the
// power of ten at or below the error, so that rounding moves the value no
// further than another set of resamples would. stable(9222.8, 55) is
// "9220", stable(23456, 149) "23500", stable(3440.2, 6) "3440".
std::string stable(double value, double error);

// The shortest decimal that reads back as exactly this double: general()
// with as many digits as it takes, up to 17.
std::string exact(double value);

// The shortest decimal that reads back as exactly this float.
std::string exact(float value);

// A number rounded to a whole one with its thousands grouped, as people
// write them: grouped(38119.1) is "38,119".
std::string grouped(double value);

// part of whole as the nearest whole percent, a half rounded up, reckoned
// from the counts themselves: 115 of 200 is "58", 55 of 200 is "28".
std::string percent(std::uint64_t part, std::uint64_t whole);

// A whole number in decimal.
std::string whole(unsigned long long value);

// text between single quotes, with quotes, backslashes and control
// characters escaped, so that a message stays one line and prints no
// terminal control sequence. Past kLongestQuoted bytes it is cut, with
// "..." and its length: 'abc...' (100000 bytes).
inline constexpr std::size_t kLongestQuoted = 60;
std::string quoted(std::string_view text);

// text as a JSON string, quotes included. Besides what JSON must escape,
// '<', '>' and '&' are written as \u escapes, so that the string is safe
// inside a page's <script> element.
std::string json_string(std::string_view text);

// Reads a whole decimal number, digits only ("12"; not "+12", "0x10" or
// "12 "); false when text is not one or does not fit.
bool read_whole(std::string_view text, std::uint64_t& value);

// Reads a finite decimal number as people write them ("2", "-0.5", "1e-3").
bool read_real(std::string_view text, double& value);

}  // namespace ga_ik::lab
