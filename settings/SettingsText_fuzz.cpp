// libFuzzer target: the settings texts that become numbers. The same arbitrary text goes
// through ParseKeyChordCode (menu_btn, back_btn) and TextToDouble (the two vector factors);
// each result is compared with an independent reading of its rule, and the factor then runs
// through the dead-reckoning arithmetic it feeds, with the integer settings taken from the
// input as well (any int, as the profile functions may return).
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "input/KeyInjector.h"
#include "settings/AppConfig.h"
#include "vehicle/VehicleData.h"
#include "vehicle/testing/VehicleBody.h"

namespace {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "settings text: %s\n", what);
  std::abort();
}

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Length of the white space that ends (or begins) text[b, e): 1 for ASCII, 3 for U+3000.
std::size_t SpaceBefore(const std::string& text, std::size_t b, std::size_t e) {
  if (e > b && Space(text[e - 1])) return 1;
  if (e - b >= 3 && text.compare(e - 3, 3, "\xE3\x80\x80") == 0) return 3;
  return 0;
}
std::size_t SpaceAfter(const std::string& text, std::size_t b, std::size_t e) {
  if (e > b && Space(text[b])) return 1;
  if (e - b >= 3 && text.compare(b, 3, "\xE3\x80\x80") == 0) return 3;
  return 0;
}

// Trimmed text of one to eight hexadecimal digits, else 0.
std::uint32_t ChordRule(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (std::size_t n = SpaceBefore(text, b, e)) e -= n;
  while (std::size_t n = SpaceAfter(text, b, e)) b += n;
  if (e == b || e - b > 8) return 0;
  std::uint32_t code = 0;
  for (std::size_t i = b; i < e; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return 0;
    code = code * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(text[i]))
                                                      ? text[i] - '0'
                                                      : std::tolower(static_cast<unsigned char>(text[i])) - 'a' + 10);
  }
  return code;
}

// strtod in the "C" locale on the text after blanks. Only a plain decimal number within the
// range of a double is compared: hexadecimal floats, "inf" and "nan" (which strtod takes) are
// not decimal numbers, and for a value out of range TextToDouble deliberately gives 0.0, as for
// a text without a number, where strtod gives an infinity.
bool DecimalRule(const std::string& text, double& value) {
  std::size_t b = 0;
  while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) ++b;
  std::size_t i = b;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = i;
  while (digits < text.size() && (std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.'))
    ++digits;
  if (digits == i || text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) return false;
  const std::string number = text.substr(b);  // strtod needs a terminator
  errno = 0;
  value = std::strtod(number.c_str(), nullptr);
  return errno != ERANGE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrel;
  std::setlocale(LC_NUMERIC, "C");
  FuzzedDataProvider input(data, size);
  const int positionRenewInterval = input.ConsumeIntegral<int>();
  const int degreeRenewInterval = input.ConsumeIntegral<int>();
  const std::string text = input.ConsumeRemainingBytesAsString();

  Require(ParseKeyChordCode(text) == ChordRule(text), "key chord code differs from its rule");

  const double factor = TextToDouble(text);
  double expected = 0.0;
  if (DecimalRule(text, expected)) {
    Require(factor == expected || (std::isnan(factor) && std::isnan(expected)), "factor differs from strtod");
  }

  // The settings as start-up hands them on, then two dead-reckoning samples that use them.
  VehicleFix fix;
  ResetVehicleFix(fix, positionRenewInterval, degreeRenewInterval, factor, -factor);
  for (double t : {1.0, 2.0}) {
    auto body = testing::VehicleBody::DeadReckoning(t, 12.5f, -7.25f);
    body.DeadReckoningHeading(0x2000);
    const bool sent = DecodeVehicleData(fix, body.data());
    Require(sent == (fix.sendReady == 1), "result and sendReady disagree");
    Require((fix.bearing >= 1.0 && fix.bearing <= 360.0) || fix.bearing == 0.0, "bearing outside 1..360");
  }
  return 0;
}
