// libFuzzer target: the validation of a handshake reply on arbitrary chunks. Each chunk comes
// from its own exact allocation, as ReceiveChunk fills only that many bytes, so any read past
// it is caught; the verdict must agree with an independent reading of the reply rules, and a
// result of 0 or less must pass through unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "link/LinkIo.h"
#include "link/LinkResult.h"

namespace {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "handshake reply: %s\n", what);
  std::abort();
}

// The rules, written out once more: one whole unescaped frame filling the chunk, both markers,
// the XOR of command and data equal to the checksum byte, a command the step accepts.
bool Acceptable(const std::vector<std::uint8_t>& c, int step) {
  const std::size_t n = c.size();
  if (n <= 4) return false;
  if (c[0] != 0x9F || c[1] != 0x02 || c[n - 2] != 0x9F || c[n - 1] != 0x03) return false;
  std::uint8_t sum = 0;
  for (std::size_t i = 2; i + 3 < n; ++i) sum ^= c[i];
  if (sum != c[n - 3]) return false;
  if (step == 1) return c[2] == 0x01;
  if (step == 21 || step == 22) return c[2] == 0x61 || c[2] == 0x07;
  return false;
}

const int Steps[] = {1, 21, 22, 3, 4, 0, -1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrel;
  FuzzedDataProvider input(data, size);
  const int step = Steps[input.ConsumeIntegralInRange<std::size_t>(0, std::size(Steps) - 1)];
  // Mostly real chunk sizes; now and then a failed receive instead.
  const bool failed = input.ConsumeIntegralInRange<int>(0, 15) == 0;
  std::vector<std::uint8_t> chunk = input.ConsumeRemainingBytes<std::uint8_t>();
  if (chunk.size() > static_cast<std::size_t>(LinkIo::ChunkSize)) chunk.resize(LinkIo::ChunkSize);

  if (failed) {
    for (int r : {0, LinkTimeout, LinkStopped, LinkSocketError})
      Require(ValidateHandshakeReply(nullptr, r, step) == r, "a failed receive not passed through");
    return 0;
  }
  if (chunk.empty()) return 0;  // ReceiveChunk never returns 0 bytes
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[chunk.size()]);
  std::memcpy(exact.get(), chunk.data(), chunk.size());
  const int r = ValidateHandshakeReply(exact.get(), static_cast<int>(chunk.size()), step);
  Require(r == step || r == ReplyRejected, "a result other than the step or a rejection");
  Require((r == step) == Acceptable(chunk, step), "verdict differs from the reply rules");
  return 0;
}
