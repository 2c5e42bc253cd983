// libFuzzer target: the settings texts that become numbers. Arbitrary text goes through
// TextToDouble (the two vector factors) and is compared with an independent reading of its
// rule; the factor then runs through the dead-reckoning arithmetic it feeds, with the integer
// settings taken from the input as well (any int, as the profile functions may return). The
// key chords' text (menu_btn, back_btn) is input's: input/KeyChordCode_fuzz.cpp.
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

#include "settings/AppConfig.h"
#include "vehicle/VehicleData.h"
#include "vehicle/testing/VehicleBody.h"

namespace {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "settings text: %s\n", what);
  std::abort();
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
