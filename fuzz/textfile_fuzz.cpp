// Fuzzer of the title file reader: any bytes read back as the lines the line rules give, never more.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/files/text_file.h"
#include "platform/values/texts_and_numbers.h"

namespace {

int g_fd = -1;
std::string g_path;

// The lines of a title file, worked out straight from the rules: the data
// ends at the first Ctrl+Z; a carriage return ends a line and takes a line
// feed right after it along; a line feed stays in the text, and so does a
// carriage return right after such a line feed; code 0 is dropped, also
// between a carriage return and its line feed; a line keeps its first 32,767
// characters. Any byte after a line end starts a line.
std::vector<std::string> ExpectedLines(const std::string& bytes) {
  const std::string data = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < data.size()) {
    std::string line;
    bool after_kept_lf = false;
    while (i < data.size()) {
      const char c = data[i++];
      if (c == '\0') continue;
      if (c == '\r' && !after_kept_lf) {
        std::size_t j = i;
        while (j < data.size() && data[j] == '\0') ++j;
        if (j < data.size() && data[j] == '\n') i = j + 1;
        break;
      }
      after_kept_lf = c == '\n';
      if (line.size() < platform::kMaxText) line += c;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One file in memory, rewritten for every input and opened by its name,
  // as the game opens LOGO.DIZ.
  g_fd = memfd_create("LOGO.DIZ", MFD_CLOEXEC);
  if (g_fd < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  g_path = "/proc/self/fd/" + std::to_string(g_fd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  // A first byte from 0xF0 up repeats the rest past the text limit, so
  // small inputs reach the cut of overlong lines.
  const bool repeat = in.Next() >= 0xF0;
  std::string bytes = in.Take(in.Left());
  if (repeat && !bytes.empty()) {
    const std::string unit = bytes;
    while (bytes.size() < platform::kMaxText + 2000) bytes += unit;
  }
  if (ftruncate(g_fd, 0) != 0 ||
      pwrite(g_fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    std::perror("memfd write");
    std::abort();
  }

  const std::vector<std::string> expected = ExpectedLines(bytes);
  platform::TextFile file;
  file.Open(g_path);
  std::size_t n = 0;
  while (!file.AtEnd()) {
    LANDER_FUZZ_CHECK(n < expected.size(), "more lines read than the file holds (%zu)", expected.size());
    const std::string line = file.ReadLine();
    LANDER_FUZZ_CHECK(line == expected[n], "line %zu: read %zu characters, expected %zu", n + 1, line.size(),
                      expected[n].size());
    ++n;
  }
  LANDER_FUZZ_CHECK(n == expected.size(), "%zu lines read, expected %zu", n, expected.size());
  // At the end it stays at the end, and one more read is error 62.
  LANDER_FUZZ_CHECK(file.AtEnd(), "the end did not last");
  try {
    file.ReadLine();
    LANDER_FUZZ_CHECK(false, "a read past the end gave a line");
  } catch (const platform::RuntimeError& e) {
    LANDER_FUZZ_CHECK(e.code() == platform::kInputPastEnd, "a read past the end gave error %d", e.code());
  }
  file.Close();
  LANDER_FUZZ_CHECK(!file.IsOpen(), "still open after Close");
  return 0;
}
